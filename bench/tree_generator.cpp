// SPDX-License-Identifier: GPL-3.0-or-later
#include "tree_generator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

namespace {

// Host names as people give them: mostly 8.3 names, some longer ones that take a tail.
std::string FileName(size_t n, std::mt19937& rng) {
  static const char* const kExts[] = {"txt", "c", "h", "dat", "jpeg", "tar.gz"};
  char name[48];
  // Each name takes exactly one draw from `rng`, and the file made under it takes the next ones,
  // so the order of calls decides the whole tree.
  if (rng() % 4 == 0) {
    std::snprintf(name, sizeof name, "Report of %zu.%s", n, kExts[n % 6]);
  } else {
    // `n % 4` reaches only the first four extensions, so these fit 8.3 while n has at most seven
    // digits: 6 gives "f0000006.h".
    std::snprintf(name, sizeof name, "f%07zu.%s", n, kExts[n % 4]);
  }
  return name;
}

bool MakeFile(const std::string& path, std::mt19937& rng) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  // The size is set without writing any data, which keeps a large tree quick to make.
  bool ok = ftruncate(fd, static_cast<off_t>(rng() % 200000)) == 0;
  // From 1985 to 2040, so the dates of the catalogue cover the 2038 and 2044 marks too.
  time_t when = static_cast<time_t>(473385600 + rng() % 1735000000u);
  struct timespec times[2] = {{when, 0}, {when, 0}};
  // The times come after the size, since changing the size would stamp the file with the present.
  // The call stands before `ok` so that it runs even after a failure, as `close` does below.
  ok = futimens(fd, times) == 0 && ok;
  return close(fd) == 0 && ok;
}

bool MakeFiles(const std::string& dir, size_t count, size_t& next, std::mt19937& rng) {
  for (size_t i = 0; i < count; ++i) {
    // `next` runs on from one directory to the next, so a number is never used twice in a tree.
    if (!MakeFile(dir + "/" + FileName(next++, rng), rng)) return false;
  }
  return true;
}

// Directories in breadth-first order, each parent getting `fanout` children (all of them in
// the root when fanout is 0), so the paths of the deep tree grow a level every fanout^k.
bool MakeDirs(const std::string& root, const TreeShape& shape, std::mt19937& rng) {
  std::vector<std::string> dirs = {root};
  size_t next = 0;
  if (!MakeFiles(root, shape.RootFiles, next, rng)) return false;
  for (size_t made = 0, parent = 0; made < shape.Dirs; ++made) {
    // `dirs[0]` is the root. With a fanout of 4, directories 0 to 3 go into the root, and at 4
    // `parent` becomes 1, which is d000000.
    if (shape.Fanout > 0 && made > 0 && made % shape.Fanout == 0) ++parent;
    // This may refer into `dirs`, so it must not be used after the `push_back` below, which can
    // move the elements.
    const std::string& base = shape.Fanout > 0 ? dirs[parent] : root;
    char name[32];
    std::snprintf(name, sizeof name, "/d%06zu", made);
    std::string dir = base + name;
    if (mkdir(dir.c_str(), 0755) != 0) return false;
    if (!MakeFiles(dir, shape.FilesPerDir, next, rng)) return false;
    dirs.push_back(dir);
  }
  return true;
}

// A chain of nested one-letter directories, made by descriptor: its paths are far longer than
// the host lets a path be.
bool MakeChain(const std::string& root, size_t depth) {
  int fd = open(root.c_str(), O_PATH | O_DIRECTORY);
  for (size_t i = 0; i < depth && fd >= 0; ++i) {
    // A failure of either call leaves -1, which ends the loop; the parent is closed either way, so
    // few descriptors are open however deep the chain.
    int next = mkdirat(fd, "d", 0755) == 0 ? openat(fd, "d", O_PATH | O_DIRECTORY) : -1;
    close(fd);
    fd = next;
  }
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string BenchScratchDir() {
  const char* dir = std::getenv("TORVIKS_BENCH_DIR");
  if (dir && *dir) return dir;
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/torviks-bench";
}

TreeShape Shape(const char* name, bool half, size_t dirs, size_t perDir, size_t rootFiles,
                size_t fanout) {
  // Files per directory stay as they are: half of the deep tree is 10,000 directories of 10 files.
  size_t div = half ? 2 : 1;
  return TreeShape{std::string(name) + (half ? "-half" : ""), dirs / div, perDir, rootFiles / div,
                   fanout};
}

}  // namespace

TreeShape DeepTree(bool half) {
  return Shape("deep", half, 20000, 10, 0, 4);
}
TreeShape WideTree(bool half) {
  return Shape("wide", half, 20000, 5, 0, 0);
}
TreeShape FlatTree(bool half) {
  return Shape("flat", half, 0, 0, 100000, 0);
}

TreeShape HugeTree(size_t entries) {
  return Shape(("huge" + std::to_string(entries)).c_str(), false, 0, 0, entries, 0);
}

TreeShape ChainTree() {
  // A fanout of 1 is what makes `EnsureTree` choose `MakeChain`, which makes no files.
  return Shape("chain", false, 4000, 0, 0, 1);
}
TreeShape SiblingsTree() {
  return Shape("siblings", false, 4000, 0, 0, 0);
}
TreeShape SmallTree() {
  return Shape("small", false, 200, 10, 5, 4);
}

size_t TreeFiles(const TreeShape& shape) {
  return shape.RootFiles + shape.Dirs * shape.FilesPerDir;
}

std::string EnsureTree(const TreeShape& shape) {
  std::string scratch = BenchScratchDir();
  std::string root = scratch + "/" + shape.Name;
  std::string done = root + ".done";
  // Only the name is looked up, so a shape with changed numbers needs a new name or its marker
  // removed.
  if (Exists(done)) return root;
  mkdir(scratch.c_str(), 0755);
  std::error_code err;
  // Clears what an interrupted run left, as the `mkdir` below fails on an existing directory.
  std::filesystem::remove_all(root, err);
  if (err) return "";
  if (mkdir(root.c_str(), 0755) != 0) return "";
  // The seed depends on the shape alone, so a tree made again has the same names, sizes and dates.
  std::mt19937 rng(20260101u + static_cast<unsigned>(shape.Dirs + shape.RootFiles));
  bool made = shape.Fanout == 1 ? MakeChain(root, shape.Dirs) : MakeDirs(root, shape, rng);
  if (!made) return "";
  // Written last, so the marker stands only beside a complete tree.
  FILE* mark = std::fopen(done.c_str(), "w");
  if (!mark) return "";
  std::fclose(mark);
  return root;
}
