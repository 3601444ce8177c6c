#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A pdf| command that never reads, handed a document larger than a pipe holds: Ctrl-C, SIGTERM,
# SIGHUP or a closed terminal while the program waits to write it, or while the catalogue is
# still being made, still ends the program, with its status and within three seconds, and the
# command with it. A pdf| command that has gone
# before the document is written is the printer's "Runtime error 160", not a silent SIGPIPE.
source "$(dirname "$0")/e2e_lib.sh"

gone() { ! kill -0 "$1" 2>/dev/null; }
# Fails with `message`, first ending the program and the command the case left running.
fail_ending() {
  kill -KILL "$pid" "$command" 2>/dev/null || true
  fail "$what: $1"
}
# True once the pipe open as descriptor 3 holds bytes (looked at, never read).
pipe_holds_bytes() { read -r -t 0 -u 3; }

# A tree whose catalogue on the HP printer makes a PDF of over a thousand pages: 64,000 files
# whose names, made of random digits, the PDF's compression cannot shrink much.
for d in $(seq -f "d%03g" 1 160); do
  mkdir -p "$E2E_WORK/tree/$d"
  (cd "$E2E_WORK/tree/$d" && od -An -vtx1 -N 2200 /dev/urandom | tr -d ' \n' | fold -w 11 |
    sed 's/^\(........\)/\1./' | xargs touch)
done
mkdir -p "$E2E_PROG/out"

# Layout A, the HP printer, port LPT1 from the stored settings; Process disk starts the run.
start_run() {
  printf 'LPT1 = %s\n' "$1" >"$E2E_PROG/DOSMAP.INI"
  printf 'A\r\nC\r\nLPT1\r\n' >"$E2E_PROG/TORVIKS.INI"
  start_program
  choose "A"
  wait_for "Working..."
}

# The document is larger than a pipe holds, so a command that never reads keeps it waiting.
start_run "pdf:out/size.pdf"
E2E_WAIT=60 wait_for "TORVIKS V2.0" "Working..."
quit_menu
size="$(stat -c %s "$E2E_PROG/out/size.pdf")"
[ "$size" -gt $((1024 * 1024)) ] || fail "the PDF has only $size bytes, no more than 1 MiB"

# How each case stops the program, and the exit status it must end with (none when the
# terminal has gone with it).
stop_by_keys() { keys C-c; }
stop_by_term() { kill -TERM "$1"; }
stop_by_hup() { kill -HUP "$1"; }
stop_by_closing() { tmux -L "$E2E_SOCK" kill-server; }
# When: "writing" once the command's input holds part of the document, "walking" as soon as the
# run has begun (the pages so far are then to be written on the way out).
cases=(
  "Ctrl-C|stop_by_keys|255|writing"
  "SIGTERM|stop_by_term|143|writing"
  "SIGHUP|stop_by_hup|129|writing"
  "a closed terminal|stop_by_closing||writing"
  "Ctrl-C during the walk|stop_by_keys|255|walking"
  "SIGTERM during the walk|stop_by_term|143|walking"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what stop status when <<<"$entry"
  start_run "pdf|sleep 1000"
  pid="$(cat "$E2E_DIR/pid")"
  command="$(poll pgrep -P "$pid" -x sleep)" || fail_ending "the command did not start"
  # Nothing reaches the command before the document: once its input holds some, the program
  # is writing the document, and it waits on the command once the pipe is full.
  exec 3<"/proc/$command/fd/0"
  if [ "$when" = writing ]; then
    E2E_WAIT=60 poll pipe_holds_bytes || fail_ending "the document was never written"
  fi
  "$stop" "$pid"
  exec 3<&-
  E2E_WAIT=3 poll gone "$pid" || fail_ending "the program still ran 3 s later"
  gone "$command" || fail_ending "the command was left running"
  if [ -n "$status" ]; then
    poll test -f "$E2E_DIR/status" || fail "$what: the pane never saw the program end"
    expect_eq "$(cat "$E2E_DIR/status")" "$status" "exit status after $what"
    expect_terminal_given_back
  fi
done

# A command that has gone before it was handed the document.
start_run "pdf|true"
E2E_WAIT=60 poll test -f "$E2E_DIR/status" || fail "the run on pdf|true did not end"
expect_eq "$(cat "$E2E_DIR/status")" 160 "exit status after pdf|true"
wait_for "Runtime error 160 at OutChannel.Close." "TORVIKS V2.0"
expect_terminal_given_back
echo PASS
