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

// Stop-on-failure: does nothing for 0, otherwise throws the run-time error report.
void CheckIo(int code, const char* location);
[[noreturn]] void RunError(int code, const char* location);
[[noreturn]] void StopOnBreak();

// Ctrl-Break and termination signals only set flags (async-signal-safe); the program notices
// them at its next console read or write or channel write through CheckInterrupts().
void RequestBreak();                 // SIGINT: ends with "^C" and exit status 255
void RequestTermination(int signal);  // SIGTERM, SIGHUP: ends with exit status 128 + signal
bool BreakRequested();
void ClearInterrupts();
// Throws the pending ProgramStop, if a break or termination was requested.
void CheckInterrupts();

}  // namespace dos
