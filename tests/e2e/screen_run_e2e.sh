#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A catalogue on the screen: header, the entries, the summary, and a wait for Enter.
source "$(dirname "$0")/e2e_lib.sh"

printf 'hello' >"$E2E_WORK/hello.txt"
touch -d "1991-04-09 05:00:00" "$E2E_WORK/hello.txt"

start_program
keys Enter
wait_for "Press <ENTER> to continue"
expect_screen_holds "the screen run" "No label -- " "C:" \
  "HELLO    TXT        5 04-09-1991    5:00Am  A..." "This listing:     1  files       0K bytes" \
  "Entire disk:"

leave_pause
quit_menu
echo PASS
