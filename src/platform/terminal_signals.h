// The signals of a terminal session: Ctrl-C, hang-up and termination only set the program's
// flags, a size change is remembered for the next redraw, and each wakes a waiting key read.
#pragma once

namespace dos {

// Installs the handlers and the wake-up pipe; false when the pipe cannot be made.
bool InstallTerminalSignals();
// Puts the previous handlers back and closes the pipe; safe to call more than once.
void RemoveTerminalSignals();
// The descriptor that becomes readable when a signal arrives (-1 when not installed).
int SignalWakeFd();
// Empties the wake-up pipe after a wait has ended.
void DrainSignalWakes();
// True once after each change of the terminal's size.
bool TakeResize();

}  // namespace dos
