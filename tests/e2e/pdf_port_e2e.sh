#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# PDF ports on a real terminal: catalogues to "pdf:" that never replace an earlier PDF, a disk
# tag piped to a command through "pdf|" on A4, a run stopped by Ctrl-C that still gives the
# pages it printed, and the torviks-pdf converter with its errors, exit statuses and version.
source "$(dirname "$0")/e2e_lib.sh"

converter="$(dirname "$E2E_EXE")/torviks-pdf"
pages() { pdfinfo "$1" 2>/dev/null | sed -n 's/^Pages: *//p'; }
page_size() { pdfinfo "$1" 2>/dev/null | sed -n 's/^Page size: *//p'; }

mkdir -p "$E2E_PROG/out" "$E2E_WORK/sub"
printf 'hello' >"$E2E_WORK/a.txt"
printf 'LPT1 = pdf:out/cat.pdf\nLPT2 = pdf|tee %s/out/piped.pdf  paper=a4\n' "$E2E_PROG" \
  >"$E2E_PROG/DOSMAP.INI"

start_program
choose_printer_port "A" "LPT1"
# The menu drops keys typed ahead, so the second run is chosen only once the first one's PDF
# is there (it is written when the run closes the port).
for pdf in cat.pdf cat-2.pdf; do
  choose "A"
  poll test -s "$E2E_PROG/out/$pdf" || fail "no $pdf"
  wait_for "TORVIKS V2.0" "Working..."
done
for pdf in cat.pdf cat-2.pdf; do
  expect_eq "$(pages "$E2E_PROG/out/$pdf")" 1 "pages of $pdf"
  text="$(pdftotext -layout "$E2E_PROG/out/$pdf" -)"
  grep -q "This listing: *1 *files" <<<"$text" || fail "$pdf lacks the summary: $text"
  grep -q "A *TXT *5 " <<<"$text" || fail "$pdf lacks the entry of a.txt: $text"
done

# A disk tag on the HP printer, piped to a command.
set_option "C" "Output destination" "C" "HP printer"
set_option "D" "Select the output port" "B" "Port: LPT2"
set_option "B" "Select the type of directory" "F" 'Type: Disk tag'
choose "A"
wait_for "First comment: "
type_text "Office copy"
keys Enter
wait_for "Second comment: "
type_text "Shelf 3"
keys Enter
wait_for "TORVIKS V2.0" "Working..."
quit_menu
piped="$E2E_PROG/out/piped.pdf"
poll test -s "$piped" || fail "the command was given no PDF"
expect_eq "$(page_size "$piped")" "595.276 x 841.89 pts (A4)" "page size of the piped tag"
text="$(pdftotext -layout "$piped" -)"
grep -q "Office copy" <<<"$text" && grep -q "Shelf 3" <<<"$text" && grep -q "K free" <<<"$text" ||
  fail "the piped tag lacks its lines: $text"

# Ctrl-C in the middle of a long catalogue: the program is held (SIGSTOP) as soon as the run
# shows "Working...", the break is typed, and the pages printed until then are written. How far
# the run has got by then depends on the machine: a run held before its header or after its
# summary shows nothing of a stop in the middle, so the attempt is made again.
for d in $(seq -f "d%03g" 1 200); do
  mkdir -p "$E2E_WORK/big/$d"
  (cd "$E2E_WORK/big/$d" && touch $(seq -f "file%04g.dat" 1 400))
done
stopped=""
for attempt in 3 4 5 6 7; do
  rm -f "$E2E_PROG/TORVIKS.INI"
  start_program
  choose_printer_port "A" "LPT1"
  choose "A"
  pid="$(cat "$E2E_DIR/pid")"
  E2E_WAIT=20 poll screen_shows "Working..." || fail "the run never began"
  kill -STOP "$pid"
  keys C-c
  kill -CONT "$pid"
  expect_break_end "during a PDF catalogue"
  pdf="$E2E_PROG/out/cat-$attempt.pdf"
  poll test -s "$pdf" || fail "the stopped run left no PDF"
  text="$(pdftotext -layout "$pdf" -)"
  if grep -q "No label -- " <<<"$text" && ! grep -q "This listing:" <<<"$text"; then
    stopped="$pdf"
    break
  fi
done
[ -n "$stopped" ] || fail "no attempt was stopped between the header and the summary"
[ "$(pages "$stopped")" -ge 1 ] || fail "the stopped run's PDF has no page"

# The converter: the bytes of an Epson FX printer to a PDF, and its errors.
printf '\033E\022\033MBold heading\033F\r\n\017condensed\022\r\n\014Page two\r\n' >"$E2E_DIR/fx.bin"
"$converter" --printer fx "$E2E_DIR/fx.bin" "$E2E_DIR/fx.pdf" || fail "the converter failed"
expect_eq "$(pages "$E2E_DIR/fx.pdf")" 2 "pages of the converted file"
expect_eq "$(pdftotext -layout "$E2E_DIR/fx.pdf" - | tr -d '\f' | sed 's/ *$//' | grep .)" \
  "$(printf 'Bold heading\ncondensed\nPage two')" "converted text"
"$converter" --printer=hp --paper a4 - - <"$E2E_DIR/fx.bin" >"$E2E_DIR/hp.pdf" ||
  fail "the converter failed on standard input and output"
expect_eq "$(page_size "$E2E_DIR/hp.pdf")" "595.276 x 841.89 pts (A4)" "page size of --paper a4"
for help in --help -h; do
  "$converter" "$help" | grep -q "^Usage: torviks-pdf --printer fx|lq|hp" || fail "no usage on $help"
done
expect_eq "$("$converter" --version)" "$("$E2E_EXE" --version | sed 's/^torviks /torviks-pdf /')" \
  "the converter's --version"
status() {
  set +e
  "$converter" "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err"
  echo $?
  set -e
}
expect_eq "$(status --printer fx)" 2 "status without files"
expect_eq "$(status --printer dot "$E2E_DIR/fx.bin" "$E2E_DIR/x.pdf")" 2 "status for a bad printer"
grep -q "^torviks-pdf: --printer must be fx, lq or hp" "$E2E_DIR/err" || fail "no message: $(cat "$E2E_DIR/err")"
expect_eq "$(status "$E2E_DIR/fx.bin" "$E2E_DIR/x.pdf")" 2 "status without --printer"
expect_eq "$(status --printer lq "$E2E_DIR/none.bin" "$E2E_DIR/x.pdf")" 1 "status for a missing input"
grep -q "none.bin: No such file or directory" "$E2E_DIR/err" || fail "no message: $(cat "$E2E_DIR/err")"
expect_eq "$(status --printer lq "$E2E_DIR/fx.bin" "$E2E_DIR/no/x.pdf")" 1 "status for a bad output"
[ ! -e "$E2E_DIR/x.pdf" ] || fail "a failed conversion left a file"
# An OUT that is no regular file is refused in one line and left as it is.
mkfifo "$E2E_DIR/fifo.pdf"
expect_eq "$(status --printer fx "$E2E_DIR/fx.bin" "$E2E_DIR/fifo.pdf")" 1 "status for a pipe as OUT"
expect_eq "$(cat "$E2E_DIR/err")" "torviks-pdf: $E2E_DIR/fifo.pdf: not a regular file, left as it is" \
  "the message for a pipe as OUT"
[ -p "$E2E_DIR/fifo.pdf" ] || fail "the pipe given as OUT was replaced"
echo PASS
