#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Keys as terminals send them: Alt and a letter is a key that means nothing (never Esc), and an
# arrow whose bytes come apart, as over a slow link, is still the arrow.
source "$(dirname "$0")/e2e_lib.sh"

start_program
# Alt-B at the menu neither ends the program nor moves to item B: Down then reaches item B.
keys M-b
keys Down Enter
wait_for "Select the type of directory"
keys Escape
wait_for "B) Type: " "Select the type of directory"

# Down sent a byte at a time, 100 ms apart, moves to item B like the whole key.
keys Escape
sleep 0.1
type_text "["
sleep 0.1
type_text "B"
keys Enter
wait_for "Select the type of directory"
keys Escape
wait_for "B) Type: " "Select the type of directory"

# Alt-X in a field is not Esc: the field keeps what was typed.
choose "E"
wait_for "Type(s)? "
type_text "EXE"
keys M-x
keys Enter
wait_for "Include list: EXE" "Type(s)?"

# Esc alone still ends the program.
quit_menu "exit status after Esc"
echo PASS
