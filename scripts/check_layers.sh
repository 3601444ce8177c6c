#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source file includes a header of a higher layer. The program's layers call only
# downwards: platform < console < report < scan < shell. main.cpp, the tests, the benchmarks
# and the fuzz targets stand above them all and may include anything.
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
layers=(platform console report scan shell)

rank_of() {
  local i
  for i in "${!layers[@]}"; do
    if [[ "${layers[$i]}" == "$1" ]]; then
      echo "$i"
      return
    fi
  done
  echo -1
}

# The layer of a quoted include as written in `file`: its first folder when it names a layer,
# else the layer of the folder it resolves to beside the including file; "tests" for a file of
# the project outside src (tests, bench, fuzz), which no layer may include.
include_layer() {
  local file="$1" target="$2" resolved
  if [[ "$target" == */* && "$(rank_of "${target%%/*}")" -ge 0 ]]; then
    echo "${target%%/*}"
    return
  fi
  resolved="$(realpath -m "$(dirname "$file")/$target")"
  if [[ "$resolved" == "$root/src/"* ]]; then
    resolved="${resolved#"$root/src/"}"
    echo "${resolved%%/*}"
  elif [[ "$resolved" == "$root/"* && -e "$resolved" ]]; then
    echo tests
  fi
}

failures=0
# A folder outside the order would escape the check.
for dir in "$root"/src/*/; do
  name="$(basename "$dir")"
  if (($(rank_of "$name") < 0)); then
    echo "src/$name: a folder that is no layer of the program"
    failures=$((failures + 1))
  fi
done
for layer in "${layers[@]}"; do
  own="$(rank_of "$layer")"
  while IFS= read -r -d '' file; do
    while IFS=: read -r line target; do
      used="$(include_layer "$file" "$target")"
      rank="$(rank_of "$used")"
      [[ "$used" == tests ]] && rank=${#layers[@]}
      if ((rank > own)); then
        echo "${file#"$root/"}:$line: $layer includes a header of $used: \"$target\""
        failures=$((failures + 1))
      fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
               sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
  done < <(find "$root/src/$layer" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

if ((failures > 0)); then
  echo "$failures finding(s) against the layer order (platform < console < report < scan < shell)"
  exit 1
fi
echo "layer order kept: no file includes a header of a higher layer"
