#!/usr/bin/env bash
# Ctrl-C at the menu is Ctrl-Break: "^C", exit status 255, terminal given back, nothing saved.
source "$(dirname "$0")/e2e_lib.sh"

start_program
wait_for "TORVIKS V2.0"
keys C-c
expect_eq "$(wait_exit)" 255 "exit status after Ctrl-C"
wait_for "^C" "TORVIKS V2.0"
[ ! -e "$E2E_PROG/TORVIKS.INI" ] || fail "the settings were saved after Ctrl-C"
echo PASS
