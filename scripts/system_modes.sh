#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The modes and owners of the system's files that a test could change through a link it made
# in its tree (to /, /etc/passwd, /dev/zero...). Without an argument, prints them, a path and
# its mode and owner a line; given what it printed before, names each one that differs now and
# fails if any does.
#   before="$(bash scripts/system_modes.sh)"
#   bash scripts/system_modes.sh "$before"
set -euo pipefail

modes() {
  local path
  for path in / /tmp /etc/passwd /dev/zero /dev/null "$HOME"; do
    printf '%s\t%s\n' "$path" "$(stat -L -c '%a %U:%G' "$path" 2>/dev/null || echo gone)"
  done
}

if [ $# -eq 0 ]; then
  modes
  exit 0
fi
changed=0
while IFS=$'\t' read -r path was && IFS=$'\t' read -r _ now <&3; do
  if [ "$was" != "$now" ]; then
    echo "FAIL: the tests changed $path: $was before, $now after" >&2
    changed=1
  fi
done <<<"$1" 3< <(modes)
[ "$changed" -eq 1 ] || echo "system files: modes and owners unchanged"
exit "$changed"
