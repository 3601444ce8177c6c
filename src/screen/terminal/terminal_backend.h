// SPDX-License-Identifier: GPL-3.0-or-later
// The console on a real terminal, through ncurses.
#pragma once

#include <memory>
#include <string>

#include "screen/console_backend.h"

namespace dos {

// Takes over the terminal (alternate screen, no echo, no flow control, interrupt key kept).
// Returns null with `error` set when standard input or output is not a terminal.
std::unique_ptr<ConsoleBackend> StartTerminalBackend(std::string& error);

// Gives the terminal back from a signal or exit path (idempotent, async-signal tolerant).
void RestoreTerminal();

}  // namespace dos
