// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue database's costs on the generated trees: a catalogue (layout A to a text
// file) recorded in the database, run by turns with the same catalogue not recorded so both
// see the same cache, with the ratio of the two; and a whole disk recorded alone, as
// `torviks add` records it, with the database's size.
//
//   taskset -c 13-14 torviks_bench --benchmark_filter='Recorded/(deep|wide|flat)'
//   taskset -c 13-14 torviks_bench --benchmark_filter='Recorded/million'
//   taskset -c 14 torviks_bench --benchmark_filter='AddWhole/flat'
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench_platform.h"
#include "dos/dos_drives.h"
#include "dos/platform.h"
#include "scan/read_ahead_walk.h"
#include "screen/headless_backend.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "store/catalogue_schema.h"
#include "store/disk_identity.h"
#include "store/generation_writer.h"
#include "store/whole_disk.h"
#include "tree_generator.h"

namespace {

struct Bench {
  std::string Tree, ProgDir, Database;
  dos::HeadlessBackend Keys;
  dos::Platform Plat;
};

bool SetUp(benchmark::State& state, Bench& b, const TreeShape& shape) {
  // A folder of its own beside the tree, apart from the one the catalogue benchmarks write in.
  b.Tree = StartOnTree(state, shape, b.Plat, b.Keys, ".recording");
  if (b.Tree.empty()) return false;
  b.ProgDir = b.Tree + ".recording";
  b.Database = b.ProgDir + "/catalogue.db";
  return true;
}

// A fresh database: the file and what SQLite keeps beside it.
void RemoveDatabase(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

int64_t FileBytes(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// The process's processor time so far, every thread's, user and system, in seconds.
double ProcessorSeconds() {
  struct rusage use;
  getrusage(RUSAGE_SELF, &use);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(use.ru_utime) + seconds(use.ru_stime);
}

double RunCatalogue(Bench& b, bool recorded) {
  b.Plat.dos.CataloguePath = recorded ? b.Database : "";
  std::remove((b.ProgDir + "/CATALOG.TXT").c_str());
  auto start = std::chrono::steady_clock::now();
  Program prog(b.Plat);
  prog.Set.ListingType = 'A';
  prog.Set.Destination = 'E';
  prog.Set.ToTextFile = true;
  prog.Set.PortName = "Z:\\CATALOG.TXT";
  prog.Set.StartPath = "C:";
  prog.ReturnMemoryAfterWalk = TuneAllocatorForWalks(prog.WalkWorkers);
  ProcessDisk(prog);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The recorded catalogue's time per iteration is the benchmark's; `ratio` is its total over
// the total of the same catalogue not recorded.
void Recorded(benchmark::State& state, TreeShape (*shapeOf)(bool)) {
  Bench b;
  if (!SetUp(state, b, shapeOf(false))) return;
  // Each run records a new generation of the disk into one database, so that a run pays for
  // what an earlier one left to it, as runs of a real catalogue do.
  RemoveDatabase(b.Database);
  double recorded = 0, plain = 0, recordedCpu = 0, plainCpu = 0;
  for (auto _ : state) {
    double before = ProcessorSeconds();
    double r = RunCatalogue(b, true);
    double between = ProcessorSeconds();
    plain += RunCatalogue(b, false);
    plainCpu += ProcessorSeconds() - between;
    recordedCpu += between - before;
    recorded += r;
    state.SetIterationTime(r);
  }
  // One generation alone, for its size: the file with its log, which the last recording leaves
  // holding that generation.
  RemoveDatabase(b.Database);
  RunCatalogue(b, true);
  double n = static_cast<double>(state.iterations());
  state.counters["recorded_ms"] = recorded * 1000 / n;
  state.counters["plain_ms"] = plain * 1000 / n;
  state.counters["ratio"] = plain > 0 ? recorded / plain : 0;
  // Processor time of every thread: what recording costs a machine whose cores are busy.
  state.counters["cpu_ratio"] = plainCpu > 0 ? recordedCpu / plainCpu : 0;
  state.counters["db_bytes"] =
      static_cast<double>(FileBytes(b.Database) + FileBytes(b.Database + "-wal"));
}

void AddWhole(benchmark::State& state, TreeShape (*shapeOf)(bool)) {
  Bench b;
  TreeShape shape = shapeOf(false);
  if (!SetUp(state, b, shape)) return;
  for (auto _ : state) {
    state.PauseTiming();
    RemoveDatabase(b.Database);
    state.ResumeTiming();
    store::Database db;
    std::string error;
    store::DiskRecord disk;
    bool ok = store::OpenCatalogue(b.Database, store::OpenMode::Create, db, error) &&
              store::DescribeDisk(b.Plat.dos, 2, disk) == dos::kOk;
    store::GenerationWriter writer(db);
    ok = ok && writer.Begin(disk, error) &&
         store::RecordWholeDisk(b.Plat.dos, 2, writer, nullptr, error) && writer.Commit(error);
    if (!ok) state.SkipWithError(error.c_str());
  }
  int64_t bytes = FileBytes(b.Database);
  state.counters["db_bytes"] = static_cast<double>(bytes);
  state.counters["bytes_per_entry"] =
      static_cast<double>(bytes) / static_cast<double>(TreeFiles(shape) + shape.Dirs);
}

// A disk of 1,000,000 entries: 90,910 directories of 10 files, 8 sub-directories a level.
TreeShape MillionTree(bool) {
  return TreeShape{"million", 90910, 10, 0, 8};
}

BENCHMARK_CAPTURE(Recorded, deep, DeepTree)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(Recorded, wide, WideTree)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(Recorded, flat, FlatTree)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(Recorded, million, MillionTree)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(AddWhole, deep, DeepTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(AddWhole, flat, FlatTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
