#include "platform/program_stop.h"

#include <signal.h>

#include <string>

namespace dos {

namespace {

// Written by signal handlers, so nothing but sig_atomic_t flags.
volatile sig_atomic_t gBreak = 0;
volatile sig_atomic_t gTermSignal = 0;
volatile sig_atomic_t gPortWrite = 0;

}  // namespace

void CheckIo(int code, const char* location) {
  if (code == 0) return;
  // A failure that a pending Ctrl-Break provoked (an interrupted write) ends as the break does.
  CheckInterrupts();
  RunError(code, location);
}

void RunError(int code, const char* location) {
  throw ProgramStop{code, "Runtime error " + std::to_string(code) + " at " + location + "."};
}

void StopOnBreak() {
  throw ProgramStop{255, "^C"};
}

void RequestBreak() {
  gBreak = 1;
}

void RequestTermination(int signal) {
  gTermSignal = signal;
}

void SetPortWriteUnderway(bool underway) {
  gPortWrite = underway ? 1 : 0;
}

bool PortWriteUnderway() {
  return gPortWrite != 0;
}

bool BreakRequested() {
  return gBreak != 0 || gTermSignal != 0;
}

void ClearInterrupts() {
  gBreak = 0;
  gTermSignal = 0;
}

void CheckInterrupts() {
  // The flags are cleared before the throw: the way out writes to the console again and must
  // not stop a second time.
  int term = gTermSignal;
  bool brk = gBreak != 0;
  ClearInterrupts();
  if (term != 0) throw ProgramStop{128 + term, ""};
  if (brk) StopOnBreak();
}

}  // namespace dos
