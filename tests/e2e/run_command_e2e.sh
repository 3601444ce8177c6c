#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "torviks run" from a shell: the progress line on a terminal's standard error and nowhere
# else, the usage and the help, TORVIKS.INI left alone, and SIGTERM, SIGHUP or Ctrl-C in the
# middle of a run of 200,000 entries: status 143, 129 or 130, the output whole up to the stop,
# no printer command left.
source "$(dirname "$0")/e2e_lib.sh"

run_torviks() { (cd "$E2E_WORK" && exec "$E2E_PROG/torviks" "$@"); }
# The heading line holds the time of the run and the summary the disk's free space, which two
# runs need not share.
without_heading() { sed -e 's/ -- .*[AP]m\r$/ -- TIME/' -e 's/^Entire disk:.*/Entire disk: SPACE/'; }

# 200 folders of 1,000 files each.
for i in $(seq 0 199); do
  mkdir -p "$E2E_WORK/big/d$i"
  (cd "$E2E_WORK/big/d$i" && touch $(seq -f 'f%g.txt' 1 1000))
done
printf 'unchanged\r\n' >"$E2E_PROG/TORVIKS.INI"
cp "$E2E_PROG/TORVIKS.INI" "$E2E_DIR/ini.before"

# Usage and help.
status=0
err="$(run_torviks run --sort sideways 2>&1 >/dev/null)" || status=$?
expect_eq "$status" 2 "status of a bad value"
grep -q '^torviks: run: --sort "sideways" is none of' <<<"$err" || fail "no reason: $err"
grep -q '^Usage: torviks run \[OPTIONS\] \[SOURCE...\]' <<<"$err" || fail "no usage: $err"
for ask in "help run" "run --help" "run -h"; do
  # shellcheck disable=SC2086
  out="$(run_torviks $ask)" || fail "torviks $ask failed"
  grep -q '^Usage: torviks run' <<<"$out" || fail "torviks $ask: no usage: $out"
done
out="$(run_torviks help)" || fail "torviks help failed"
grep -q '^  run \[OPTIONS\] \[SOURCE...\]' <<<"$out" || fail "the help names no run: $out"
status=0
run_torviks help sideways >/dev/null 2>&1 || status=$?
expect_eq "$status" 2 "status of help for no subcommand"

# Standard error a file: nothing there; a whole run gives status 0.
run_torviks run --quiet --destination screen big >"$E2E_DIR/whole.txt" 2>"$E2E_DIR/err.txt" ||
  fail "the whole run failed"
run_torviks run --destination file --port 'C:\CAT.TXT' big 2>"$E2E_DIR/err.txt" ||
  fail "the run to a file failed"
[ ! -s "$E2E_DIR/err.txt" ] || fail "standard error a file got: $(cat -A "$E2E_DIR/err.txt")"
cmp -s <(without_heading <"$E2E_WORK/CAT.TXT") <(without_heading <"$E2E_DIR/whole.txt") ||
  fail "standard output does not hold the text file's lines"

# Standard error a terminal: the line appears and is kept up to date.
script -qfec "cd '$E2E_WORK' && '$E2E_PROG/torviks' run --destination file --port 'C:\\PTY.TXT' big" /dev/null \
  </dev/null >"$E2E_DIR/pty.txt" 2>&1 || fail "the run in a terminal failed"
states="$(tr '\r' '\n' <"$E2E_DIR/pty.txt" | grep -ao 'disk 1/1  dirs [0-9]*  entries [0-9]*' | sort -u)"
[ "$(wc -l <<<"$states")" -ge 2 ] || fail "the line was not updated: $(cat -A "$E2E_DIR/pty.txt")"
grep -q 'dirs 201  entries 200000$' <<<"$states" || fail "the last state is missing: $states"
# torviks add draws the same line, its entries the directories' too, then says what it recorded.
script -qfec "cd '$E2E_WORK' && '$E2E_PROG/torviks' add big" /dev/null </dev/null >"$E2E_DIR/add.txt" 2>&1 ||
  fail "add in a terminal failed"
states="$(tr '\r' '\n' <"$E2E_DIR/add.txt" | grep -ao 'disk 1/1  dirs [0-9]*  entries [0-9]*' | sort -u)"
grep -q 'dirs 201  entries 200200$' <<<"$states" || fail "add's last state is missing: $(cat -A "$E2E_DIR/add.txt")"
grep -q '^C: No label: generation [0-9]*, 200200 entries recorded' <(tr '\r' '\n' <"$E2E_DIR/add.txt") ||
  fail "add's result is not on a line of its own: $(cat -A "$E2E_DIR/add.txt")"
run_torviks run --quiet --destination file --port 'C:\Q.TXT' big 2>&1 | cat >"$E2E_DIR/q.txt"
[ ! -s "$E2E_DIR/q.txt" ] || fail "--quiet still wrote: $(cat -A "$E2E_DIR/q.txt")"
cmp -s "$E2E_PROG/TORVIKS.INI" "$E2E_DIR/ini.before" || fail "a run touched TORVIKS.INI"

# SIGTERM, SIGHUP and Ctrl-C's SIGINT while the run waits for standard output, a pipe nobody
# reads yet.
mkfifo "$E2E_DIR/out.fifo"
for stop in TERM:143 HUP:129 INT:130; do
  # The subshell becomes the program, so that $! is its own process id.
  (cd "$E2E_WORK" && exec "$E2E_PROG/torviks" run --destination screen big) >"$E2E_DIR/out.fifo" 2>/dev/null &
  pid=$!
  exec 3<"$E2E_DIR/out.fifo"
  head -c 200000 <&3 >"$E2E_DIR/stopped.txt"
  kill "-${stop%:*}" "$pid"
  cat <&3 >>"$E2E_DIR/stopped.txt"
  exec 3<&-
  status=0
  wait "$pid" || status=$?
  expect_eq "$status" "${stop#*:}" "status after SIG${stop%:*}"
  size="$(stat -c %s "$E2E_DIR/stopped.txt")"
  [ "$size" -lt "$(stat -c %s "$E2E_DIR/whole.txt")" ] || fail "SIG${stop%:*} did not stop the run"
  cmp -s <(without_heading <"$E2E_DIR/stopped.txt") \
    <(without_heading <"$E2E_DIR/whole.txt" | head -c "$(without_heading <"$E2E_DIR/stopped.txt" | wc -c)") ||
    fail "after SIG${stop%:*} the output is not the run's own bytes up to the stop"
done

# SIGTERM while a printer command that never reads holds the run up: the command goes too.
(cd "$E2E_WORK" && exec "$E2E_PROG/torviks" run --destination fx --port "|sleep 300" big) 2>/dev/null &
pid=$!
poll pgrep -P "$pid" sleep >/dev/null || fail "the printer command never started"
child="$(pgrep -P "$pid" sleep)"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
expect_eq "$status" 143 "status after SIGTERM with a printer command"
poll bash -c "! kill -0 $child 2>/dev/null" || fail "the printer command $child was left running"
echo PASS
