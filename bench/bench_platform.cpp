// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_platform.h"

#include <sys/stat.h>

// Prepares a dos::Platform for a benchmark: program folder, drives, then console. The other two
// functions obtain a tree or an image first and come here only if that succeeded.
void StartBenchPlatform(dos::Platform& plat, dos::HeadlessBackend& keys, const std::string& cDrive,
                        const std::string& progDir) {
  mkdir(progDir.c_str(), 0755);
  dos::InitDefaultDrives(plat.dos, cDrive, progDir, "torviks");
  dos::InitConsole(plat.con, &keys);
}

std::string StartOnTree(benchmark::State& state, const TreeShape& shape, dos::Platform& plat,
                        dos::HeadlessBackend& keys, const char* progSuffix) {
  std::string tree = EnsureTree(shape);
  if (tree.empty()) {
    // SkipWithError does not leave the function, so the empty string tells callers to stop.
    state.SkipWithError("cannot generate the tree");
    return "";
  }
  StartBenchPlatform(plat, keys, tree, tree + progSuffix);
  return tree;
}

std::string StartOnImage(benchmark::State& state, std::string (*ensure)(), dos::Platform& plat,
                         dos::HeadlessBackend& keys) {
  std::string image = ensure();
  if (image.empty()) {
    state.SkipWithError("cannot make the image (mkfs.fat, mtools, genisoimage)");
    return "";
  }
  // C: is the program's folder only until the image benchmarks map the image over it with
  // ApplyDosMap.
  StartBenchPlatform(plat, keys, image + ".prog", image + ".prog");
  return image;
}
