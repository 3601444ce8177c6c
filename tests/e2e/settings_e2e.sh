#!/usr/bin/env bash
# Options changed in the menu are kept in TORVIKS.INI beside the program for the next start.
source "$(dirname "$0")/e2e_lib.sh"

start_program
wait_for "TORVIKS V2.0"
type_text "B"; keys Enter
wait_for "Select the type of directory"
type_text "C"; keys Enter
wait_for "Type: Disk index (columns with Name.ext)" "Select the type of directory"

# A printer while the port is CON leads straight into the port list.
type_text "C"; keys Enter
wait_for "Output destination"
type_text "A"; keys Enter
wait_for "Select the output port"
type_text "B"; keys Enter
wait_for "Port: LPT2" "Select the output port"
keys Escape
expect_eq "$(wait_exit)" 0 "exit status"
expect_eq "$(od -An -c "$E2E_PROG/TORVIKS.INI" | tr -s ' \n' ' ')" \
  " C \\r \\n A \\r \\n L P T 2 \\r \\n " "TORVIKS.INI"

start_program
wait_for "TORVIKS V2.0"
shot="$(screen)"
for item in "Type: Disk index (columns with Name.ext)" "Destination: Epson FX printer" \
  "Port: LPT2" "Sort Option: None"; do
  grep -qF -- "$item" <<<"$shot" || fail "after a restart the menu lacks '$item'"
done
keys Escape
expect_eq "$(wait_exit)" 0 "exit status of the second use"
echo PASS
