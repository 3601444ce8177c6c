#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `torviks drives` without a terminal: every drive and port on standard output, exit status 0,
# the reason a drive holds no disk, and for a bad DOSMAP.INI the very line and status the
# program's start gives. The menu still says no more than "D: is an invalid path!".
source "$(dirname "$0")/e2e_lib.sh"

# Runs `torviks drives` and then its arguments from the work folder with no terminal: `out`,
# `err` and `status`.
run_drives() {
  status=0
  (cd "$E2E_WORK" && "$E2E_PROG/torviks" drives "$@" </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err") ||
    status=$?
  out="$(cat "$E2E_DIR/out")"
  err="$(cat "$E2E_DIR/err")"
}

run_drives
expect_eq "$status" 0 "exit status of drives"
expect_eq "$err" "" "drives on stderr"
expect_eq "$(head -n 2 <<<"$out")" "$(printf 'DOSMAP.INI: none\nA:    nothing (default): no disk: not mapped')" \
  "the first lines of drives"
grep -qE "^C:    $E2E_WORK \(default\): folder; No label; [0-9,]+ bytes free$" <<<"$out" ||
  fail "drives does not show C: as the work folder: $out"
grep -q "^COM2  /dev/ttyS1 (default): " <<<"$out" || fail "drives does not end with COM2: $out"

printf 'IMD 1.18: 01/02/2003\r\n\032' >"$E2E_PROG/old.imd"
printf 'D: = old.imd\nLPT1 = |cat\n' >"$E2E_PROG/DOSMAP.INI"
run_drives
expect_eq "$status" 0 "exit status of drives with a DOSMAP.INI"
expect_eq "$(grep '^D:' <<<"$out")" \
  "D:    $E2E_PROG/old.imd (DOSMAP.INI line 1): disk image; no disk: ImageDisk container, but sector 0 is missing" \
  "the reason D: holds no disk"
expect_eq "$(grep '^LPT1' <<<"$out")" "LPT1  |cat (DOSMAP.INI line 2): command" "the line of LPT1"

# Without its sector helper the program says so in the reason of an image it does not know.
build="$(dirname "$E2E_EXE")"
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
libexec="$(cache_value CMAKE_INSTALL_LIBEXECDIR)"
[ "${libexec:0:1}" = / ] || libexec="$(cache_value CMAKE_INSTALL_PREFIX)/$libexec"
if [ -e "$libexec/torviks/torviks-sectors" ]; then
  echo "SKIP: a sector helper is installed in $libexec/torviks"
else
  rm -f "$E2E_PROG/torviks-sectors"
  run_drives
  expect_eq "$(grep '^D:' <<<"$out")" \
    "D:    $E2E_PROG/old.imd (DOSMAP.INI line 1): disk image; no disk: not a FAT or ISO 9660 image: starts with the bytes 49 4D 44 20 ('IMD '); the sector helper torviks-sectors, which reads floppy containers and CD images, is missing" \
    "the reason D: holds no disk without the sector helper"
fi

run_drives -h
expect_eq "$status" 0 "exit status of drives -h"
grep -q "^Usage: torviks drives" <<<"$out" || fail "drives -h lacks its usage: $out"
run_drives --bogus
expect_eq "$status" 2 "exit status of drives --bogus"
grep -q '"--bogus"' <<<"$err" || fail "drives --bogus: the error does not name it: $err"

# The menu's path check keeps its one text.
start_program
choose "F"
wait_for "Path? "
keys C-q
type_text "D:"
keys Enter
wait_for "D: is an invalid path!"
keys Enter
wait_for "Path? " "D: is an invalid path!"
keys Escape
quit_menu

# A bad DOSMAP.INI: the same line and status as the program's start, nothing on standard output.
printf 'D: = old.imd\nLPT1 = |cat\nLPT1 = /dev/null\n' >"$E2E_PROG/DOSMAP.INI"
run_drives
expect_eq "$status" 1 "exit status of drives with a bad DOSMAP.INI"
expect_eq "$out" "" "drives with a bad DOSMAP.INI on stdout"
expect_eq "$err" "torviks: $E2E_PROG/DOSMAP.INI, line 3: LPT1 is given again (first on line 2)" \
  "the error of drives"
start_status=0
start_err="$(cd "$E2E_WORK" && "$E2E_PROG/torviks" </dev/null 2>&1 >/dev/null)" || start_status=$?
expect_eq "$start_status" "$status" "exit status of the start with a bad DOSMAP.INI"
expect_eq "$start_err" "$err" "the error of the start"
echo PASS
