#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A printer that goes away in the middle of a run, and one that never takes what it is sent:
# the run ends with its run-time error or the signal's status, never by SIGPIPE and never
# hanging, and the terminal is given back as it was.
source "$(dirname "$0")/e2e_lib.sh"

# A run on the Epson FX printer, LPT1, as the menu chooses it.
print_catalogue() {
  choose_printer_port "A" "LPT1"
  choose "A"
}

# Far more than a pipe holds, so the program must still be writing when the printer is gone.
mkdir -p "$E2E_WORK/docs"
(cd "$E2E_WORK/docs" && touch $(seq -f "file%04g.txt" 1 3000))

printf 'LPT1 = |head -c 200\n' >"$E2E_PROG/DOSMAP.INI"
start_program
print_catalogue
expect_eq "$(wait_exit)" 160 "exit status when the printer went away"
wait_for "Runtime error 160 at OutChannel."
expect_terminal_given_back

# A command that never reads: the program's writes stop once the pipe is full.
printf 'LPT1 = |sleep 30\n' >"$E2E_PROG/DOSMAP.INI"
start_program
print_catalogue
wait_for "Working..."
kill -TERM "$(cat "$E2E_DIR/pid")"
expect_eq "$(wait_exit)" 143 "exit status after SIGTERM with a printer that takes nothing"
expect_terminal_given_back
echo PASS
