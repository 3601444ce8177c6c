#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ctrl-C at the menu is Ctrl-Break: "^C", exit status 255, terminal given back, nothing saved.
source "$(dirname "$0")/e2e_lib.sh"

start_program
keys C-c
expect_break_end "at the menu"
echo PASS
