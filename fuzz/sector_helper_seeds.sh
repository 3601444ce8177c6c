#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Seed files for the sector helper's fuzz target, made afresh into the directory given (the
# fuzz run's own corpus, never shipped): a small FAT floppy as each floppy container dsktrans
# writes, an NRG image of a small CD, and a cue sheet.
set -euo pipefail
out="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1 TZ=UTC PATH="$PATH:/usr/sbin:/sbin"
mkdir -p "$work/tree/SUB"
echo hello >"$work/tree/readme.txt"
echo x >"$work/tree/SUB/f"
# A 360 KB floppy: small seeds, the same containers.
mkfs.fat -C -n SEED "$work/floppy.img" 360 >/dev/null
mcopy -s -m -i "$work/floppy.img" "$work/tree/"* ::/
if command -v dsktrans >/dev/null; then
  for type in imd tele copyqm edsk dsk ldbs qrst cfi jv3; do
    dsktrans -itype raw -otype "$type" "$work/floppy.img" "$out/seed_floppy.$type" >/dev/null 2>&1 ||
      rm -f "$out/seed_floppy.$type"
  done
fi
# An NRG image: a CD's 2048-byte sectors as Mode 2 Form 1 sectors of 2336 bytes after a pregap
# of 150, a one-track table (ETNF) and the Nero 5.0 footer.
genisoimage -quiet -V SEEDCD -o "$work/cd.iso" "$work/tree"
# perl-base is part of every Debian system.
perl -e '
  open(my $in, "<:raw", $ARGV[0]) or die; local $/; my $iso = <$in>;
  my $track = "";
  for (my $i = 0; $i < length $iso; $i += 2048) {
    $track .= "\0\0\x08\0\0\0\x08\0" . substr($iso, $i, 2048) . ("\0" x 280);
  }
  my $start = 150 * 2336;
  my $table = pack("N5", $start, length $track, 3, 150, 0);
  my $chunks = "ETNF" . pack("N", length $table) . $table . "END!" . pack("N", 0);
  open(my $out, ">:raw", $ARGV[1]) or die;
  print $out ("\0" x $start) . $track . $chunks . "NERO" . pack("N", $start + length $track);
' "$work/cd.iso" "$out/seed_cd.nrg"
printf 'FILE "cd.bin" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n' >"$out/seed.cue"
