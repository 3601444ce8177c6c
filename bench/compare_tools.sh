#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the catalogue of every generated tree beside find and ls -lR on the same tree, each
# the median of five runs, and the peak memory of each. The trees are made by the benchmark
# itself on its first run (bench/tree_generator.cpp).
#   bench/compare_tools.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: compare_tools.sh BUILD_DIR}
scratch=${TORVIKS_BENCH_DIR:-${TMPDIR:-/tmp}/torviks-bench}
bench="$build/torviks_bench"
runs=5

# find formats local times; without TZ set it reads the zone file again for every entry, so
# the comparison would measure that. The program reads the zone once.
export TZ="${TZ:-$(readlink /etc/localtime 2>/dev/null | sed 's|.*zoneinfo/||' || true)}"
[ -n "$TZ" ] || export TZ=UTC

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Seconds and KiB of one command, "S KIB".
measure() { /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1; }

"$bench" --benchmark_min_time=0 --benchmark_min_warmup_time=0 >/dev/null 2>&1  # makes the trees

printf '%-10s %12s %10s %10s %12s %10s %10s\n' tree torviks_ms find_ms ls_ms torviks_KiB \
  find_KiB ls_KiB
for tree in deep-half deep wide-half wide flat-half flat; do
  name=${tree%-half}
  arg=0
  [[ $tree == *-half ]] && arg=1
  filter="^Catalogue/$name/$arg/"
  ours=$("$bench" --benchmark_filter="$filter" --benchmark_repetitions=$runs \
           --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
         awk -F, '/_median"/ { printf "%.0f", $3 }')
  ours_kib=$(measure "$bench" --benchmark_filter="$filter" --benchmark_min_time=0 \
               --benchmark_min_warmup_time=0 | cut -d' ' -f2)
  find_s=() ls_s=()
  for ((i = 0; i < runs; i++)); do
    read -r s find_kib < <(measure find "$scratch/$tree" -printf '%s %TY-%Tm-%Td %TH:%TM %p\n')
    find_s+=("$s")
    read -r s ls_kib < <(measure ls -lR "$scratch/$tree")
    ls_s+=("$s")
  done
  find_ms=$(printf '%s\n' "${find_s[@]}" | median | awk '{ printf "%.0f", $1 * 1000 }')
  ls_ms=$(printf '%s\n' "${ls_s[@]}" | median | awk '{ printf "%.0f", $1 * 1000 }')
  printf '%-10s %12s %10s %10s %12s %10s %10s\n' "$tree" "$ours" "$find_ms" "$ls_ms" \
    "$ours_kib" "$find_kib" "$ls_kib"
done
