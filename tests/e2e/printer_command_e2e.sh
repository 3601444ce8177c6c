#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A printer command that never ends: SIGTERM, or the terminal going away, while the run waits
# for it ends the program and the command too, so nothing is left running under init.
source "$(dirname "$0")/e2e_lib.sh"

gone() { ! kill -0 "$1" 2>/dev/null; }

# LPT1 is a command that tells its process id and then sleeps without reading; the HP printer
# on LPT1 is the stored choice, so Process disk goes straight to it.
cat >"$E2E_PROG/DOSMAP.INI" <<MAP
LPT1 = |sh -c "echo \$\$ > '$E2E_DIR/command.pid'; exec sleep 600"
MAP
echo "a file" >"$E2E_WORK/A.TXT"

# Starts a run and waits until the command runs; its process id is then in command.pid.
start_run() {
  rm -f "$E2E_DIR/command.pid"
  printf 'A\r\nC\r\nLPT1\r\n' >"$E2E_PROG/TORVIKS.INI"
  start_program
  choose "A"
  wait_for "Working..."
  poll test -s "$E2E_DIR/command.pid" || fail "the printer command did not start"
}

# SIGTERM while the run waits for the command at the end of the catalogue.
start_run
command="$(cat "$E2E_DIR/command.pid")"
kill -TERM "$(cat "$E2E_DIR/pid")"
expect_eq "$(wait_exit)" 143 "exit status after SIGTERM"
poll gone "$command" || fail "the printer command kept running after SIGTERM"
expect_terminal_given_back
expect_eq "$(od -An -c "$E2E_PROG/TORVIKS.INI" | tr -d ' \n')" 'A\r\nC\r\nLPT1\r\n' \
  "the settings file after SIGTERM"

# The terminal goes away while the run waits for the command.
start_run
command="$(cat "$E2E_DIR/command.pid")"
program="$(cat "$E2E_DIR/pid")"
tmux -L "$E2E_SOCK" kill-server
if ! poll gone "$program"; then
  kill -KILL "$program" "$command"
  fail "the program kept running after its terminal went away"
fi
poll gone "$command" || {
  kill -KILL "$command"
  fail "the printer command kept running after the terminal went away"
}
echo PASS
