#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source file includes a header of a layer that is not below its own. The layers,
# lowest first: base; media, printer, screen, catalogue; dos; widgets; scan, report, store; shell.
# Layers of one rank do not include each other. The terminal backend (screen/terminal) and the
# PDF drawing (printer/pdf) are linked only by the executables, so no layer includes them; the
# sector helper's code (sectors) only by the helper executable.
# main.cpp, torviks_pdf.cpp, the tests, the benchmarks and the fuzz targets may include anything.
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
# Sub-folders that are layers of their own come before the folder that holds them.
layers=(screen/terminal printer/pdf base media printer screen catalogue dos widgets scan report
  store shell sectors)
declare -A rank=([base]=0 [media]=1 [printer]=1 [screen]=1 [catalogue]=1 [dos]=2 [widgets]=3
  [scan]=4 [report]=4 [store]=4 [shell]=5 [screen/terminal]=6 [printer/pdf]=6 [sectors]=6)

# The layer a path below src/ lies in: its longest layer prefix.
layer_of() {
  local path="$1" layer
  for layer in "${layers[@]}"; do
    if [[ "$path" == "$layer/"* ]]; then
      echo "$layer"
      return
    fi
  done
}

# The layer of a quoted include as written in `file`: the layer its path names, else the layer
# of the file it resolves to beside the including file; "tests" for a file of the project
# outside src (tests, bench, fuzz), which no layer may include.
include_layer() {
  local file="$1" target="$2" resolved
  local named
  named="$(layer_of "$target")"
  if [[ -n "$named" ]]; then
    echo "$named"
    return
  fi
  resolved="$(realpath -m "$(dirname "$file")/$target")"
  if [[ "$resolved" == "$root/src/"* ]]; then
    layer_of "${resolved#"$root/src/"}"
  elif [[ "$resolved" == "$root/"* && -e "$resolved" ]]; then
    echo tests
  fi
}

failures=0
# A folder outside the order would escape the check.
for dir in "$root"/src/*/ "$root"/src/*/*/; do
  name="${dir#"$root/src/"}"
  name="${name%/}"
  if [[ -z "$(layer_of "$name/")" ]]; then
    echo "src/$name: a folder that is no layer of the program"
    failures=$((failures + 1))
  fi
done
while IFS= read -r -d '' file; do
  own="$(layer_of "${file#"$root/src/"}")"
  while IFS=: read -r line target; do
    used="$(include_layer "$file" "$target")"
    [[ -z "$used" || "$used" == "$own" ]] && continue
    if [[ "$used" == tests ]] || ((rank[$used] >= rank[$own])); then
      echo "${file#"$root/"}:$line: $own includes a header of $used: \"$target\""
      failures=$((failures + 1))
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
done < <(find "$root/src" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if ((failures > 0)); then
  echo "$failures finding(s) against the layer order"
  exit 1
fi
echo "layer order kept: no file includes a header of a layer that is not below its own"
