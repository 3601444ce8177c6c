#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the build and the tests need, where it is missing (Debian 12); packages named
# as arguments are installed as well.
set -euo pipefail
need=()
# cairo, fontconfig and the fonts draw the PDF pages; poppler-utils reads them back in the tests.
# e2fsprogs, exfatprogs, ntfs-3g, qemu-utils and ewf-tools make the ext, exFAT, NTFS, VHD, VMDK
# and E01 fixtures, and sleuthkit's fls lists their trees. libarchive decompresses images; gzip,
# xz-utils, bzip2, zstd and zip make the compressed fixtures. libdsk4-dev and libcdio-dev build
# the sector helper (torviks-sectors); libudf-dev too; libdsk-utils' dsktrans makes its floppy
# container fixtures.
for pkg in cmake g++ pkg-config libncurses-dev libgtest-dev libbenchmark-dev tmux valgrind \
  man-db dpkg-dev file lintian libcairo2-dev libfontconfig-dev fonts-urw-base35 fonts-pc \
  poppler-utils libtsk-dev mtools dosfstools genisoimage libsqlite3-dev exfatprogs ntfs-3g \
  qemu-utils ewf-tools e2fsprogs libarchive-dev gzip xz-utils bzip2 zstd zip libdsk4-dev \
  libdsk-utils libcdio-dev libudf-dev sleuthkit "$@"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi
