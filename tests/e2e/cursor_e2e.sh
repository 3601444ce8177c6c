#!/usr/bin/env bash
# The cursor shows in an input field on terminals whose "very visible" cursor does not undo a
# hidden one, in overwrite mode (the block) and in insert mode alike, and is hidden at the menu.
source "$(dirname "$0")/e2e_lib.sh"

cursor_is() { [ "$(pane display -p '#{cursor_flag}')" = "$1" ]; }

expect_cursor() {
  poll cursor_is "$1" || fail "$2: the cursor flag stayed $(pane display -p '#{cursor_flag}')"
}

for term in tmux-256color screen-256color xterm-256color; do
  start_program "TERM=$term"
  expect_cursor 0 "$term, main menu"
  choose "E"
  wait_for "Type(s)? "
  expect_cursor 1 "$term, field in overwrite mode"
  keys IC
  type_text "A"
  wait_for "Type(s)? A"
  expect_cursor 1 "$term, field in insert mode"
  keys Enter
  wait_for "Include list: A" "Type(s)?"
  expect_cursor 0 "$term, back at the main menu"
  quit_menu "$term: exit status"
done
echo PASS
