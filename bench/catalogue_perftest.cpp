// SPDX-License-Identifier: GPL-3.0-or-later
// The whole catalogue of a generated tree, layout A to a text file, through the program's own
// run sequence on the headless console; the walk alone into a sink that drops every listing;
// and the catalogue paired with the bare baseline walk (baseline_walk.h) on the same tree,
// run by turns so both see the same cache, with their ratio; and the catalogue of a disk image
// paired in the same way with the catalogue of the host tree it was made from.
//
//   torviks_bench --benchmark_filter=Catalogue/deep
//   taskset -c 2 torviks_bench --benchmark_filter='Paired/'
//   taskset -c 2 torviks_bench --benchmark_filter='PairedHuge/1m'
//   taskset -c 14 torviks_bench --benchmark_filter='ImagePaired/' --benchmark_repetitions=5
//   torviks_bench --benchmark_filter='PeakMemory/huge/1'
//
// The huge trees (1,000,000 and 3,000,000 files in one directory) are generated at their first
// use and kept in the scratch directory with the others; remove huge1000000/ and huge3000000/
// there when done with them.
//
// With TORVIKS_PER_COMPONENT set, paths beneath a drive are opened one component at a time
// even where the kernel has openat2, to compare the two; with TORVIKS_BENCH_WORKERS=n the
// catalogue reads ahead with n worker threads instead of one a usable CPU. Each benchmark reports
// the files listed a second. Peak memory is that of the process, so measure it with one tree a run
// (/usr/bin/time -v, or the maxrss_kib counter).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "base/host_threads.h"
#include "baseline_walk.h"
#include "bench_platform.h"
#include "catalogue/dir_listing.h"
#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "dos/platform.h"
#include "media/host_dir.h"
#include "scan/read_ahead.h"
#include "scan/read_ahead_walk.h"
#include "scan/scan_state.h"
#include "scan/traversal.h"
#include "screen/headless_backend.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "tree_generator.h"

namespace {

const char kOutputName[] = "CATALOG.TXT";
const char kBaselineName[] = "BASELINE.TXT";

// The program's directory (drive Z:) holds the catalogue, outside the tree on drive C:.
std::string ProgramDirFor(const std::string& tree) {
  return tree + ".prog";
}

// The program as it stands before its first run: layout A to the text file on drive Z:.
void SetUpProgram(Program& prog) {
  prog.Set.ListingType = 'A';
  prog.Set.Destination = 'E';
  prog.Set.ToTextFile = true;
  prog.Set.PortName = std::string("Z:\\") + kOutputName;
  prog.Set.StartPath = "C:";
  if (const char* workers = getenv("TORVIKS_BENCH_WORKERS")) prog.WalkWorkers = atoi(workers);
  prog.ReturnMemoryAfterWalk = TuneAllocatorForWalks(prog.WalkWorkers);
}

// One run of Process disk by `prog`, into a catalogue file made afresh.
void RunCatalogue(Program& prog, const std::string& outHost) {
  std::remove(outHost.c_str());
  ProcessDisk(prog);
}

// One run of a program started for it, as a single run from the command line is.
void RunCatalogue(dos::Platform& plat, const std::string& outHost) {
  Program prog(plat);
  SetUpProgram(prog);
  RunCatalogue(prog, outHost);
}

long MaxRssKib() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Drops every listing it is handed.
struct NullSink : dos::ListingSink {
  void TakeListing(dos::DirListing&& listing) override { Entries += listing.Entries.size(); }
  size_t Entries = 0;
};

// A tree and the platform the program sees it through.
struct Bench {
  TreeShape Shape;
  std::string Tree, ProgDir;
  dos::HeadlessBackend Keys;
  dos::Platform Plat;
};

bool SetUp(benchmark::State& state, Bench& b, TreeShape shape) {
  b.Shape = shape;
  b.Tree = StartOnTree(state, shape, b.Plat, b.Keys);
  if (b.Tree.empty()) return false;
  b.ProgDir = ProgramDirFor(b.Tree);
  if (getenv("TORVIKS_PER_COMPONENT")) dos::UseBeneathMethod(dos::BeneathMethod::PerComponent);
  return true;
}

void Report(benchmark::State& state, const Bench& b) {
  size_t files = TreeFiles(b.Shape);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files));
  state.counters["files"] = static_cast<double>(files);
  state.counters["dirs"] = static_cast<double>(b.Shape.Dirs + 1);
  state.counters["maxrss_kib"] = static_cast<double>(MaxRssKib());
}

void Catalogue(benchmark::State& state, TreeShape (*shapeOf)(bool)) {
  Bench b;
  if (!SetUp(state, b, shapeOf(state.range(0) != 0))) return;
  std::string outHost = b.ProgDir + "/" + kOutputName;
  for (auto _ : state) RunCatalogue(b.Plat, outHost);
  Report(state, b);
}

void Walk(benchmark::State& state, TreeShape (*shapeOf)(bool)) {
  Bench b;
  if (!SetUp(state, b, shapeOf(state.range(0) != 0))) return;
  Settings set;
  set.ListingType = 'A';
  size_t entries = 0;
  for (auto _ : state) {
    (void)dos::ChangeDir(b.Plat.dos, "C:\\");
    ScanState scan;
    NullSink sink;
    TraverseTree(b.Plat.dos, set, scan, "C:", sink);
    entries = sink.Entries;
  }
  Report(state, b);
  state.counters["entries"] = static_cast<double>(entries);
}

// The walk alone with workers reading ahead, one a usable CPU, into the sink that drops
// every listing, every walk with the spares of the last as the program hands them on; the
// read-ahead's figures as counters.
void AheadWalk(benchmark::State& state, TreeShape (*shapeOf)(bool)) {
  Bench b;
  if (!SetUp(state, b, shapeOf(state.range(0) != 0))) return;
  Settings set;
  set.ListingType = 'A';
  ReadAheadStats stats;
  WalkSpares spares;
  AheadWalkOptions options;
  options.Workers = ReadAheadWorkers(dos::UsableCpuCount());
  options.Stats = &stats;
  options.Spares = &spares;
  options.ReturnMemoryAfter = TuneAllocatorForWalks(options.Workers);
  for (auto _ : state) {
    (void)dos::ChangeDir(b.Plat.dos, "C:\\");
    ScanState scan;
    NullSink sink;
    TraverseTreeAhead(b.Plat.dos, set, scan, "C:", sink, options);
  }
  Report(state, b);
  state.counters["workers"] = options.Workers;
  state.counters["consumer_waits"] = static_cast<double>(stats.ConsumerWaits);
  state.counters["worker_waits"] = static_cast<double>(stats.WorkerWaits);
  state.counters["by_consumer"] = static_cast<double>(stats.DirsReadByConsumer);
  state.counters["given_up"] = static_cast<double>(stats.DirsGivenUp);
  state.counters["peak_ahead"] = static_cast<double>(stats.PeakEntriesAhead);
}

