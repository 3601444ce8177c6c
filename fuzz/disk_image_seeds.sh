#!/usr/bin/env bash
# Seed images for the disk image fuzz target, made afresh by the system's tools into the
# directory given (the fuzz run's own corpus, never shipped): a small FAT12 disk with long
# names, directories and a label, bare and behind an MBR partition table, and a small ISO 9660
# CD.
set -euo pipefail
out="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1 TZ=UTC
# mkfs.fat lives in /usr/sbin, which an ordinary user's PATH leaves out.
export PATH="$PATH:/usr/sbin:/sbin"
mkdir -p "$work/tree/SUB/DEEP"
echo hello >"$work/tree/readme.txt"
echo x >"$work/tree/a longer name.text"
echo y >"$work/tree/SUB/DEEP/f"
touch -d '1999-12-31 23:59:58' "$work/tree/readme.txt"
fill() {
  mcopy -s -m -i "$1" "$work/tree/"* ::/
  mattrib -i "$1" +h +r ::/readme.txt
}
img="$out/seed_fat12.img"
rm -f "$img"
mkfs.fat -C -n SEED "$img" 64 >/dev/null
fill "$img"
# The same disk as the one partition (type 01h, from sector 1) of an MBR partition table.
part="$out/seed_mbr.img"
rm -f "$part"
truncate -s $((65 * 1024)) "$part"
mkfs.fat --offset=1 -n SEED "$part" 64 >/dev/null 2>&1
fill "$part@@512"
printf '\x00\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x80\x00\x00\x00' |
  dd of="$part" bs=1 seek=446 conv=notrunc status=none
printf '\x55\xaa' | dd of="$part" bs=1 seek=510 conv=notrunc status=none
genisoimage -quiet -no-pad -V SEEDCD -iso-level 2 -o "$out/seed_cd.iso" "$work/tree"
