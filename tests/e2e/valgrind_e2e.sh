#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The end-to-end scenarios under valgrind: a menu session, a screen catalogue, a text-file and a
# printer catalogue, and Ctrl-C. No invalid access and no definite leak; memory that ncurses
# keeps until the end ("still reachable") is allowed.
source "$(dirname "$0")/e2e_lib.sh"

if ! command -v valgrind >/dev/null 2>&1; then
  echo "SKIP: valgrind is not installed"
  exit 0
fi

# Valgrind starts, runs and ends the program far more slowly; its leak check comes at the end.
E2E_WAIT=60

# Starts the program under valgrind; errors make the status 99.
start_valgrind() {
  start_program valgrind --quiet --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite --log-file="$E2E_DIR/valgrind.$1.log"
}

# Valgrind's own notes ("--PID--" lines) are no errors: it knows no openat2, for one, and the
# program then opens one path component at a time.
expect_clean() {
  expect_eq "$2" "$3" "exit status of the $1 session under valgrind"
  local errors
  errors=$(grep -v -E '^--[0-9]+-- ' "$E2E_DIR/valgrind.$1.log" || true)
  [ -z "$errors" ] || fail "valgrind reported:
$errors"
}

mkdir -p "$E2E_PROG/out" "$E2E_WORK/sub"
printf 'D: = out\nLPT1 = out/lpt1.prn\n' >"$E2E_PROG/DOSMAP.INI"
: >"$E2E_PROG/out/lpt1.prn"
printf 'hello' >"$E2E_WORK/a.txt"
printf 'world' >"$E2E_WORK/sub/b.dat"

# The menu: every option prompt once, then Esc.
start_valgrind menu
set_option "B" "Select the type of directory" "E" "Type: Directory TREE"
set_option "E" "Type(s)? " "txt" "Include list: TXT"
set_option "G" "Select a Sort Option" "B" "Sort Option: Name"
keys Escape
expect_clean menu "$(wait_exit)" 0

# A screen catalogue.
start_valgrind screen
set_option "B" "Select the type of directory" "A" "Type: Directory including"
choose "A"
wait_for "Press <ENTER> to continue"
leave_pause
keys Escape
expect_clean screen "$(wait_exit)" 0

# A text-file catalogue, then a printer catalogue into the file LPT1 is mapped to.
start_valgrind files
choose_text_file 'D:\CAT.TXT'
choose "A"
wait_file_run "$E2E_PROG/out/CAT.TXT" "This listing:     2  files"
set_option "C" "Output destination" "A" "Destination: Epson FX printer"
set_option "D" "Select the output port" "A" "Port: LPT1"
choose "A"
wait_file_run "$E2E_PROG/out/lpt1.prn" $'\f'
keys Escape
expect_clean files "$(wait_exit)" 0
grep -q "This listing:     2  files" "$E2E_PROG/out/lpt1.prn" || fail "LPT1 lacks the summary"

# Ctrl-C in a field.
start_valgrind break
choose "F"
wait_for "Path? "
keys C-c
expect_clean break "$(wait_exit)" 255
echo PASS
