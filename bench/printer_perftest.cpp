// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue of a generated tree, layout A, to a printer beside the same catalogue to a text
// file, run by turns so both see the same cache: an Epson FX port mapped to a plain file (the
// printer's bytes as they are) and a "pdf:" port drawing them as pages. `ratio` is the printer's
// time over the text file's.
//
//   taskset -c 9 torviks_bench --benchmark_filter='PrinterPaired/' --benchmark_repetitions=3
//
// TORVIKS_BENCH_WORKERS=n reads ahead with n worker threads instead of one a usable CPU.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/host_threads.h"
#include "bench_platform.h"
#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "dos/platform.h"
#include "printer/pdf/pdf_pages.h"
#include "scan/read_ahead_walk.h"
#include "screen/headless_backend.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "tree_generator.h"

namespace {

const char kTextName[] = "PRINTED.TXT";
const char kRawName[] = "printed.prn";
const char kPdfName[] = "printed.pdf";

void RunTo(dos::Platform& plat, char destination, bool toFile, const std::string& port) {
  Program prog(plat);
  prog.Set.ListingType = 'A';
  prog.Set.Destination = destination;
  prog.Set.ToTextFile = toFile;
  prog.Set.PortName = port;
  prog.Set.StartPath = "C:";
  if (const char* workers = getenv("TORVIKS_BENCH_WORKERS")) prog.WalkWorkers = atoi(workers);
  prog.ReturnMemoryAfterWalk = TuneAllocatorForWalks(prog.WalkWorkers);
  ProcessDisk(prog);
}

double Seconds(char destination, bool toFile, const std::string& port, dos::Platform& plat,
               const std::string& outHost) {
  std::remove(outHost.c_str());
  auto start = std::chrono::steady_clock::now();
  RunTo(plat, destination, toFile, port);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The printer's time per iteration is the benchmark's; `pdf` picks the PDF port over the raw
// file.
void PrinterPaired(benchmark::State& state, TreeShape (*shapeOf)(bool), bool pdf) {
  TreeShape shape = shapeOf(false);
  dos::HeadlessBackend keys;
  dos::Platform plat;
  std::string tree = StartOnTree(state, shape, plat, keys);
  if (tree.empty()) return;
  std::string progDir = tree + ".prog";
  plat.dos.RenderPdf = dos::RenderPdf;
  plat.dos.MakeDrawer = dos::MakePdfDrawer;
  std::string printed = progDir + "/" + (pdf ? kPdfName : kRawName);
  std::string error;
  std::string line = std::string("LPT1 = ") + (pdf ? "pdf:" : "") + printed + "\n";
  if (!dos::ApplyDosMap(plat.dos, line, progDir, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::string textHost = progDir + "/" + kTextName;
  double text = 0, printer = 0;
  for (auto _ : state) {
    text += Seconds('E', true, std::string("Z:\\") + kTextName, plat, textHost);
    double p = Seconds('A', false, "LPT1", plat, printed);
    printer += p;
    state.SetIterationTime(p);
  }
  struct stat st;
  double n = static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(TreeFiles(shape));
  state.counters["text_ms"] = text * 1000 / n;
  state.counters["printer_ms"] = printer * 1000 / n;
  state.counters["ratio"] = text > 0 ? printer / text : 0;
  state.counters["printed_kib"] =
      stat(printed.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1024 : 0;
}

BENCHMARK_CAPTURE(PrinterPaired, deep_raw, DeepTree, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(PrinterPaired, deep_pdf, DeepTree, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
