#!/usr/bin/env bash
# SIGTERM and SIGHUP end the program with 128 + the signal and give the terminal back as it
# was; a terminal that goes away ends the program instead of leaving it running.
source "$(dirname "$0")/e2e_lib.sh"

# Starts the program as start_program does, keeping its process id and the terminal's settings
# from before it started and after it ended.
start_watched() {
  tmux -L "$E2E_SOCK" kill-server 2>/dev/null || true
  rm -f "$E2E_DIR/status" "$E2E_DIR/pid" "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"
  cat >"$E2E_DIR/pane.sh" <<EOF
stty -a >"$E2E_DIR/stty.before"
echo "before the program"
sh -c 'echo \$\$ >"$E2E_DIR/pid"; exec env LANG=C.UTF-8 "$E2E_PROG/torviks"'
echo \$? >"$E2E_DIR/status.tmp"
stty -a >"$E2E_DIR/stty.after"
mv "$E2E_DIR/status.tmp" "$E2E_DIR/status"
exec sleep 600
EOF
  tmux -L "$E2E_SOCK" -f /dev/null new-session -d -x 80 -y 25 -c "$E2E_WORK" "bash '$E2E_DIR/pane.sh'"
}

expect_terminal_given_back() {
  [ -f "$E2E_DIR/stty.after" ] || fail "the terminal settings after the end were not read"
  diff "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" >&2 || fail "the terminal settings changed"
  expect_eq "$(tmux -L "$E2E_SOCK" display -p -t 0 '#{alternate_on}')" 0 "alternate screen"
  wait_for "before the program" "TORVIKS V2.0"
}

# SIGTERM at the main menu.
start_watched
wait_for "TORVIKS V2.0"
kill -TERM "$(cat "$E2E_DIR/pid")"
expect_eq "$(wait_exit)" 143 "exit status after SIGTERM"
expect_terminal_given_back
[ ! -e "$E2E_PROG/TORVIKS.INI" ] || fail "the settings were saved after SIGTERM"

# SIGHUP while a field is being edited.
start_watched
wait_for "TORVIKS V2.0"
type_text "E"; keys Enter
wait_for "Type(s)? "
type_text "TXT"
wait_for "Type(s)? TXT"
kill -HUP "$(cat "$E2E_DIR/pid")"
expect_eq "$(wait_exit)" 129 "exit status after SIGHUP"
expect_terminal_given_back

# The terminal itself goes away: the program must not stay behind.
start_watched
wait_for "TORVIKS V2.0"
pid="$(cat "$E2E_DIR/pid")"
tmux -L "$E2E_SOCK" kill-server
for _ in $(seq 1 400); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.025
done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"
  fail "the program kept running after its terminal went away"
fi
echo PASS
