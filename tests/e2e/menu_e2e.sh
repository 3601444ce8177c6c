#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The main menu on a real terminal, and the way out with Esc.
source "$(dirname "$0")/e2e_lib.sh"

start_program
expect_screen_holds "menu" "A) Process disk" "B) Type: Directory including sub-directories" \
  "C) Destination: Screen" "D) Port: CON" "E) Include list:" "F) Path Name: C:" \
  "G) Sort Option: None" "Use ARROWs, A to G, <ENTER> to select, or <ESC> to exit" "╔═══"

quit_menu "exit status after Esc"
wait_for "That's all folks!" "TORVIKS V2.0"
expect_eq "$(od -An -tx1 "$E2E_PROG/TORVIKS.INI" | tr -s ' \n' ' ')" \
  " 41 0d 0a 44 0d 0a 43 4f 4e 0d 0a " "TORVIKS.INI after a first use"
[ ! -e "$E2E_WORK/TORVIKS.INI" ] || fail "a settings file was made in the start folder"
echo PASS
