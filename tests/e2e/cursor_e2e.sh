#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cursor shows in an input field on terminals whose "very visible" cursor does not undo a
# hidden one, in overwrite mode (the block) and in insert mode alike, and is hidden at the menu.
# Its shape reaches the terminal the moment a field opens, Ins is pressed or the field closes:
# the program's output is copied to a file as the terminal receives it, and the latest shape
# request there must be the one the field needs while the program waits for the next key.
source "$(dirname "$0")/e2e_lib.sh"

E2E_TTY_OUT="$E2E_DIR/tty.out"

cursor_is() { [ "$(pane display -p '#{cursor_flag}')" = "$1" ]; }

expect_cursor() {
  poll cursor_is "$1" || fail "$2: the cursor flag stayed $(pane display -p '#{cursor_flag}')"
}

# From now on every byte the program writes to the terminal is appended to $E2E_TTY_OUT.
copy_terminal_output() {
  : >"$E2E_TTY_OUT"
  pane pipe-pane "cat >>'$E2E_TTY_OUT'"
}

# The latest request matching the extended regular expression `pattern` that has reached the
# terminal, "" when none has.
latest_request() { grep -aoE -- "$1" "$E2E_TTY_OUT" | tail -n 1 || true; }

request_is() { [ "$(latest_request "$1")" = "$2" ]; }

# Waits until the latest request matching `pattern` is `request`; `what` names the step.
expect_request() {
  poll request_is "$1" "$2" ||
    fail "$3: the latest request was '$(latest_request "$1" | cat -v)', not '$(cat -v <<<"$2")'"
}

visibility=$'\e\\[\\?25[hl]'
hidden=$'\e[?25l'
# Where the terminal takes DECSCUSR the shapes are its block (1) and underline (3); screen has
# none, and shows its "very visible" cursor (cvvis) for the block and its normal one (cnorm)
# for the underline.
for term in tmux-256color xterm-256color screen-256color; do
  if [ "$term" = screen-256color ]; then
    shapes=$'\e\\[34[hl]' block=$'\e[34l' underline=$'\e[34h'
  else
    shapes=$'\e\\[[0-9] q' block=$'\e[1 q' underline=$'\e[3 q'
  fi
  start_program "TERM=$term"
  expect_cursor 0 "$term, main menu"
  copy_terminal_output
  # Each field opens in overwrite mode, even after the last one was left in insert mode.
  # Item, its prompt, the character typed in insert mode, the key that closes the field, and
  # the menu line afterwards; _ stands for a blank.
  while read -r item prompt typed close result; do
    prompt="${prompt//_/ }"
    choose "$item"
    wait_for "$prompt"
    expect_cursor 1 "$term, field $item in overwrite mode"
    expect_request "$shapes" "$block" "$term, field $item opened in overwrite mode"
    keys IC
    expect_request "$shapes" "$underline" "$term, Ins in field $item"
    keys IC
    expect_request "$shapes" "$block" "$term, Ins again in field $item"
    keys IC
    type_text "$typed"
    wait_for "$prompt$typed"
    expect_cursor 1 "$term, field $item in insert mode"
    expect_request "$shapes" "$underline" "$term, Ins a third time in field $item"
    keys "$close"
    wait_for "${result//_/ }" "$prompt"
    expect_cursor 0 "$term, back at the main menu from field $item"
    expect_request "$visibility" "$hidden" "$term, field $item closed"
  done <<'FIELDS'
E Type(s)?_ A Enter Include_list:_A
F Path?_ A Escape Path_Name:_C:
E Type(s)?_ B Enter Include_list:_BA
FIELDS
  quit_menu "$term: exit status"
done
echo PASS
