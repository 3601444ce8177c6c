# SPDX-License-Identifier: GPL-3.0-or-later
# Shared steps of the end-to-end tests: the program runs in its own tmux server, 80 x 25, from
# a private copy of its folder, so tests can run side by side and leave nothing behind.
# Usage: source this file from a test script whose first argument is the built executable.
set -euo pipefail

E2E_EXE="$(readlink -f "$1")"
# mkfs.fat lives in /usr/sbin, which an ordinary user's PATH leaves out.
export PATH="$PATH:/usr/sbin:/sbin"
E2E_DIR="$(mktemp -d "${TMPDIR:-/tmp}/torviks-e2e-XXXXXX")"
# Every start gets a tmux server of its own: a server just killed may still hold its socket
# for a moment, and a new session on it would race with its end.
E2E_SOCK_BASE="torviks-$(basename "$0" .sh)-$$"
E2E_STARTS=0
E2E_SOCK="$E2E_SOCK_BASE-0"
# The servers' sockets live in the test's folder too, so nothing is left in the system's one.
export TMUX_TMPDIR="$E2E_DIR"
# The catalogue database the runs record their disks in stays in the test's folder as well,
# open to the unprivileged user some tests run the program as.
export XDG_DATA_HOME="$E2E_DIR/data"
mkdir -m 1777 "$XDG_DATA_HOME"
E2E_PROG="$E2E_DIR/prog"   # the program's folder: drive Z:, TORVIKS.INI, DOSMAP.INI
E2E_WORK="$E2E_DIR/work"   # the folder the program is started in: drive C:
mkdir -p "$E2E_PROG" "$E2E_WORK"
cp "$E2E_EXE" "$E2E_PROG/torviks"
# The sector helper is looked for beside the program, as it is installed with it.
helper="$(dirname "$E2E_EXE")/torviks-sectors"
[ ! -x "$helper" ] || cp "$helper" "$E2E_PROG/torviks-sectors"
# How long, in seconds, a wait goes on before the test fails. A test sets it higher where the
# program runs slowly (under valgrind) or a run is long, for the whole test or for one call.
E2E_WAIT=10

e2e_cleanup() {
  for i in $(seq 0 "$E2E_STARTS"); do tmux -L "$E2E_SOCK_BASE-$i" kill-server 2>/dev/null || true; done
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

# A tmux command (capture-pane, send-keys, display...) on the program's pane; then its options.
pane() {
  local command="$1"
  shift
  tmux -L "$E2E_SOCK" "$command" -t 0 "$@"
}

screen() { pane capture-pane -p; }

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  screen >&2 2>/dev/null || true
  exit 1
}

# Runs a command every 25 ms until it succeeds; false when E2E_WAIT seconds of tries are over.
poll() {
  for _ in $(seq 1 $((E2E_WAIT * 40))); do
    "$@" && return 0
    sleep 0.025
  done
  return 1
}

# Starts the program and waits for its main menu; a previous session of this test is ended
# first, and a new server started. The pane runs bash (a plain sh would end with the program on
# Ctrl-C), keeps the program's process id in $E2E_DIR/pid and the terminal's settings from
# before it started and after it ended in stty.before and stty.after, and stays open after the
# program ends, so what it leaves on the terminal can be read. Arguments are a command that runs
# the program (valgrind, say); E2E_BEFORE, when set, is a line written on the terminal before
# the program starts; E2E_RUN, when set, is the command that starts it in place of the copy in
# $E2E_PROG. launch_program does the same without waiting for the menu.
launch_program() {
  tmux -L "$E2E_SOCK" kill-server 2>/dev/null || true
  E2E_STARTS=$((E2E_STARTS + 1))
  E2E_SOCK="$E2E_SOCK_BASE-$E2E_STARTS"
  rm -f "$E2E_DIR/status" "$E2E_DIR/pid" "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"
  cat >"$E2E_DIR/pane.sh" <<EOF
stty -a >"$E2E_DIR/stty.before"
${E2E_BEFORE:+echo "$E2E_BEFORE"}
sh -c 'echo \$\$ >"$E2E_DIR/pid"; exec env LANG=C.UTF-8 $* ${E2E_RUN:-\"$E2E_PROG/torviks\"}'
echo \$? >"$E2E_DIR/status.tmp"
stty -a >"$E2E_DIR/stty.after"
mv "$E2E_DIR/status.tmp" "$E2E_DIR/status"
exec sleep 600
EOF
  tmux -L "$E2E_SOCK" -f /dev/null new-session -d -x 80 -y 25 -c "$E2E_WORK" "bash '$E2E_DIR/pane.sh'"
}

