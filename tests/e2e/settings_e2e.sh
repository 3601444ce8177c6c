#!/usr/bin/env bash
# Options changed in the menu are kept in TORVIKS.INI beside the program for the next start.
source "$(dirname "$0")/e2e_lib.sh"

start_program
set_option "B" "Select the type of directory" "C" "Type: Disk index (columns with Name.ext)"

# A printer while the port is CON leads straight into the port list.
choose_printer_port "B" "LPT2"
quit_menu
expect_eq "$(od -An -c "$E2E_PROG/TORVIKS.INI" | tr -s ' \n' ' ')" \
  " C \\r \\n A \\r \\n L P T 2 \\r \\n " "TORVIKS.INI"

start_program
expect_screen_holds "after a restart the menu" "Type: Disk index (columns with Name.ext)" \
  "Destination: Epson FX printer" "Port: LPT2" "Sort Option: None"
quit_menu "exit status of the second use"
echo PASS
