#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything and runs every test: unit and end-to-end tests, then the unit tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer, then under ThreadSanitizer with the
# catalogue benchmark on a small tree, then a short fuzzing run. Last, it checks that the modes
# and owners of /, /tmp, /etc/passwd, /dev/zero, /dev/null and $HOME are as they were before.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Whatever the tests do, and whether or not they pass, the system's files keep their modes and
# owners: a change is named at the end.
modes_before="$(bash scripts/system_modes.sh)"
trap 'bash scripts/system_modes.sh "$modes_before" || exit 1' EXIT
jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTORVIKS_SANITIZE=ON -DTORVIKS_BENCH=OFF
cmake --build build-asan -j"$jobs" --target torviks_unit_tests
ctest --test-dir build-asan -L unit --output-on-failure -j"$jobs"
# Line tables are all a report needs, and cost less to build than full debug information.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DTORVIKS_TSAN=ON
cmake --build build-tsan -j"$jobs" --target torviks_unit_tests torviks_bench
export TSAN_OPTIONS="halt_on_error=1"
ctest --test-dir build-tsan -L unit --output-on-failure -j"$jobs"
TORVIKS_BENCH_DIR="$PWD/build-tsan/bench-trees" build-tsan/torviks_bench \
  --benchmark_filter='Catalogue/small' --benchmark_min_time=0.2
# A short bounded fuzzing run of every fuzz target (clang and libFuzzer); see README.
bash scripts/fuzz.sh 10
