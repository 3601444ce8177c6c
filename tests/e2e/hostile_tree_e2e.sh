#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A screen catalogue of names that hold terminal control sequences (a window title, a screen
# clear, a shift to the line-drawing set, a bell, the 8-bit CSI): none of them may act on the
# real terminal, and the screen shows the catalogue as it should.
source "$(dirname "$0")/e2e_lib.sh"

mkdir -p "$E2E_WORK/t"
for name in $'title\e]2;OWNED\a' $'clear\e[2J\e[H' $'shift\x0eout' $'bell\a' $'csi\xc2\x9b2J' \
  $'dir\e[31m'; do
  touch "$E2E_WORK/t/$name"
done

start_program
choose "F"
wait_for "Path? "
keys C-q
choose 'C:\T'
wait_for 'F) Path Name: C:\T' "Path? "
choose "A"
wait_for "Press <ENTER> to continue"
expect_screen_holds "the screen" "No label -- " 'C:\T' "TITLE_~1" "CLEAR_~1" "SHIFT_~1" "BELL_~1" \
  "CSI_2J~1" "DIR__3~1" "This listing:     6  files       0K bytes" "Entire disk:"
[ "$(pane display -p '#{pane_title}')" != OWNED ] || fail "a name set the title"
expect_eq "$(pane display -p '#{window_bell_flag}')" 0 "the bell flag"
leave_pause
quit_menu
echo PASS
