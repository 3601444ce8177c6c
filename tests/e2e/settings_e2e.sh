#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Options changed in the menu are kept in TORVIKS.INI for the next start: beside the program
# when its folder may be written, else in the user's configuration folder.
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

# Installed where the user may not write: the program's folder read-only, and root gives up
# the capabilities that would pass the permission bits.
rm -f "$E2E_PROG/TORVIKS.INI"
chmod 555 "$E2E_PROG"
trap 'chmod 755 "$E2E_PROG"; e2e_cleanup' EXIT
as_user=""
if [ "$(id -u)" -eq 0 ]; then
  drop="-dac_override,-dac_read_search"
  as_user="setpriv --inh-caps=$drop --bounding-set=$drop"
fi
home="$E2E_DIR/home"
mkdir -p "$home"
start_program "HOME=$home XDG_CONFIG_HOME= $as_user"
set_option "B" "Select the type of directory" "C" "Type: Disk index (columns with Name.ext)"
quit_menu "exit status with a read-only program folder"
expect_eq "$(od -An -c "$home/.config/torviks/TORVIKS.INI" | tr -s ' \n' ' ')" \
  " C \\r \\n D \\r \\n C O N \\r \\n " "TORVIKS.INI in ~/.config/torviks"
[ ! -e "$E2E_PROG/TORVIKS.INI" ] || fail "the settings were written in a read-only folder"
start_program "HOME=$home XDG_CONFIG_HOME= $as_user"
expect_screen_holds "after a restart from ~/.config" "Type: Disk index (columns with Name.ext)"
quit_menu "exit status of the second use from ~/.config"

# XDG_CONFIG_HOME, when set, is the user's configuration folder.
start_program "HOME=$home XDG_CONFIG_HOME=$E2E_DIR/xdg $as_user"
expect_screen_holds "with XDG_CONFIG_HOME" "Type: Directory including sub-directories"
quit_menu "exit status with XDG_CONFIG_HOME"
[ -f "$E2E_DIR/xdg/torviks/TORVIKS.INI" ] || fail "no TORVIKS.INI in \$XDG_CONFIG_HOME/torviks"
echo PASS
