#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source file, script or build file of the project does not say its licence in
# one of its first three lines, naming each such file.
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
line='SPDX-License-Identifier: GPL-3.0-or-later'
missing=0
while IFS= read -r -d '' file; do
  if ! head -n 3 "$file" | grep -qF "$line"; then
    echo "${file#"$root/"}: no \"$line\" line at its top"
    missing=$((missing + 1))
  fi
done < <(find "$root/src" "$root/tests" "$root/bench" "$root/fuzz" "$root/scripts" "$root/cmake" \
  "$root/man" "$root/.ci" "$root/CMakeLists.txt" -path "$root/fuzz/corpus" -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name '*.cmake' -o -name '*.txt' \
  -o -name '*.in' -o -path "$root/.ci/run" \) -print0)
if ((missing > 0)); then
  echo "$missing file(s) without their licence line"
  exit 1
fi
echo "every source file says its licence"
