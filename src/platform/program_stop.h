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

// Set from the SIGINT handler; tested at every console read or write and channel write.
bool BreakRequested();
void RequestBreak();
void ClearBreak();

}  // namespace dos
