#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A box of floppy images tagged through a sheet port: a tag for each disk of the series drive,
# all of them in one document of label sheets that holds every tag made so far after each run;
# a second port sends its sheet to a command once, when the program ends.
source "$(dirname "$0")/e2e_lib.sh"

export MTOOLS_SKIP_CHECK=1
mkdir -p "$E2E_PROG/box" "$E2E_PROG/out"
for n in 1 2 3 4; do
  mkfs.fat -C -n "BOX$n" "$E2E_PROG/box/disk$n.img" 720 >/dev/null
done
printf 'A: = box/disk*.img\nLPT1 = pdf:out/box.pdf sheet\nLPT2 = pdf|tee -a %s/out/sent.pdf sheet\n' \
  "$E2E_PROG" >"$E2E_PROG/DOSMAP.INI"
sheet_has() { pdftotext "$1" - 2>/dev/null | grep -q "$2"; }

# The start path prompt through the request for a disk, then the tag's two comments.
tag_next_disk() {
  choose "F"
  wait_for "Path? "
  if [ "$1" = 1 ]; then
    keys C-q
    type_text "A:"
  fi
  keys Enter
  wait_for "Please insert the disk to process, press <ENTER> to continue"
  keys Enter
  wait_for 'F) Path Name: A:' "Path? "
  choose "A"
  wait_for "First comment: "
  type_text "Photos $1"
  keys Enter
  wait_for "Second comment: "
  type_text "Shelf 3"
  keys Enter
  wait_for "TORVIKS V2.0" "Working..."
}

start_program
choose_printer_port "A" "LPT1"
set_option "B" "Select the type of directory" "F" 'Type: Disk tag'
for n in 1 2 3; do
  tag_next_disk "$n"
  poll sheet_has "$E2E_PROG/out/box.pdf" "BOX$n" || fail "the sheet lacks the tag of BOX$n"
done
set_option "D" "Select the output port" "B" "Port: LPT2"
tag_next_disk 4
[ ! -e "$E2E_PROG/out/sent.pdf" ] || fail "the command's sheet was sent before the end"
quit_menu

box="$E2E_PROG/out/box.pdf"
expect_eq "$(pdfinfo "$box" | sed -n 's/^Pages: *//p')" 1 "pages of the sheet"
text="$(pdftotext -layout "$box" -)"
for n in 1 2 3; do
  grep -q "BOX$n" <<<"$text" && grep -q "Photos $n" <<<"$text" || fail "the sheet lacks BOX$n: $text"
done
expect_eq "$(grep -o 'K used' <<<"$text" | wc -l)" 3 "tags on the sheet"
sent="$E2E_PROG/out/sent.pdf"
poll test -s "$sent" || fail "the command was sent no sheet"
expect_eq "$(grep -ac '%PDF-' "$sent")" 1 "documents sent to the command"
pdftotext "$sent" - | grep -q "Photos 4" || fail "the command's sheet lacks its tag"
echo PASS
