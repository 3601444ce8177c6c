#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A catalogue written to a text file on a drive mapped in DOSMAP.INI, compared byte for byte
# (the run's date and time and the free space of the disk are the only varying parts).
source "$(dirname "$0")/e2e_lib.sh"

mkdir -p "$E2E_PROG/out" "$E2E_WORK/sub"
printf 'D: = out\n' >"$E2E_PROG/DOSMAP.INI"
printf 'hello' >"$E2E_WORK/a.txt"
head -c 300 /dev/zero >"$E2E_WORK/README"
head -c 12 /dev/zero >"$E2E_WORK/sub/b.dat"
chmod 444 "$E2E_WORK/a.txt"
touch -d "1991-04-09 05:00:00" "$E2E_WORK/a.txt"
touch -d "1999-12-31 12:05:00" "$E2E_WORK/README"
touch -d "2000-02-29 23:59:30" "$E2E_WORK/sub/b.dat"

start_program
choose_text_file 'D:\CAT.TXT'
set_option "G" "Select a Sort Option" "B" "Sort Option: Name & Extension"
choose "A"
wait_file_run "$E2E_PROG/out/CAT.TXT" "Entire disk:"
quit_menu

day='(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)'
got="$(sed -E \
  -e "2s/^No label -- $day [0-9]{2}, [0-9]{4}  [0-9]{2}:[0-9]{2}[AP]m\r\$/HEADER\r/" \
  -e '12s/^Entire disk: *[0-9]+K free *[0-9]+K used *[0-9]+K total\r$/DISK\r/' \
  "$E2E_PROG/out/CAT.TXT" | od -c)"
want="$(printf '%s\r\n' "" "HEADER" "" "C:" \
  "A        TXT        5	04-09-1991    5:00Am  A..R" \
  "README            300	12-31-1999    0:05Pm  A..." \
  "" 'C:\SUB' \
  "B        DAT       12	02-29-2000   11:59Pm  A..." \
  "" "This listing:     3  files       0K bytes" "DISK" "" | od -c)"
[ "$got" = "$want" ] || fail "CAT.TXT differs:
$(diff <(echo "$want") <(echo "$got"))"
echo PASS