double CpuSeconds(const struct timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Wall-clock seconds of `run`; the user and system CPU seconds of the whole process (every
// thread of it, the read-ahead's workers too) are added to `user` and `sys`.
double SecondsOf(const std::function<void()>& run, double& user, double& sys) {
  struct rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  auto start = std::chrono::steady_clock::now();
  run();
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  getrusage(RUSAGE_SELF, &after);
  user += CpuSeconds(after.ru_utime) - CpuSeconds(before.ru_utime);
  sys += CpuSeconds(after.ru_stime) - CpuSeconds(before.ru_stime);
  return wall;
}

// The catalogue's time per iteration is the benchmark's; the baseline's is run right after it
// on the same tree, and `ratio` is the catalogue's total over the baseline's. One program makes
// every run, as one session at the menu runs Process disk again and again, with what it keeps
// from one run for the next; its first run, untimed, is the one that session made before (a
// case of one slow iteration would otherwise time only a program's first run).
void Paired(benchmark::State& state, TreeShape (*shapeOf)(bool)) {
  Bench b;
  if (!SetUp(state, b, shapeOf(state.range(0) != 0))) return;
  std::string outHost = b.ProgDir + "/" + kOutputName;
  std::string baselineOut = b.ProgDir + "/" + kBaselineName;
  Program prog(b.Plat);
  SetUpProgram(prog);
  RunCatalogue(prog, outHost);
  double catalogue = 0, baseline = 0, user[2] = {0, 0}, sys[2] = {0, 0};
  for (auto _ : state) {
    double c = SecondsOf([&] { RunCatalogue(prog, outHost); }, user[0], sys[0]);
    baseline += SecondsOf([&] { BaselineWalk(b.Tree, baselineOut); }, user[1], sys[1]);
    catalogue += c;
    state.SetIterationTime(c);
  }
  Report(state, b);
  double n = static_cast<double>(state.iterations());
  state.counters["cat_user_ms"] = user[0] * 1000 / n;
  state.counters["cat_sys_ms"] = sys[0] * 1000 / n;
  state.counters["base_user_ms"] = user[1] * 1000 / n;
  state.counters["base_sys_ms"] = sys[1] * 1000 / n;
  state.counters["catalogue_ms"] = catalogue * 1000 / n;
  state.counters["baseline_ms"] = baseline * 1000 / n;
  state.counters["ratio"] = baseline > 0 ? catalogue / baseline : 0;
  state.counters["us_per_dir"] = catalogue * 1e6 / n / static_cast<double>(b.Shape.Dirs + 1);
}

// One catalogue, the first of its program, of a tree whose memory is the point: run one case
// a process, so that maxrss_kib is its own. Argument 1 sorts the entries by name, 0 leaves them
// unsorted; bytes_per_file is the peak over the files.
void PeakMemory(benchmark::State& state, TreeShape (*shapeOf)(bool)) {
  Bench b;
  if (!SetUp(state, b, shapeOf(false))) return;
  std::string outHost = b.ProgDir + "/" + kOutputName;
  Program prog(b.Plat);
  SetUpProgram(prog);
  if (state.range(0) != 0) prog.Set.SortOption = kSortNameExtension;
  for (auto _ : state) RunCatalogue(prog, outHost);
  Report(state, b);
  state.counters["bytes_per_file"] =
      static_cast<double>(MaxRssKib()) * 1024 / static_cast<double>(TreeFiles(b.Shape));
}

// The catalogue of a disk image on drive C:, the catalogue file on drive Z: beside the image.
void ImageCatalogue(benchmark::State& state, std::string (*ensure)(), ImageShape (*shapeOf)()) {
  dos::HeadlessBackend keys;
  dos::Platform plat;
  std::string image = StartOnImage(state, ensure, plat, keys);
  if (image.empty()) return;
  std::string progDir = image + ".prog";
  std::string outHost = progDir + "/" + kOutputName;
  for (auto _ : state) {
    // A drive of its own each time, so that no directory is listed from the last run's cache.
    state.PauseTiming();
    std::string error;
    bool mapped = dos::ApplyDosMap(plat.dos, "C: = " + image + "\n", progDir, error);
    state.ResumeTiming();
    if (!mapped) {
      state.SkipWithError(error.c_str());
      return;
    }
    RunCatalogue(plat, outHost);
  }
  size_t entries = ImageEntries(shapeOf());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entries));
  state.counters["entries"] = static_cast<double>(entries);
  const char* workers = getenv("TORVIKS_BENCH_WORKERS");
  state.counters["workers"] = workers ? atoi(workers) : ReadAheadWorkers(dos::UsableCpuCount());
  state.counters["maxrss_kib"] = static_cast<double>(MaxRssKib());
}

