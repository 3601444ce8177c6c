#!/usr/bin/env bash
# Before the screen is taken over: no terminal, or a bad DOSMAP.INI, ends with one clear line
# and a non-zero status.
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
echo PASS
