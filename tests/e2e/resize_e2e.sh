#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The terminal shrunk below 80 x 25 while a field is being edited shows the size notice; made
# large again it shows the screen as it was, and the field takes keys as before.
source "$(dirname "$0")/e2e_lib.sh"

resize() { pane resize-window -x "$1" -y "$2"; }

start_program
choose "F"
wait_for "Path? "
keys C-q
type_text 'C:\DO'
wait_for 'Path? C:\DO'
before="$(screen)"

resize 60 20
wait_for "TORVIKS needs a terminal of at least 80 columns and 25 rows." "Path? "
# Keys typed at a screen that cannot be seen are dropped, not acted on blindly. The notice is
# drawn anew, cut to 40 columns, only after those keys have arrived.
type_text "XYZ"
resize 40 24
wait_for "TORVIKS needs a terminal of at least 80" "columns"
resize 80 25
wait_for 'Path? C:\DO' "TORVIKS needs a terminal"
expect_eq "$(screen)" "$before" "the screen after the terminal was made large again"

mkdir -p "$E2E_WORK/DOCS"
choose "CS"
wait_for 'F) Path Name: C:\DOCS' "Path? "

quit_menu
echo PASS
