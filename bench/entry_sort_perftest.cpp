// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of sorting a directory's entries: the sort alone on a table in memory, and the
// whole catalogue (layout A to a text file) of one large directory with and without a sort.
//
//   taskset -c 2 torviks_bench --benchmark_filter='SortEntries|SortedCatalogue'
//
// SortEntries/ext_name: 100,000 entries of the flat tree's names by extension and name;
// SortEntries/size_organ: 200,000 entries whose sizes rise then fall, by size.
// SortedCatalogue/flat/<option>: the flat tree (100,000 files), option A (none) or C;
// SortedCatalogue/organ/<option>: 200,000 files whose sizes rise then fall in listing order,
// option A or F.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/short_names.h"
#include "bench_platform.h"
#include "dos/dos_drives.h"
#include "dos/platform.h"
#include "scan/entry_sort.h"
#include "scan/file_table.h"
#include "screen/headless_backend.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "tree_generator.h"

namespace {

constexpr size_t kFlatEntries = 100000;
constexpr size_t kOrganEntries = 200000;

// A size that rises to the middle of the listing and falls after it.
int64_t OrganSize(size_t row, size_t count) {
  return 100 * static_cast<int64_t>(row < count / 2 ? row : count - 1 - row);
}

FileTable FlatTable() {
  dos::DirTable dir;
  for (size_t n = 0; n < kFlatEntries; ++n) {
    static const char* const kExts[] = {"txt", "c", "h", "dat", "jpeg", "tar.gz"};
    char name[48];
    std::snprintf(name, sizeof name, n % 4 == 0 ? "Report of %zu.%s" : "f%07zu.%s", n,
                  kExts[n % (n % 4 == 0 ? 6 : 4)]);
    dir.Items.push_back(dos::DirItem{name, {}});
  }
  dos::AssignShortNames(dir);
  FileTable t;
  for (const dos::DirItem& item : dir.Items) t.Rows.push_back(item.Entry);
  t.EntryCount = t.Rows.size();
  return t;
}

FileTable OrganTable() {
  FileTable t;
  for (size_t n = 0; n < kOrganEntries; ++n) {
    dos::FileEntry e;
    e.Name = "F" + std::to_string(1000000 + n) + ".DAT";
    e.Attr = dos::kAttrArchive;
    e.Size = OrganSize(n, kOrganEntries);
    t.Rows.push_back(e);
  }
  t.EntryCount = t.Rows.size();
  return t;
}

void SortEntries(benchmark::State& state, FileTable (*tableOf)(), char option) {
  const FileTable input = tableOf();
  for (auto _ : state) {
    state.PauseTiming();
    FileTable t = input;
    state.ResumeTiming();
    SortEntries(t, 0, static_cast<std::ptrdiff_t>(t.EntryCount) - 1, option);
    benchmark::DoNotOptimize(t.Rows.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * input.EntryCount));
}

BENCHMARK_CAPTURE(SortEntries, ext_name, FlatTable, 'C')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortEntries, size_organ, OrganTable, 'F')->Unit(benchmark::kMillisecond);

// Gives the files of `dir` organ-pipe sizes in the order the host lists them, once (a mark
// beside the directory says it is done).
bool MakeOrganSizes(const std::string& dir) {
  std::string mark = dir + ".organ";
  struct stat st;
  if (stat(mark.c_str(), &st) == 0) return true;
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  while (struct dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  }
  closedir(d);
  for (size_t i = 0; i < names.size(); ++i) {
    if (truncate((dir + "/" + names[i]).c_str(), OrganSize(i, names.size())) != 0) return false;
  }
  int fd = open(mark.c_str(), O_WRONLY | O_CREAT, 0644);
  return fd >= 0 && close(fd) == 0;
}

TreeShape OrganTree() {
  return TreeShape{"organ", 0, 0, kOrganEntries, 0};
}

void SortedCatalogue(benchmark::State& state, TreeShape (*shapeOf)()) {
  TreeShape shape = shapeOf();
  dos::HeadlessBackend keys;
  dos::Platform plat;
  std::string tree = StartOnTree(state, shape, plat, keys);
  if (tree.empty()) return;
  if (shape.Name == "organ" && !MakeOrganSizes(tree)) {
    state.SkipWithError("cannot generate the tree");
    return;
  }
  std::string progDir = tree + ".prog";
  for (auto _ : state) {
    std::remove((progDir + "/SORTED.TXT").c_str());
    Program prog(plat);
    prog.Set.ListingType = 'A';
    prog.Set.Destination = 'E';
    prog.Set.ToTextFile = true;
    prog.Set.PortName = "Z:\\SORTED.TXT";
    prog.Set.StartPath = "C:";
    prog.Set.SortOption = static_cast<char>(state.range(0));
    ProcessDisk(prog);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * TreeFiles(shape)));
}

TreeShape WholeFlatTree() {
  return FlatTree(false);
}

BENCHMARK_CAPTURE(SortedCatalogue, flat, WholeFlatTree)
    ->Arg('A')
    ->Arg('C')
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SortedCatalogue, organ, OrganTree)
    ->Arg('A')
    ->Arg('F')
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
