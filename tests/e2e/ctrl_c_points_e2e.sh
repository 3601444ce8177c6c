#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ctrl-C (Ctrl-Break) wherever the program may be: in a field, at a screen pause, in a comment
# field of a disk tag going to a new file, and in the middle of a long text-file catalogue.
# Each ends with "^C" and exit status 255, with the terminal given back and what the file
# received before the break still in it.
source "$(dirname "$0")/e2e_lib.sh"

mkdir -p "$E2E_PROG/out"
printf 'D: = out\n' >"$E2E_PROG/DOSMAP.INI"

# In the start-path field.
start_program
choose "F"
wait_for "Path? "
type_text 'C:\SOMEWHERE'
keys C-c
expect_break_end "in a field"

# At a screen pause: more entries than a screen page holds.
mkdir -p "$E2E_WORK/page"
(cd "$E2E_WORK/page" && touch $(seq -f "f%02g.txt" 1 40))
start_program
choose "A"
wait_for "Press <ENTER> to continue"
keys C-c
expect_break_end "at a screen pause"

# In the first comment field of a disk tag written to a new text file: the file keeps the empty
# line a new catalogue file starts with.
start_program
set_option "B" "Select the type of directory" "F" 'Type: Disk tag'
choose_text_file 'D:\TAG.TXT'
choose "A"
wait_for "First comment: "
keys C-c
expect_break_end "in a disk tag comment"
expect_eq "$(od -An -c "$E2E_PROG/out/TAG.TXT" | tr -s ' \n' ' ')" " \\r \\n " "TAG.TXT"

# During a long text-file catalogue. The whole catalogue is written once without a break; the
# second run is held (SIGSTOP) now and then until its file shows that the run is under way,
# and Ctrl-C is typed while it is held, so the break strikes in the middle of the run.
for d in $(seq -f "d%03g" 1 60); do
  mkdir -p "$E2E_WORK/big/$d"
  (cd "$E2E_WORK/big/$d" && touch $(seq -f "file%04g.dat" 1 400))
done
start_program
choose_text_file 'D:\FULL.TXT'
choose "A"
E2E_WAIT=50 wait_file_run "$E2E_PROG/out/FULL.TXT" "Entire disk:"
quit_menu "exit status of the whole catalogue"
rm -f "$E2E_PROG/TORVIKS.INI"

# A run can still end before it is struck (a fast machine, a busy one that runs the checks
# late); then it is made again into a new file.
struck=no
for attempt in 1 2 3; do
  start_program
  choose_text_file "D:\\CAT$attempt.TXT"
  choose "A"
  pid="$(cat "$E2E_DIR/pid")"
  cat_file="$E2E_PROG/out/CAT$attempt.TXT"
  for _ in $(seq 1 4000); do
    [ -f "$E2E_DIR/status" ] && break
    kill -STOP "$pid"
    if grep -q "This listing:" "$cat_file" 2>/dev/null; then
      kill -CONT "$pid"
      break
    fi
    if [ "$(stat -c %s "$cat_file" 2>/dev/null || echo 0)" -ge 65536 ]; then
      keys C-c
      struck=yes
      kill -CONT "$pid"
      break
    fi
    kill -CONT "$pid"
    sleep 0.002
  done
  [ "$struck" = no ] || break
  wait_for "TORVIKS V2.0" "Working..."
  quit_menu "exit status after a catalogue that ended before the break"
  rm -f "$E2E_PROG/TORVIKS.INI"
done
[ "$struck" = yes ] || fail "the catalogue ended before Ctrl-C could strike in its middle"
expect_break_end "during a text-file catalogue"

# Line 2 holds the run's time; everything else must be the start of the whole catalogue.
normal() { sed '2s/.*/HEADER\r/' "$1"; }
normal "$E2E_PROG/out/FULL.TXT" >"$E2E_DIR/full"
normal "$cat_file" >"$E2E_DIR/cut"
cut_size="$(stat -c %s "$E2E_DIR/cut")"
[ "$cut_size" -ge 65536 ] || fail "CAT.TXT lost what was written before the break"
[ "$cut_size" -lt "$(stat -c %s "$E2E_DIR/full")" ] || fail "CAT.TXT is not cut short"
cmp -n "$cut_size" "$E2E_DIR/full" "$E2E_DIR/cut" >&2 ||
  fail "CAT.TXT is not the start of the whole catalogue"
echo PASS
