#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A box of floppy images in one drive: every time the request for a disk is acknowledged the
# next image is in the drive, each catalogue names its own disk, and after the last image the
# drive is empty. The user goes F, Enter, Enter, A for each disk.
source "$(dirname "$0")/e2e_lib.sh"

export MTOOLS_SKIP_CHECK=1
mkdir -p "$E2E_PROG/box" "$E2E_PROG/out"
for n in 1 2 3; do
  mkfs.fat -C -n "BOX$n" "$E2E_PROG/box/disk$n.img" 720 >/dev/null
  printf 'disk %s' "$n" >"$E2E_DIR/file$n.txt"
  mcopy -i "$E2E_PROG/box/disk$n.img" "$E2E_DIR/file$n.txt" ::/
done
printf 'A: = box/disk*.img\nD: = out\n' >"$E2E_PROG/DOSMAP.INI"

# The start path prompt, through the request for a disk: the path typed the first time, the
# one shown (A:) taken with Enter after that.
insert_next_disk() {
  choose "F"
  wait_for "Path? "
  if [ "${1:-}" = first ]; then
    keys C-q
    type_text "A:"
  fi
  keys Enter
  wait_for "Please insert the disk to process, press <ENTER> to continue"
  keys Enter
}

start_program
choose_text_file 'D:\BOX.TXT'
for n in 1 2 3; do
  if [ "$n" = 1 ]; then insert_next_disk first; else insert_next_disk; fi
  wait_for 'F) Path Name: A:' "Path? "
  choose "A"
  wait_file_has "$E2E_PROG/out/BOX.TXT" "BOX$n -- "
  wait_file_has "$E2E_PROG/out/BOX.TXT" "FILE$n    TXT        6"
  wait_for "TORVIKS V2.0" "Working..."
done
insert_next_disk
wait_for "A: is an invalid path!"
keys Enter
wait_for "Path? " "A: is an invalid path!"
keys Escape
wait_for 'F) Path Name: A:' "Path? "
quit_menu

labels="$(grep -ao 'BOX[0-9] -- ' "$E2E_PROG/out/BOX.TXT" | tr -d '\n')"
expect_eq "$labels" "BOX1 -- BOX2 -- BOX3 -- " "the labels of the catalogues"
for n in 1 2 3; do
  expect_eq "$(grep -ac "FILE$n    TXT" "$E2E_PROG/out/BOX.TXT")" 1 "the lines of FILE$n.TXT"
done
echo PASS
