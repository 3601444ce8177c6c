// SPDX-License-Identifier: GPL-3.0-or-later
// The signals of a terminal session. Ctrl-C and every signal whose default ends the program
// quietly only set the program's flags, to be noticed at its next console or channel
// operation; a size change is remembered for the next redraw; each wakes a waiting key read.
// A signal whose default dumps core gives the terminal back at once, then dumps as it would.
#pragma once

#include <termios.h>

#include <string>

namespace dos {

// Installs the handlers and the wake-up pipe; false when the pipe cannot be made.
bool InstallTerminalSignals();
// Puts the previous handlers back and closes the pipe; safe to call more than once.
void RemoveTerminalSignals();
// What a core-dumping signal writes to the terminal (the bytes that leave the alternate
// screen and show the cursor, at most 255) and the tty settings it puts back.
void SetSignalGiveBack(const std::string& bytes, const struct termios& tty);
// The descriptor that becomes readable when a signal arrives (-1 when not installed).
int SignalWakeFd();
// Empties the wake-up pipe after a wait has ended.
void DrainSignalWakes();
// True once after each change of the terminal's size.
bool TakeResize();

}  // namespace dos
