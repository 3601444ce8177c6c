#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Before the screen is taken over: no terminal, or a bad DOSMAP.INI, ends with one clear line
# and a non-zero status; -h or --help and --version answer without a terminal, any other
# argument is refused with the usage.
source "$(dirname "$0")/e2e_lib.sh"

# Runs the program with no terminal: `out` is what it wrote on stderr, `status` its exit status.
run_without_terminal() {
  status=0
  out="$(cd "$E2E_WORK" && "$E2E_PROG/torviks" </dev/null 2>&1 >/dev/null)" || status=$?
}

run_without_terminal
[ "$status" -ne 0 ] || fail "no terminal: exit status 0"
[ "$(wc -l <<<"$out")" -eq 1 ] || fail "no terminal: expected one line, got: $out"
grep -qi "terminal" <<<"$out" || fail "no terminal: the line does not say so: $out"

printf 'C: = .\nthis is not a mapping\n' >"$E2E_PROG/DOSMAP.INI"
run_without_terminal
[ "$status" -ne 0 ] || fail "bad DOSMAP.INI: exit status 0"
grep -qi "line 2" <<<"$out" || fail "bad DOSMAP.INI: the message does not name line 2: $out"
[ ! -e "$E2E_PROG/TORVIKS.INI" ] || fail "bad DOSMAP.INI: the program ran"

# Without a DOSMAP.INI beside the program, the one in $XDG_CONFIG_HOME/torviks is read.
mv "$E2E_PROG/DOSMAP.INI" "$E2E_DIR/DOSMAP.bad"
mkdir -p "$E2E_DIR/xdg/torviks"
cp "$E2E_DIR/DOSMAP.bad" "$E2E_DIR/xdg/torviks/DOSMAP.INI"
export XDG_CONFIG_HOME="$E2E_DIR/xdg"
run_without_terminal
grep -qF "$E2E_DIR/xdg/torviks/DOSMAP.INI, line 2" <<<"$out" ||
  fail "the DOSMAP.INI in \$XDG_CONFIG_HOME/torviks was not read: $out"
# One beside the program comes first.
printf 'C: = .\n' >"$E2E_PROG/DOSMAP.INI"
run_without_terminal
grep -qi "terminal" <<<"$out" || fail "the DOSMAP.INI beside the program did not come first: $out"
unset XDG_CONFIG_HOME
# Runs the program with `arg` and no terminal: `out` and `err` are what it wrote, `status`.
run_with_argument() {
  status=0
  (cd "$E2E_WORK" && "$E2E_PROG/torviks" "$1" </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err") || status=$?
  out="$(cat "$E2E_DIR/out")"
  err="$(cat "$E2E_DIR/err")"
}

run_with_argument --help
expect_eq "$status" 0 "exit status of --help"
expect_eq "$err" "" "--help on stderr"
grep -q "^Usage: torviks" <<<"$out" || fail "--help lacks the usage: $out"
grep -q "TORVIKS.INI" <<<"$out" || fail "--help does not say where the settings are: $out"
help="$out"
run_with_argument -h
expect_eq "$status" 0 "exit status of -h"
expect_eq "$err" "" "-h on stderr"
expect_eq "$out" "$help" "-h"

run_with_argument --version
expect_eq "$status" 0 "exit status of --version"
expect_eq "$err" "" "--version on stderr"
grep -qE '^torviks 2\.0\.[0-9]+$' <<<"$out" || fail "--version said: $out"

run_with_argument --bogus
expect_eq "$status" 2 "exit status of --bogus"
expect_eq "$out" "" "--bogus on stdout"
grep -q '"--bogus"' <<<"$err" || fail "--bogus: the error does not name it: $err"
grep -q "^Usage: torviks" <<<"$err" || fail "--bogus: no usage on stderr: $err"
[ ! -e "$E2E_PROG/TORVIKS.INI" ] || fail "--bogus: the program ran"
echo PASS
