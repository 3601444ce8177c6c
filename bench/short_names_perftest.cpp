// SPDX-License-Identifier: GPL-3.0-or-later
// The 8.3 names of one directory of 100,000 ASCII host names, made in memory (no disk).
//
//   taskset -c 2 torviks_bench --benchmark_filter=AssignShortNames
//
// fit: names that are already 8.3 names in upper and lower case, so none takes a tail;
// mixed: the flat tree's mix, one in four a long name with blanks that takes a ~N tail;
// clash: long names that all share their first six characters, every one with a tail.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/short_names.h"

namespace {

constexpr size_t kNames = 100000;

std::string FitName(size_t n) {
  static const char* const kExts[] = {"txt", "C", "h", "DAT", ""};
  char name[32];
  std::snprintf(name, sizeof name, n % 2 ? "f%07zu%s%s" : "F%07zu%s%s", n, n % 5 == 4 ? "" : ".",
                kExts[n % 5]);
  return name;
}

std::string MixedName(size_t n) {
  static const char* const kExts[] = {"txt", "c", "h", "dat", "jpeg", "tar.gz"};
  char name[48];
  if (n % 4 == 0) {
    std::snprintf(name, sizeof name, "Report of %zu.%s", n, kExts[n % 6]);
  } else {
    std::snprintf(name, sizeof name, "f%07zu.%s", n, kExts[n % 4]);
  }
  return name;
}

std::string ClashName(size_t n) {
  return "clashing name " + std::to_string(n) + ".txt";
}

void AssignShortNames(benchmark::State& state, std::string (*nameOf)(size_t)) {
  dos::DirTable names;
  for (size_t i = 0; i < kNames; ++i) names.Items.push_back(dos::DirItem{nameOf(i), {}});
  for (auto _ : state) {
    state.PauseTiming();
    dos::DirTable t = names;
    state.ResumeTiming();
    dos::AssignShortNames(t);
    benchmark::DoNotOptimize(t.Items.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kNames));
}

BENCHMARK_CAPTURE(AssignShortNames, fit, FitName)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssignShortNames, mixed, MixedName)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssignShortNames, clash, ClashName)->Unit(benchmark::kMillisecond);

}  // namespace
