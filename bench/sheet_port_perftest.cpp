// SPDX-License-Identifier: GPL-3.0-or-later
// Disk tags through the program's own run sequence on the headless console (the comments typed,
// the tag printed as Epson FX bytes and drawn as PDF): a box of tags through one sheet port, the
// document rewritten after every tag; and one tag a session through a sheet port beside one tag
// through a plain pdf: port, run by turns so both see the same machine.
//
//   taskset -c 14 torviks_bench --benchmark_filter='SheetPort/' --benchmark_repetitions=3
//
// Each benchmark reports the tags a second; the box's time is that of its whole run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_platform.h"
#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "dos/platform.h"
#include "printer/pdf/pdf_pages.h"
#include "screen/headless_backend.h"
#include "shell/process_disk.h"
#include "shell/program.h"

namespace {

const char kFirstComment[] = "Backup of the accounts";
const char kSecondComment[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";

// A platform whose C: and Z: are one fresh folder under $TMPDIR, removed at the end.
struct Bench {
  std::string Dir;
  dos::HeadlessBackend Keys;
  dos::Platform Plat;

  Bench() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/torviks-sheet-XXXXXX";
    Dir = mkdtemp(pattern.data()) ? pattern : "";
    StartBenchPlatform(Plat, Keys, Dir, Dir);
    Plat.dos.RenderPdf = dos::RenderPdf;
    Plat.dos.MakeDrawer = dos::MakePdfDrawer;
  }
  ~Bench() {
    std::error_code failed;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, failed);
    if (failed) std::fprintf(stderr, "%s: %s\n", Dir.c_str(), failed.message().c_str());
  }

  bool Map(const std::string& line) {
    std::string error;
    return dos::ApplyDosMap(Plat.dos, line + "\n", Dir, error);
  }

  void Tag() {
    Program prog(Plat);
    prog.Set.ListingType = 'G';
    prog.Set.Destination = 'A';
    prog.Set.PortName = "LPT1";
    prog.Set.StartPath = "C:";
    Keys.Type(std::string(kFirstComment) + "\r" + kSecondComment + "\r");
    ProcessDisk(prog);
    (void)dos::ChangeDir(Plat.dos, "C:\\");
  }
};

// A box of tags (the argument) through one sheet port, in one session.
void SheetPortBox(benchmark::State& state) {
  long tags = state.range(0);
  for (auto _ : state) {
    Bench b;
    if (!b.Map("LPT1 = pdf:box.pdf sheet")) state.SkipWithError("the port line was refused");
    for (long i = 0; i < tags; ++i) b.Tag();
    b.Plat.dos.Sheets.clear();
  }
  state.SetItemsProcessed(state.iterations() * tags);
}
BENCHMARK(SheetPortBox)->Name("SheetPort/box")->Arg(1000)->Unit(benchmark::kMillisecond);

// One tag a session: through a sheet port, and through a plain pdf: port, by turns. The file
// made is removed after each, so every tag starts a document of its own.
void SheetPortSingle(benchmark::State& state) {
  bool sheet = state.range(0) != 0;
  Bench b;
  std::string name = b.Dir + "/one.pdf";
  if (!b.Map(std::string("LPT1 = pdf:one.pdf") + (sheet ? " sheet" : ""))) {
    state.SkipWithError("the port line was refused");
  }
  for (auto _ : state) {
    b.Tag();
    b.Plat.dos.Sheets.clear();
    state.PauseTiming();
    std::remove(name.c_str());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(sheet ? "sheet port" : "pdf: port");
}
BENCHMARK(SheetPortSingle)->Name("SheetPort/single")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
