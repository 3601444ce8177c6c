#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets of fuzz/ with clang (in build-fuzz) and runs each of them for
# SECONDS seconds (default 10), starting from its seed corpus in fuzz/corpus/<name>. New inputs
# are kept in build-fuzz/corpus/<name>, so a later run goes on from there. Exits non-zero when
# any target finds a crash, a sanitizer report, a failed property, a hang or a leak; the input
# is then in build-fuzz/findings/ and the log in build-fuzz/fuzz-logs/.
#   bash scripts/fuzz.sh          the short run
#   bash scripts/fuzz.sh 600      ten minutes a target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds-per-target]" >&2
  exit 2
fi

bash scripts/setup.sh clang libclang-rt-dev

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIKS_FUZZ=ON \
  -DTORVIKS_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target torviks_fuzzers

mkdir -p "$build/findings" "$build/fuzz-logs"
failed=()
for source in fuzz/*_fuzzer.cpp; do
  target="$(basename "$source" .cpp)"
  name="${target%_fuzzer}"
  seeds="fuzz/corpus/$name"
  work="$build/corpus/$name"
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$work" "$seeds"
  # A target whose seeds are made by tools (disk images) has fuzz/<name>_seeds.sh.
  if [ -f "fuzz/${name}_seeds.sh" ]; then bash "fuzz/${name}_seeds.sh" "$work"; fi
  # A target with fuzz/<name>_lsan.txt is told those leaks of a library are none of the
  # program's; matching them needs whole allocation stacks (the library has no frame pointers).
  lsan="" asan=""
  if [ -f "fuzz/${name}_lsan.txt" ]; then
    lsan="suppressions=$PWD/fuzz/${name}_lsan.txt"
    asan="fast_unwind_on_malloc=0"
  fi
  if LSAN_OPTIONS="$lsan" ASAN_OPTIONS="$asan" "$build/$target" -max_total_time="$seconds" \
    -timeout=5 -print_final_stats=1 -artifact_prefix="$build/findings/$name-" "$work" "$seeds" \
    >"$log" 2>&1; then
    echo "$name: $(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs, no finding"
  else
    echo "$name: FINDING (log $log)"
    grep -E 'property violated|ERROR: |SUMMARY: |Test unit written' "$log" | head -n 8 | sed 's/^/  /'
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz findings in: ${failed[*]}"
  exit 1
fi
echo "fuzzing: no findings"
