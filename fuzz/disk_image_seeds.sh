#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Seed images for the disk image fuzz target, made afresh by the system's tools into the
# directory given (the fuzz run's own corpus, never shipped): a small FAT12 disk with long
# names, directories and a label, bare and behind an MBR partition table, and a small ISO 9660
# CD; and damaged copies of a small tree, on FAT12 and ISO 9660, with a directory inside itself
# (through its parent, through the root) and with two entries of one directory; and the FAT12
# disk compressed and a CD with Joliet names; and an ext4 disk with a directory's extent tree
# damaged. (A split raw image needs its segments' names, which the fuzz target's one file has
# not.)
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

# A little-endian number of COUNT bytes at byte OFFSET of FILE.
num() {
  local v=0 i
  for ((i = $3 - 1; i >= 0; i--)); do
    v=$((v * 256 + $(od -An -tu1 -j$(($2 + i)) -N1 "$1")))
  done
  echo "$v"
}
# Writes NUMBER as COUNT bytes at byte OFFSET of FILE, little-endian (big-endian with "be").
put() {
  local i shift
  for ((i = 0; i < $4; i++)); do
    shift=$((8 * i))
    [ "${5:-le}" = be ] && shift=$((8 * ($4 - 1 - i)))
    printf "\\$(printf %03o $((($3 >> shift) & 255)))"
  done | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
# The byte offset of the first occurrence of TEXT in FILE.
find_text() { LC_ALL=C grep -obUa -m1 "$2" "$1" | head -n1 | cut -d: -f1; }

mkdir -p "$work/small/DIR1/DIR2" "$work/small/DIR3"
echo two >"$work/small/DIR1/DIR2/FILE2.TXT"
echo three >"$work/small/DIR3/FILE3.TXT"
small="$work/small.img"
mkfs.fat -C "$small" 64 >/dev/null
mcopy -s -i "$small" "$work/small/DIR1" "$work/small/DIR3" ::/
# The first cluster of a FAT entry, by its stored name, and the same entry pointing elsewhere.
cluster() { num "$1" $(($(find_text "$1" "$2") + 26)) 2; }
point() { put "$1" $(($(find_text "$1" "$2") + 26)) "$3" 2; }
for seed in cycle root shared; do
  cp "$small" "$out/seed_fat12_$seed.img"
done
point "$out/seed_fat12_cycle.img" "DIR2       " "$(cluster "$small" "DIR1       ")"
point "$out/seed_fat12_root.img" "DIR2       " 0
point "$out/seed_fat12_shared.img" "DIR3       " "$(cluster "$small" "DIR2       ")"

cd_small="$work/small.iso"
genisoimage -quiet -no-pad -o "$cd_small" "$work/small"
# The directory record of a directory NAME: its name follows the record's 33 fixed bytes, its
# length (in the byte before) and the directory flag (8 bytes before); the path tables, which
# hold the names too, have neither.
record() {
  local at
  for at in $(LC_ALL=C grep -obUa "$2" "$1" | cut -d: -f1); do
    if [ "$(num "$1" $((at - 1)) 1)" -eq ${#2} ] && (($(num "$1" $((at - 8)) 1) & 2)); then
      echo $((at - 33))
      return
    fi
  done
}
extent() { num "$1" $(($(record "$1" "$2") + 2)) 4; }
point_extent() {
  local at
  at=$(record "$1" "$2")
  put "$1" $((at + 2)) "$3" 4
  put "$1" $((at + 6)) "$3" 4 be
}
root_extent=$(num "$cd_small" $((16 * 2048 + 156 + 2)) 4)
cp "$cd_small" "$out/seed_cd_root.iso"
point_extent "$out/seed_cd_root.iso" DIR2 "$root_extent"
cp "$cd_small" "$out/seed_cd_sibling.iso"
point_extent "$out/seed_cd_sibling.iso" DIR1 "$(extent "$cd_small" DIR3)"

# The file systems read through The Sleuth Kit, and the FAT12 seed inside each container. A tool
# that is not installed leaves its seed out.
have() { command -v "$1" >/dev/null 2>&1; }
if have mkfs.ext4 && have debugfs; then
  rm -f "$out/seed_ext4.img"
  mkfs.ext4 -q -L SEED -d "$work/tree" "$out/seed_ext4.img" 256K >/dev/null 2>&1
  debugfs -w -R "rmdir lost+found" "$out/seed_ext4.img" >/dev/null 2>&1
  # SUB's extent tree one level deep, its one index naming a block beyond the disk.
  cp "$out/seed_ext4.img" "$out/seed_ext4_extent.img"
  debugfs -w -R "set_inode_field /SUB block[1] 0x10004" "$out/seed_ext4_extent.img" >/dev/null 2>&1
  debugfs -w -R "set_inode_field /SUB block[4] 0xfffffff0" "$out/seed_ext4_extent.img" \
    >/dev/null 2>&1
fi
if have mkntfs && have ntfscp; then
  rm -f "$out/seed_ntfs.img"
  truncate -s 2M "$out/seed_ntfs.img"
  mkntfs -q -F -f -L SEED "$out/seed_ntfs.img" >/dev/null 2>&1
  ntfscp -q "$out/seed_ntfs.img" "$work/tree/readme.txt" readme.txt >/dev/null 2>&1
fi
if have mkfs.exfat; then
  rm -f "$out/seed_exfat.img"
  truncate -s 1M "$out/seed_exfat.img"
  mkfs.exfat -b 4096 -L SEED "$out/seed_exfat.img" >/dev/null
fi
if have qemu-img; then
  qemu-img convert -f raw -O vpc "$img" "$out/seed_fat12.vhd"
  qemu-img convert -f raw -O vmdk "$img" "$out/seed_fat12.vmdk"
fi
# The FAT12 seed compressed by each compressor the program decompresses (a tool that is not
# installed leaves its seed out), and the small CD with a Joliet tree beside its primary one.
for tool in gzip xz bzip2 zstd; do
  if have "$tool"; then "$tool" -c "$img" >"$out/seed_fat12.img.$tool"; fi
done
if have zip; then
  rm -f "$out/seed_fat12.zip"
  zip -q -j "$out/seed_fat12.zip" "$img"
fi
mkdir -p "$work/joliet/A Long Directory Name"
echo j >"$work/joliet/A Long Directory Name/a file with a long name.text"
echo k >"$work/joliet/another long file name.txt"
genisoimage -quiet -no-pad -J -o "$out/seed_cd_joliet.iso" "$work/joliet"
