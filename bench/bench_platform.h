// SPDX-License-Identifier: GPL-3.0-or-later
// The platform a benchmark runs the program on.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "dos/platform.h"
#include "screen/headless_backend.h"
#include "tree_generator.h"

// Drive C: on the host folder `cDrive` and the program's own folder (Z:) on `progDir`, made
// when it is missing, with `keys` as the console's backend, never shown.
void StartBenchPlatform(dos::Platform& plat, dos::HeadlessBackend& keys, const std::string& cDrive,
                        const std::string& progDir);

// The tree of `shape` (made when missing) with `plat` started on it, the program's folder beside
// it at the tree's path and `progSuffix`; "" when the tree cannot be made, the benchmark skipped.
std::string StartOnTree(benchmark::State& state, const TreeShape& shape, dos::Platform& plat,
                        dos::HeadlessBackend& keys, const char* progSuffix = ".prog");

// The disk image `ensure` makes with `plat` started on `<image>.prog`, as drive C: and the
// program's folder; "" when the image cannot be made, the benchmark skipped.
std::string StartOnImage(benchmark::State& state, std::string (*ensure)(), dos::Platform& plat,
                         dos::HeadlessBackend& keys);