start_program() {
  launch_program "$@"
  wait_for "TORVIKS V2.0"
}

# True when the screen holds `present` and, when given, not `absent`.
screen_shows() {
  local shot
  shot="$(screen 2>/dev/null || true)"
  grep -qF -- "$1" <<<"$shot" || return 1
  [ -z "${2:-}" ] || ! grep -qF -- "$2" <<<"$shot"
}

# Waits until the screen holds `present` and, when given, no longer holds `absent`.
wait_for() {
  poll screen_shows "$1" "${2:-}" || fail "the screen never showed '$1'${2:+ without '$2'}"
}

# The screen as it stands holds every one of `texts`; `what` names the screen in a failure.
expect_screen_holds() {
  local what="$1" shot text
  shift
  shot="$(screen)"
  for text in "$@"; do
    grep -qF -- "$text" <<<"$shot" || fail "$what lacks '$text'"
  done
}

# True when `file` holds `text`.
file_has() { grep -qF -- "$2" "$1" 2>/dev/null; }

# Waits until `file` holds `text`.
wait_file_has() {
  poll file_has "$1" "$2" || fail "$1 never held '$2'"
}

# Keys by tmux name (Enter, Escape, C-c) and literal text.
keys() { pane send-keys "$@"; }
type_text() { pane send-keys -l -- "$1"; }

# Types `text` and Enter: a letter of the menu or of a list, or the whole answer to a field.
choose() {
  type_text "$1"
  keys Enter
}

# Chooses `item`, which opens `prompt` (a list or a field), answers it with `choice`, and waits
# until the screen shows `result` with the prompt gone.
set_option() {
  choose "$1"
  wait_for "$2"
  choose "$3"
  wait_for "$4" "$2"
}

# At the menu: destination "Text file", writing to `path`.
choose_text_file() {
  choose "C"
  wait_for "Output destination"
  set_option "E" "Path name of output file: " "$1" "Port: $1"
}

# At the menu while the port is CON: destination "Epson FX printer", which leads straight into
# the port list; `letter` there chooses `port`.
choose_printer_port() {
  choose "C"
  wait_for "Output destination"
  set_option "A" "Select the output port" "$1" "Port: $2"
}

# Waits until a run to a file is over: `file` holds `text` (a line of its summary) and the menu
# is back.
wait_file_run() {
  wait_file_has "$1" "$2"
  wait_for "TORVIKS V2.0" "Working..."
}

# At the pause after a screen catalogue: Enter goes back to the menu.
leave_pause() {
  keys Enter
  wait_for "TORVIKS V2.0" "This listing:"
}

# Waits for the program to end and prints its exit status.
wait_exit() {
  poll test -f "$E2E_DIR/status" || fail "the program did not end"
  cat "$E2E_DIR/status"
}

# Esc at the menu ends the program with status 0; `what` names the status in a failure.
quit_menu() {
  keys Escape
  expect_eq "$(wait_exit)" 0 "${1:-exit status}"
}

# After the program has ended: the terminal's settings are as before it started and the
# alternate screen is off.
expect_terminal_given_back() {
  [ -f "$E2E_DIR/stty.after" ] || fail "the terminal settings after the end were not read"
  diff "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" >&2 || fail "the terminal settings changed"
  expect_eq "$(pane display -p '#{alternate_on}')" 0 "alternate screen"
}

# After Ctrl-C `where` (at the menu, in a field...): Ctrl-Break's "^C" and exit status 255, the
# terminal given back and the settings not saved.
expect_break_end() {
  expect_eq "$(wait_exit)" 255 "exit status after Ctrl-C $1"
  wait_for "^C" "TORVIKS V2.0"
  expect_terminal_given_back
  [ ! -e "$E2E_PROG/TORVIKS.INI" ] || fail "the settings were saved after Ctrl-C $1"
}

expect_eq() {
  [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"
}