// The walk alone of a disk image on drive C:, workers reading ahead one a usable CPU (or
// TORVIKS_BENCH_WORKERS), into the sink that drops every listing; the read-ahead's figures as
// counters.
void ImageAheadWalk(benchmark::State& state, std::string (*ensure)(), ImageShape (*shapeOf)()) {
  dos::HeadlessBackend keys;
  dos::Platform plat;
  std::string image = StartOnImage(state, ensure, plat, keys);
  if (image.empty()) return;
  std::string progDir = image + ".prog";
  Settings set;
  set.ListingType = 'A';
  ReadAheadStats stats;
  AheadWalkOptions options;
  const char* workers = getenv("TORVIKS_BENCH_WORKERS");
  options.Workers = workers ? atoi(workers) : ReadAheadWorkers(dos::UsableCpuCount());
  options.Stats = &stats;
  options.ReturnMemoryAfter = TuneAllocatorForWalks(options.Workers);
  for (auto _ : state) {
    state.PauseTiming();
    std::string error;
    bool mapped = dos::ApplyDosMap(plat.dos, "C: = " + image + "\n", progDir, error);
    state.ResumeTiming();
    if (!mapped) {
      state.SkipWithError(error.c_str());
      return;
    }
    ScanState scan;
    NullSink sink;
    TraverseTreeAhead(plat.dos, set, scan, "C:", sink, options);
  }
  size_t entries = ImageEntries(shapeOf());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entries));
  state.counters["workers"] = options.Workers;
  state.counters["consumer_waits"] = static_cast<double>(stats.ConsumerWaits);
  state.counters["worker_waits"] = static_cast<double>(stats.WorkerWaits);
  state.counters["by_consumer"] = static_cast<double>(stats.DirsReadByConsumer);
  state.counters["peak_ahead"] = static_cast<double>(stats.PeakEntriesAhead);
}

// The catalogue of a disk image paired with the catalogue of the host tree it was made from,
// by turns in each iteration so both see the same cache: the image's time is the benchmark's,
// `ratio` is the image's total over the host tree's. Each run is one program's, as a run from
// the command line is, and the image's drive is mapped afresh for it, so that nothing is listed
// from the last run's cache; both run once untimed first.
void ImagePaired(benchmark::State& state, std::string (*ensure)(), ImageShape (*shapeOf)()) {
  std::string image = ensure(), tree = EnsureImageTree(shapeOf());
  if (image.empty() || tree.empty()) {
    state.SkipWithError(
        "cannot make the image (mkfs.fat, mtools, genisoimage, mkfs.ext4; NTFS: "
        "a mount of ntfs-3g, as root with /dev/fuse)");
    return;
  }
  std::string imageProg = image + ".prog", treeProg = tree + ".prog";
  dos::HeadlessBackend imageKeys, treeKeys;
  dos::Platform imagePlat, treePlat;
  StartBenchPlatform(imagePlat, imageKeys, imageProg, imageProg);
  StartBenchPlatform(treePlat, treeKeys, tree, treeProg);
  std::string imageOut = imageProg + "/" + kOutputName, treeOut = treeProg + "/" + kOutputName;
  std::string error;
  auto runImage = [&] { RunCatalogue(imagePlat, imageOut); };
  auto mapImage = [&] {
    return dos::ApplyDosMap(imagePlat.dos, "C: = " + image + "\n", imageProg, error);
  };
  if (!mapImage()) {
    state.SkipWithError(error.c_str());
    return;
  }
  runImage();
  RunCatalogue(treePlat, treeOut);
  double onImage = 0, onHost = 0, user = 0, sys = 0;
  for (auto _ : state) {
    if (!mapImage()) {
      state.SkipWithError(error.c_str());
      return;
    }
    double i = SecondsOf(runImage, user, sys);
    onHost += SecondsOf([&] { RunCatalogue(treePlat, treeOut); }, user, sys);
    onImage += i;
    state.SetIterationTime(i);
  }
  double n = static_cast<double>(state.iterations());
  state.counters["entries"] = static_cast<double>(ImageEntries(shapeOf()));
  state.counters["image_ms"] = onImage * 1000 / n;
  state.counters["host_ms"] = onHost * 1000 / n;
  state.counters["ratio"] = onHost > 0 ? onImage / onHost : 0;
  const char* workers = getenv("TORVIKS_BENCH_WORKERS");
  state.counters["workers"] = workers ? atoi(workers) : ReadAheadWorkers(dos::UsableCpuCount());
}

