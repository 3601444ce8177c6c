#!/usr/bin/env bash
# SIGTERM and SIGHUP end the program with 128 + the signal and give the terminal back as it
# was; a terminal that goes away ends the program instead of leaving it running.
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

# The terminal itself goes away: the program must not stay behind.
E2E_BEFORE="before the program" start_program
pid="$(cat "$E2E_DIR/pid")"
tmux -L "$E2E_SOCK" kill-server
if ! poll gone "$pid"; then
  kill -KILL "$pid"
  fail "the program kept running after its terminal went away"
fi
echo PASS
