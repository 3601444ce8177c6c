// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/program_stop.h"

#include <atomic>
#include <string>

namespace dos {

namespace {

// Written by signal handlers and read by any thread of the walk, so lock-free atomics, which
// a handler may touch as it would a sig_atomic_t.
std::atomic<int> gBreak{0};
std::atomic<int> gTermSignal{0};
std::atomic<int> gPortWrite{0};
std::atomic<int> gSignalStop{0};  // the stop now leaving the program came from a signal
static_assert(std::atomic<int>::is_always_lock_free, "signal flags must be lock-free");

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
  gSignalStop = 1;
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
  gSignalStop = 0;
}

bool StoppingOnSignal() {
  return gSignalStop != 0;
}

void CheckInterrupts() {
  // Called for every write of a catalogue: with nothing pending it only looks.
  if (gBreak.load(std::memory_order_relaxed) == 0 &&
      gTermSignal.load(std::memory_order_relaxed) == 0) {
    return;
  }
  // The flags are cleared before the throw: the way out writes to the console again and must
  // not stop a second time.
  int term = gTermSignal.load();
  bool brk = gBreak.load() != 0;
  ClearInterrupts();
  if (term != 0) {
    gSignalStop = 1;
    throw ProgramStop{128 + term, ""};
  }
  if (brk) StopOnBreak();
}

}  // namespace dos
