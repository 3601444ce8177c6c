#!/usr/bin/env bash
# The end-to-end scenarios under valgrind: a menu session, a screen catalogue, a text-file and a
# printer catalogue, and Ctrl-C. No invalid access and no definite leak; memory that ncurses
# keeps until the end ("still reachable") is allowed.
source "$(dirname "$0")/e2e_lib.sh"

if ! command -v valgrind >/dev/null 2>&1; then
  echo "SKIP: valgrind is not installed"
  exit 0
fi

# Starts the program under valgrind; errors make the status 99.
start_valgrind() {
  start_program valgrind --quiet --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite --log-file="$E2E_DIR/valgrind.$1.log"
  # Valgrind starts slowly: wait for the menu longer than the usual helpers do.
  for _ in $(seq 1 1200); do
    screen 2>/dev/null | grep -qF "TORVIKS V2.0" && return 0
    sleep 0.025
  done
  fail "the program never showed its menu under valgrind"
}

# The status, once the program has ended, allowing for valgrind's leak check at the end.
wait_exit_slowly() {
  for _ in $(seq 1 2400); do
    if [ -f "$E2E_DIR/status" ]; then cat "$E2E_DIR/status"; return 0; fi
    sleep 0.025
  done
  fail "the program did not end under valgrind"
}

# Waits until `file` holds `text`: a run is over once its summary is written.
wait_file_has() {
  for _ in $(seq 1 1200); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.025
  done
  fail "$1 never held '$2'"
}

expect_clean() {
  expect_eq "$2" "$3" "exit status of the $1 session under valgrind"
  [ ! -s "$E2E_DIR/valgrind.$1.log" ] || fail "valgrind reported:
$(cat "$E2E_DIR/valgrind.$1.log")"
}

mkdir -p "$E2E_PROG/out" "$E2E_WORK/sub"
printf 'D: = out\nLPT1 = out/lpt1.prn\n' >"$E2E_PROG/DOSMAP.INI"
: >"$E2E_PROG/out/lpt1.prn"
printf 'hello' >"$E2E_WORK/a.txt"
printf 'world' >"$E2E_WORK/sub/b.dat"

# The menu: every option prompt once, then Esc.
start_valgrind menu
type_text "B"; keys Enter
wait_for "Select the type of directory"
type_text "E"; keys Enter
wait_for "Type: Directory TREE" "Select the type of directory"
type_text "E"; keys Enter
wait_for "Type(s)? "
type_text "txt"; keys Enter
wait_for "Include list: TXT" "Type(s)? "
type_text "G"; keys Enter
wait_for "Select a Sort Option"
type_text "B"; keys Enter
wait_for "Sort Option: Name" "Select a Sort Option"
keys Escape
expect_clean menu "$(wait_exit_slowly)" 0

# A screen catalogue.
start_valgrind screen
type_text "B"; keys Enter
wait_for "Select the type of directory"
type_text "A"; keys Enter
wait_for "Type: Directory including" "Select the type of directory"
type_text "A"; keys Enter
wait_for "Press <ENTER> to continue"
keys Enter
wait_for "TORVIKS V2.0" "This listing:"
keys Escape
expect_clean screen "$(wait_exit_slowly)" 0

# A text-file catalogue, then a printer catalogue into the file LPT1 is mapped to.
start_valgrind files
type_text "C"; keys Enter
wait_for "Output destination"
type_text "E"; keys Enter
wait_for "Path name of output file: "
type_text 'D:\CAT.TXT'; keys Enter
wait_for 'Port: D:\CAT.TXT' "Path name of output file: "
type_text "A"; keys Enter
wait_file_has "$E2E_PROG/out/CAT.TXT" "This listing:     2  files"
wait_for "TORVIKS V2.0" "Working..."
type_text "C"; keys Enter
wait_for "Output destination"
type_text "A"; keys Enter
wait_for "Destination: Epson FX printer" "Output destination"
type_text "D"; keys Enter
wait_for "Select the output port"
type_text "A"; keys Enter
wait_for "Port: LPT1" "Select the output port"
type_text "A"; keys Enter
wait_file_has "$E2E_PROG/out/lpt1.prn" $'\f'
wait_for "TORVIKS V2.0" "Working..."
keys Escape
expect_clean files "$(wait_exit_slowly)" 0
grep -q "This listing:     2  files" "$E2E_PROG/out/lpt1.prn" || fail "LPT1 lacks the summary"

# Ctrl-C in a field.
start_valgrind break
type_text "F"; keys Enter
wait_for "Path? "
keys C-c
expect_clean break "$(wait_exit_slowly)" 255
echo PASS
