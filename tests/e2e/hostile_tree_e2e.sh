#!/usr/bin/env bash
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
wait_for "TORVIKS V2.0"
type_text "F"; keys Enter
wait_for "Path? "
keys C-q
type_text 'C:\T'; keys Enter
wait_for 'F) Path Name: C:\T' "Path? "
type_text "A"; keys Enter
wait_for "Press <ENTER> to continue"
shot="$(screen)"
for text in "No label -- " 'C:\T' "TITLE_~1" "CLEAR_~1" "SHIFT_~1" "BELL_~1" "CSI_2J~1" "DIR__3~1" \
  "This listing:     6  files       0K bytes" "Entire disk:"; do
  grep -qF -- "$text" <<<"$shot" || fail "the screen lacks '$text'"
done
[ "$(tmux -L "$E2E_SOCK" display -p -t 0 '#{pane_title}')" != OWNED ] || fail "a name set the title"
expect_eq "$(tmux -L "$E2E_SOCK" display -p -t 0 '#{window_bell_flag}')" 0 "the bell flag"
keys Enter
wait_for "TORVIKS V2.0" "This listing:"
keys Escape
expect_eq "$(wait_exit)" 0 "exit status"
echo PASS
