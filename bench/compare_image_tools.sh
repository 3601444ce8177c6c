#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the catalogue of the benchmark's FAT32 and ISO 9660 images beside `mdir -/ -a` and
# `isoinfo -l` on the same image, each the median of five runs, on the CPUs given (one core by
# default). The images are made by the benchmark itself on its first run
# (bench/tree_generator_images.cpp).
#   bench/compare_image_tools.sh BUILD_DIR [CPUS]      e.g. CPUS=8 or 8-11
set -euo pipefail
build=${1:?usage: compare_image_tools.sh BUILD_DIR [CPUS]}
cpus=${2:-0}
scratch=${TORVIKS_BENCH_DIR:-${TMPDIR:-/tmp}/torviks-bench}
bench="$build/torviks_bench"
runs=5
export MTOOLS_SKIP_CHECK=1

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Milliseconds of one run of a command, its output dropped.
millis() {
  local start end
  start=$(date +%s%N)
  taskset -c "$cpus" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.1f\n", ns / 1e6 }'
}

ours() {
  taskset -c "$cpus" "$bench" --benchmark_filter="^ImageCatalogue/$1/" \
    --benchmark_repetitions=$runs --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | awk -F, '/_median"/ { printf "%.1f", $3 }'
}

tool() {
  for ((i = 0; i < runs; i++)); do millis "$@"; done | median
}

"$bench" --benchmark_filter='^ImageCatalogue/' --benchmark_min_time=0 \
  --benchmark_min_warmup_time=0 >/dev/null 2>&1  # makes the images

printf '%-8s %12s %10s %14s\n' image torviks_ms tool_ms tool
printf '%-8s %12s %10s %14s\n' fat32 "$(ours fat32)" \
  "$(tool mdir -/ -a -i "$scratch/fat32.img" ::)" 'mdir -/ -a'
printf '%-8s %12s %10s %14s\n' iso "$(ours iso)" "$(tool isoinfo -l -i "$scratch/cd.iso")" \
  'isoinfo -l'
