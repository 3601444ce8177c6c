// SPDX-License-Identifier: GPL-3.0-or-later
// "torviks run" beside the menu's Process disk on the same generated tree: each iteration runs
// the menu's catalogue, the run's, and the run's with its progress line drawn (to /dev/null,
// as often as on a terminal), one after another so all three see the same cache. The medians
// of their times, and each run's ratio to the menu's, are the counters.
//
//   taskset -c 13-14 torviks_bench --benchmark_filter='RunVsMenu/'
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/host_threads.h"
#include "base/unique_fd.h"
#include "bench_platform.h"
#include "dos/dos_drives.h"
#include "dos/platform.h"
#include "scan/read_ahead.h"
#include "scan/read_ahead_walk.h"
#include "screen/headless_backend.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "shell/run_command.h"
#include "shell/run_options.h"
#include "shell/run_progress.h"
#include "tree_generator.h"

namespace {

double SecondsOf(const std::function<void()>& run) {
  auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void MenuCatalogue(dos::Platform& plat, bool returnMemory, const std::string& outHost) {
  std::remove(outHost.c_str());
  Program prog(plat);
  prog.Set.ListingType = 'A';
  prog.Set.Destination = 'E';
  prog.Set.ToTextFile = true;
  prog.Set.PortName = "Z:\\MENU.TXT";
  prog.Set.StartPath = "C:";
  prog.ReturnMemoryAfterWalk = returnMemory;
  ProcessDisk(prog);
}

void RunCatalogue(dos::Platform& plat, const RunIo& io, const std::string& outHost) {
  std::remove(outHost.c_str());
  RunOptions opts;
  std::string why;
  (void)ReadRunOptions({"--destination", "file", "--port", "Z:\\RUN.TXT", "--path", "C:"}, opts,
                       why);
  if (RunCommand(plat, opts, io) != kRunDone) std::fprintf(stderr, "the run failed\n");
}

void RunVsMenu(benchmark::State& state, TreeShape (*shapeOf)(bool)) {
  TreeShape shape = shapeOf(false);
  dos::HeadlessBackend keys;
  dos::Platform plat;
  std::string tree = StartOnTree(state, shape, plat, keys);
  if (tree.empty()) return;
  std::string progDir = tree + ".prog";
  dos::UniqueFd null(open("/dev/null", O_WRONLY | O_CLOEXEC));
  RunIo quiet;
  quiet.Err = null.get();
  quiet.ReturnMemoryAfterWalk = TuneAllocatorForWalks(ReadAheadWorkers(dos::UsableCpuCount()));
  RunIo shown = quiet;
  shown.ProgressShown = true;
  std::vector<double> times[3];  // the menu's, the run's, the run's with its progress line
  const std::function<void()> runs[3] = {
      [&] { MenuCatalogue(plat, quiet.ReturnMemoryAfterWalk, progDir + "/MENU.TXT"); },
      [&] { RunCatalogue(plat, quiet, progDir + "/RUN.TXT"); },
      [&] { RunCatalogue(plat, shown, progDir + "/RUN.TXT"); },
  };
  // Each iteration begins with the next of the three, so none is always the first on a cache
  // the one before it left.
  size_t first = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < 3; ++k) {
      size_t which = (first + k) % 3;
      times[which].push_back(SecondsOf(runs[which]));
      (void)dos::ChangeDir(plat.dos, "C:\\");
    }
    first = (first + 1) % 3;
    state.SetIterationTime(times[1].back());
  }
  std::vector<double>& menu = times[0];
  std::vector<double>& run = times[1];
  std::vector<double>& progress = times[2];
  state.counters["files"] = static_cast<double>(TreeFiles(shape));
  state.counters["menu_ms"] = Median(menu) * 1000;
  state.counters["run_ms"] = Median(run) * 1000;
  state.counters["progress_ms"] = Median(progress) * 1000;
  state.counters["run_ratio"] = Median(run) / Median(menu);
  state.counters["progress_ratio"] = Median(progress) / Median(run);
}

// What the progress line costs the writer a directory, drawn to /dev/null as on a terminal (a
// draw at most every 100 ms): its share of a run is this times the directories over the run's
// time.
void ProgressPerDir(benchmark::State& state) {
  dos::UniqueFd null(open("/dev/null", O_WRONLY | O_CLOEXEC));
  RunProgress progress(null.get(), true, 1);
  progress.StartDisk(0, "C:");
  dos::DirListing listing;
  listing.Path = "C:\\SOME\\DIRECTORY\\OF\\A\\TREE";
  listing.Entries.resize(10);
  for (auto _ : state) progress.DirTaken(listing);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(ProgressPerDir);

// Nine iterations: each of the three runs first three times.
BENCHMARK_CAPTURE(RunVsMenu, deep, DeepTree)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(RunVsMenu, wide, WideTree)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(RunVsMenu, flat, FlatTree)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
