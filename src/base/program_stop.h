// SPDX-License-Identifier: GPL-3.0-or-later
// The program's two abnormal ends: the run-time error report and Ctrl-Break.
#pragma once

#include <stdexcept>
#include <string>

namespace dos {

// Thrown to end the program at once. main() gives the terminal back, flushes and closes any
// open output file, prints Message and exits with ExitCode.
struct ProgramStop {
  int ExitCode;
  std::string Message;  // "Runtime error N at LOCATION." or "^C"
};

// Stop-on-failure: does nothing for 0, otherwise throws the run-time error report (or the
// pending break or termination, when one interrupted the failed operation).
void CheckIo(int code, const char* location);
[[noreturn]] void RunError(int code, const char* location);
[[noreturn]] void StopOnBreak();

// Ctrl-Break and termination signals only set flags (async-signal-safe); the program notices
// them at its next console read or write or channel write through CheckInterrupts().
void RequestBreak();                  // SIGINT: ends with "^C" and exit status 255
void RequestTermination(int signal);  // SIGTERM, SIGHUP...: ends with exit status 128 + signal
// Set while bytes are written to a channel: a broken pipe then is that write's failure (a
// port's device fault), not a signal to stop.
void SetPortWriteUnderway(bool underway);
bool PortWriteUnderway();
// Marks a write to a port for as long as it lives.
struct PortWriteScope {
  PortWriteScope() { SetPortWriteUnderway(true); }
  ~PortWriteScope() { SetPortWriteUnderway(false); }
  PortWriteScope(const PortWriteScope&) = delete;
  PortWriteScope& operator=(const PortWriteScope&) = delete;
};
// True while a break or a termination is pending (a wait should end and let it be noticed).
bool BreakRequested();
// Clears the pending break or termination, and the mark of a stop made on one.
void ClearInterrupts();
// True once a break or termination has been thrown as the program's stop: the way out then
// holds nothing up for long (a print command is given little time to take its last pages).
bool StoppingOnSignal();
// Throws the pending ProgramStop, if a break or termination was requested, and clears it, so
// the way out can use the console again. A termination wins over a break.
void CheckInterrupts();

}  // namespace dos
