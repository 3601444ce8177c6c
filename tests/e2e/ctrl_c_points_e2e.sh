#!/usr/bin/env bash
# Ctrl-C (Ctrl-Break) wherever the program may be: in a field, at a screen pause, in a comment
# field of a disk tag going to a new file, and in the middle of a long text-file catalogue.
# Each ends with "^C" and exit status 255, with the terminal given back and what the file
# received before the break still in it.
source "$(dirname "$0")/e2e_lib.sh"

expect_break_end() {
  expect_eq "$(wait_exit)" 255 "exit status after Ctrl-C $1"
  wait_for "^C" "TORVIKS V2.0"
  diff "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" >&2 || fail "terminal settings changed $1"
  [ ! -e "$E2E_PROG/TORVIKS.INI" ] || fail "the settings were saved after Ctrl-C $1"
}

# Destination "Text file", writing to `path`.
choose_text_file() {
  type_text "C"; keys Enter
  wait_for "Output destination"
  type_text "E"; keys Enter
  wait_for "Path name of output file: "
  type_text "$1"; keys Enter
  wait_for "Port: $1" "Path name of output file: "
}

mkdir -p "$E2E_PROG/out"
printf 'D: = out\n' >"$E2E_PROG/DOSMAP.INI"

# In the start-path field.
start_program
wait_for "TORVIKS V2.0"
type_text "F"; keys Enter
wait_for "Path? "
type_text 'C:\SOMEWHERE'
keys C-c
expect_break_end "in a field"

# At a screen pause: more entries than a screen page holds.
mkdir -p "$E2E_WORK/page"
(cd "$E2E_WORK/page" && touch $(seq -f "f%02g.txt" 1 40))
start_program
wait_for "TORVIKS V2.0"
type_text "A"; keys Enter
wait_for "Press <ENTER> to continue"
keys C-c
expect_break_end "at a screen pause"

# In the first comment field of a disk tag written to a new text file: the file keeps the empty
# line a new catalogue file starts with.
start_program
wait_for "TORVIKS V2.0"
type_text "B"; keys Enter
wait_for "Select the type of directory"
type_text "F"; keys Enter
wait_for 'Type: Disk tag' "Select the type of directory"
choose_text_file 'D:\TAG.TXT'
type_text "A"; keys Enter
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
wait_for "TORVIKS V2.0"
choose_text_file 'D:\FULL.TXT'
type_text "A"; keys Enter
for _ in $(seq 1 2000); do
  grep -q "Entire disk:" "$E2E_PROG/out/FULL.TXT" 2>/dev/null && break
  sleep 0.025
done
wait_for "TORVIKS V2.0" "Working..."
keys Escape
expect_eq "$(wait_exit)" 0 "exit status of the whole catalogue"
rm -f "$E2E_PROG/TORVIKS.INI"

start_program
wait_for "TORVIKS V2.0"
choose_text_file 'D:\CAT.TXT'
type_text "A"; keys Enter
pid="$(cat "$E2E_DIR/pid")"
cat_file="$E2E_PROG/out/CAT.TXT"
struck=no
for _ in $(seq 1 4000); do
  [ -f "$E2E_DIR/status" ] && break
  kill -STOP "$pid"
  if [ "$(stat -c %s "$cat_file" 2>/dev/null || echo 0)" -ge 65536 ] &&
    ! grep -q "This listing:" "$cat_file"; then
    keys C-c
    struck=yes
    kill -CONT "$pid"
    break
  fi
  kill -CONT "$pid"
  sleep 0.002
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
