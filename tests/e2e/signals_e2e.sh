#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every signal whose default ends a program ends this one with 128 + the signal (Ctrl-Break's
# 255 for SIGINT) and gives the terminal back as it was; one whose default dumps core still
# dumps; a terminal that goes away ends the program instead of leaving it running.
source "$(dirname "$0")/e2e_lib.sh"

# The terminal is as it was, and what stood on it before the program is there again.
expect_terminal_restored() {
  expect_terminal_given_back
  wait_for "before the program" "TORVIKS V2.0"
}

# True once process `pid` has ended.
gone() { ! kill -0 "$1" 2>/dev/null; }

# SIGTERM at the main menu.
E2E_BEFORE="before the program" start_program
kill -TERM "$(cat "$E2E_DIR/pid")"
expect_eq "$(wait_exit)" 143 "exit status after SIGTERM"
expect_terminal_restored
[ ! -e "$E2E_PROG/TORVIKS.INI" ] || fail "the settings were saved after SIGTERM"

# SIGHUP while a field is being edited.
E2E_BEFORE="before the program" start_program
choose "E"
wait_for "Type(s)? "
type_text "TXT"
wait_for "Type(s)? TXT"
kill -HUP "$(cat "$E2E_DIR/pid")"
expect_eq "$(wait_exit)" 129 "exit status after SIGHUP"
expect_terminal_restored

# Core files, where the system writes them as plain files, land in the program's start folder.
ulimit -c unlimited 2>/dev/null || true
dumps_here=0
if [ "$(ulimit -c)" = unlimited ] && ! grep -q '^|' /proc/sys/kernel/core_pattern; then
  dumps_here=1
fi
has_core() { compgen -G "$E2E_WORK/core*" >/dev/null; }

# Each signal at the main menu.
for sig in HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM TERM XCPU XFSZ VTALRM \
  PROF SYS; do
  E2E_BEFORE="before the program" start_program
  kill "-$sig" "$(cat "$E2E_DIR/pid")"
  expected=$((128 + $(kill -l "$sig")))
  [ "$sig" != INT ] || expected=255
  expect_eq "$(wait_exit)" "$expected" "exit status after SIG$sig"
  expect_terminal_restored
  expect_eq "$(pane display -p '#{cursor_flag}')" 1 "cursor shown after SIG$sig"
  case "$sig" in
    QUIT | ILL | TRAP | ABRT | BUS | FPE | SEGV | XCPU | XFSZ | SYS) dumps=$dumps_here ;;
    *) dumps=0 ;;
  esac
  if [ "$dumps" = 1 ]; then has_core || fail "SIG$sig left no core dump"; fi
  if [ "$dumps" = 0 ] && has_core; then fail "SIG$sig dumped core"; fi
  rm -f "$E2E_WORK"/core*
done

# SIGPIPE at the menu after a run on a printer command, whose broken pipe would be a write
# error of that printer.
printf 'LPT1 = |dd of=%s status=none\n' "$E2E_DIR/printed" >"$E2E_PROG/DOSMAP.INI"
E2E_BEFORE="before the program" start_program
choose_printer_port "A" "LPT1"
choose "A"
wait_file_run "$E2E_DIR/printed" "This listing:"
kill -PIPE "$(cat "$E2E_DIR/pid")"
expect_eq "$(wait_exit)" 141 "exit status after SIGPIPE once a printer command ran"
expect_terminal_restored
rm -f "$E2E_PROG/DOSMAP.INI"

# The terminal itself goes away: the program must not stay behind.
E2E_BEFORE="before the program" start_program
pid="$(cat "$E2E_DIR/pid")"
tmux -L "$E2E_SOCK" kill-server
if ! poll gone "$pid"; then
  kill -KILL "$pid"
  fail "the program kept running after its terminal went away"
fi
echo PASS
