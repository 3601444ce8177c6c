// The whole catalogue of a generated tree, layout A to a text file, through the program's own
// run sequence on the headless console.
//
//   torviks_bench --benchmark_filter=Catalogue/deep
//
// Each benchmark reports the files listed a second. Peak memory is that of the process, so
// measure it with one tree a run (/usr/bin/time -v, or the maxrss_kib counter).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/dos_drives.h"
#include "platform/headless_backend.h"
#include "platform/platform.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "tree_generator.h"

namespace {

const char kOutputName[] = "CATALOG.TXT";

// The program's directory (drive Z:) holds the catalogue, outside the tree on drive C:.
std::string ProgramDirFor(const std::string& tree) {
  return tree + ".prog";
}

void RunCatalogue(dos::Platform& plat, const std::string& outHost) {
  std::remove(outHost.c_str());
  Program prog(plat);
  prog.Set.ListingType = 'A';
  prog.Set.Destination = 'E';
  prog.Set.ToTextFile = true;
  prog.Set.PortName = std::string("Z:\\") + kOutputName;
  prog.Set.StartPath = "C:";
  ProcessDisk(prog);
}

long MaxRssKib() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void Catalogue(benchmark::State& state, TreeShape (*shapeOf)(bool)) {
  TreeShape shape = shapeOf(state.range(0) != 0);
  std::string tree = EnsureTree(shape);
  if (tree.empty()) {
    state.SkipWithError("cannot generate the tree");
    return;
  }
  std::string progDir = ProgramDirFor(tree);
  mkdir(progDir.c_str(), 0755);
  std::string outHost = progDir + "/" + kOutputName;
  dos::HeadlessBackend keys;
  dos::Platform plat;
  dos::InitDefaultDrives(plat.dos, tree, progDir, "torviks");
  dos::InitConsole(plat.con, &keys);
  for (auto _ : state) RunCatalogue(plat, outHost);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * TreeFiles(shape)));
  state.counters["files"] = static_cast<double>(TreeFiles(shape));
  state.counters["maxrss_kib"] = static_cast<double>(MaxRssKib());
}

// Catalogue/<tree>/<argument>: argument 1 is the half-size tree, 0 the whole one.
BENCHMARK_CAPTURE(Catalogue, deep, DeepTree)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Catalogue, wide, WideTree)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Catalogue, flat, FlatTree)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
