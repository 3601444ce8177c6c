#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the terminal is told and asked: a terminal that cannot place the cursor is refused with
# one line, an exported LINES or COLUMNS does not override the real size, and NO_COLOR gives a
# monochrome screen whose highlight still shows.
source "$(dirname "$0")/e2e_lib.sh"

# Runs the program on terminal type `term`, which it must refuse with a line holding `says`.
expect_refused() {
  local term="$1" says="$2" lines
  launch_program "TERM=$term"
  expect_eq "$(wait_exit)" 1 "exit status on TERM=$term"
  wait_for "$says"
  lines="$(screen | grep -c .)"
  expect_eq "$lines" 1 "lines written on TERM=$term"
  expect_terminal_given_back
}

expect_refused dumb 'torviks: the terminal type "dumb" cannot place the cursor'
expect_refused no-such-terminal 'torviks: the terminal type "no-such-terminal" is not known'

# 24 lines and 70 columns exported in an 80 x 25 terminal: the menu, not the size notice.
start_program "LINES=24 COLUMNS=70"
expect_screen_holds "menu with LINES=24 exported" "G) Sort Option: None"
screen_shows "TORVIKS V2.0" "Please make this one larger" || fail "the size notice was shown"
quit_menu "exit status with LINES=24"

# A row of the screen as the terminal shows it, with its attributes as escape sequences.
row_with_attributes() { pane capture-pane -p -e | sed -n "$1p"; }

# True when the item `text` on screen row `row` is drawn after a return to plain attributes,
# so it is not bold as the border before it is.
drawn_plain() {
  local row
  row="$(row_with_attributes "$1")"
  [[ "${row%%"$2"*}" == *$'\e[0m'* ]]
}

colour_codes() { pane capture-pane -p -e | grep -cE $'\e\\[(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38|48)[;m]' || true; }

start_program "NO_COLOR=1"
expect_eq "$(colour_codes)" 0 "colour sequences under NO_COLOR"
drawn_plain 5 "B) Type" || fail "NO_COLOR: an item that is not highlighted is bold"
! drawn_plain 4 "A) Process disk" || fail "NO_COLOR: the highlighted item is not bold"
keys Down
poll drawn_plain 4 "A) Process disk" || fail "NO_COLOR: the highlight stayed on item A"
! drawn_plain 5 "B) Type" || fail "NO_COLOR: the highlight did not reach item B"
quit_menu "exit status with NO_COLOR"

# An empty NO_COLOR asks for nothing.
start_program "NO_COLOR="
[ "$(colour_codes)" -gt 0 ] || fail "an empty NO_COLOR took the colours away"
quit_menu "exit status with an empty NO_COLOR"
echo PASS
