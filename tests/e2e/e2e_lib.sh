# Shared steps of the end-to-end tests: the program runs in its own tmux server, 80 x 25, from
# a private copy of its folder, so tests can run side by side and leave nothing behind.
# Usage: source this file from a test script whose first argument is the built executable.
set -euo pipefail

E2E_EXE="$(readlink -f "$1")"
E2E_DIR="$(mktemp -d "${TMPDIR:-/tmp}/torviks-e2e-XXXXXX")"
# Every start gets a tmux server of its own: a server just killed may still hold its socket
# for a moment, and a new session on it would race with its end.
E2E_SOCK_BASE="torviks-$(basename "$0" .sh)-$$"
E2E_STARTS=0
E2E_SOCK="$E2E_SOCK_BASE-0"
# The servers' sockets live in the test's folder too, so nothing is left in the system's one.
export TMUX_TMPDIR="$E2E_DIR"
E2E_PROG="$E2E_DIR/prog"   # the program's folder: drive Z:, TORVIKS.INI, DOSMAP.INI
E2E_WORK="$E2E_DIR/work"   # the folder the program is started in: drive C:
mkdir -p "$E2E_PROG" "$E2E_WORK"
cp "$E2E_EXE" "$E2E_PROG/torviks"

e2e_cleanup() {
  for i in $(seq 0 "$E2E_STARTS"); do tmux -L "$E2E_SOCK_BASE-$i" kill-server 2>/dev/null || true; done
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

screen() { tmux -L "$E2E_SOCK" capture-pane -p -t 0; }

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  screen >&2 2>/dev/null || true
  exit 1
}

# Starts the program; a previous session of this test is ended first, and a new server started. The pane runs bash (a
# plain sh would end with the program on Ctrl-C), keeps the program's process id in
# $E2E_DIR/pid and the terminal's settings from before it started and after it ended in
# stty.before and stty.after, and stays open after the program ends, so what it leaves on the
# terminal can be read. Arguments are a command that runs the program (valgrind, say);
# E2E_BEFORE, when set, is a line written on the terminal before the program starts.
start_program() {
  tmux -L "$E2E_SOCK" kill-server 2>/dev/null || true
  E2E_STARTS=$((E2E_STARTS + 1))
  E2E_SOCK="$E2E_SOCK_BASE-$E2E_STARTS"
  rm -f "$E2E_DIR/status" "$E2E_DIR/pid" "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"
  cat >"$E2E_DIR/pane.sh" <<EOF
stty -a >"$E2E_DIR/stty.before"
${E2E_BEFORE:+echo "$E2E_BEFORE"}
sh -c 'echo \$\$ >"$E2E_DIR/pid"; exec env LANG=C.UTF-8 $* "$E2E_PROG/torviks"'
echo \$? >"$E2E_DIR/status.tmp"
stty -a >"$E2E_DIR/stty.after"
mv "$E2E_DIR/status.tmp" "$E2E_DIR/status"
exec sleep 600
EOF
  tmux -L "$E2E_SOCK" -f /dev/null new-session -d -x 80 -y 25 -c "$E2E_WORK" "bash '$E2E_DIR/pane.sh'"
}

# Waits until the screen holds `present` and, when given, no longer holds `absent`.
wait_for() {
  local present="$1" absent="${2:-}" shot
  for _ in $(seq 1 400); do
    shot="$(screen 2>/dev/null || true)"
    if grep -qF -- "$present" <<<"$shot"; then
      if [ -z "$absent" ] || ! grep -qF -- "$absent" <<<"$shot"; then return 0; fi
    fi
    sleep 0.025
  done
  fail "the screen never showed '$present'${absent:+ without '$absent'}"
}

# Keys by tmux name (Enter, Escape, C-c) and literal text.
keys() { tmux -L "$E2E_SOCK" send-keys -t 0 "$@"; }
type_text() { tmux -L "$E2E_SOCK" send-keys -t 0 -l -- "$1"; }

# Waits for the program to end and prints its exit status.
wait_exit() {
  for _ in $(seq 1 400); do
    if [ -f "$E2E_DIR/status" ]; then cat "$E2E_DIR/status"; return 0; fi
    sleep 0.025
  done
  fail "the program did not end"
}

# After the program has ended: the terminal's settings are as before it started and the
# alternate screen is off.
expect_terminal_given_back() {
  [ -f "$E2E_DIR/stty.after" ] || fail "the terminal settings after the end were not read"
  diff "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" >&2 || fail "the terminal settings changed"
  expect_eq "$(tmux -L "$E2E_SOCK" display -p -t 0 '#{alternate_on}')" 0 "alternate screen"
}

expect_eq() {
  [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"
}