TreeShape Chain(bool) {
  return ChainTree();
}
TreeShape Siblings(bool) {
  return SiblingsTree();
}
TreeShape Huge1m(bool) {
  return HugeTree(1000000);
}
TreeShape Huge3m(bool) {
  return HugeTree(3000000);
}
TreeShape Small(bool) {
  return SmallTree();
}

// <name>/<tree>/<argument>: argument 1 is the half-size tree, 0 the whole one.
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
BENCHMARK_CAPTURE(Catalogue, small, Small)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Walk, deep, DeepTree)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Walk, wide, WideTree)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Walk, flat, FlatTree)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(AheadWalk, deep, DeepTree)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(AheadWalk, wide, WideTree)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(AheadWalk, flat, FlatTree)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Paired, deep, DeepTree)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(Paired, wide, WideTree)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(Paired, flat, FlatTree)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(PeakMemory, huge, Huge3m)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Paired, chain, Chain)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(Paired, siblings, Siblings)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
// One huge directory, named apart so that 'Paired/' and 'AheadWalk/' make none of its
// millions of files: a scratch folder of its own (over 4 million inodes for both), made on
// first use.
void PairedHuge(benchmark::State& state, TreeShape (*shapeOf)(bool)) {
  Paired(state, shapeOf);
}
void AheadWalkHuge(benchmark::State& state, TreeShape (*shapeOf)(bool)) {
  AheadWalk(state, shapeOf);
}
BENCHMARK_CAPTURE(PairedHuge, 1m, Huge1m)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(PairedHuge, 3m, Huge3m)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(AheadWalkHuge, 1m, Huge1m)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// Images: the workers are one a usable CPU (pin with taskset), or TORVIKS_BENCH_WORKERS.
BENCHMARK_CAPTURE(ImageCatalogue, fat32, EnsureFatImage, FatImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ImageCatalogue, iso, EnsureIsoImage, IsoImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ImageCatalogue, fat32wide, EnsureWideFatImage, WideFatImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ImageAheadWalk, fat32, EnsureFatImage, FatImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ImageAheadWalk, iso, EnsureIsoImage, IsoImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A floppy plain and gzip-compressed; a CD without and with its Joliet names.
BENCHMARK_CAPTURE(ImageCatalogue, floppy, EnsureFloppyImage, FloppyImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ImageCatalogue, floppygz, EnsureGzipFloppyImage, FloppyImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ImageCatalogue, isojoliet, EnsureJolietIsoImage, JolietIsoImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// Images read by the sector helper, each drive mapped afresh: the helper started, the container
// decoded, the catalogue written; beside the raw images they hold.
std::string EnsureImdFloppy() {
  return EnsureFloppyContainer("imd");
}
std::string EnsureTeleFloppy() {
  return EnsureFloppyContainer("tele");
}
BENCHMARK_CAPTURE(ImageCatalogue, floppy_raw, EnsureFloppyImage, FloppyImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ImageCatalogue, floppy_imd, EnsureImdFloppy, FloppyImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ImageCatalogue, floppy_teledisk, EnsureTeleFloppy, FloppyImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ImageCatalogue, iso_bincue, EnsureBinCueImage, IsoImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ImageCatalogue, iso_nrg, EnsureNrgImage, IsoImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ImageCatalogue, udf, EnsureUdfImage, UdfImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Each image beside the host tree it was made from: a floppy, an ISO 9660 CD of 110,000
// entries, an NTFS disk.
BENCHMARK_CAPTURE(ImagePaired, floppy, EnsureFloppyImage, FloppyImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(ImagePaired, iso, EnsureIsoImage, IsoImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(ImagePaired, ext4, EnsureExt4Image, Ext4ImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(ImagePaired, ntfs, EnsureNtfsImage, NtfsImageShape)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK_MAIN();
