// SPDX-License-Identifier: GPL-3.0-or-later
// What the host offers to a program that runs helper threads.
#pragma once

#include <signal.h>

namespace dos {

// The number of CPUs this process may run on (its affinity mask), at least 1.
int UsableCpuCount();

// Sets the allocator up for `threads` threads that allocate at once: an arena each, so that
// none queues on another's lock, and blocks of 1 MiB and more mapped on their own, so that a
// large directory's tables go back to the system as soon as they are freed instead of staying
// behind in whichever arena held them (with arenas a thread and nothing else, memory that
// helpers allocated piles up from one run of helpers to the next).
void TuneAllocatorForThreads(int threads);

// Hands the free memory the allocator's arenas hold back to the system: after a run of helper
// threads, whose arenas otherwise keep what they once held.
void ReturnFreeMemory();

// On a helper thread, makes the open directory `dirFd` the thread's own working directory, so
// that names can be looked at relative to it (AT_FDCWD): once a process has threads, every
// call through a descriptor takes and drops a reference to its open file, which a working
// directory spares. The thread's first call gives it a working directory apart from the
// process's. False, and nothing changed, on the program's own thread, whose working directory
// is the process's, or where the host refuses a thread one of its own.
bool EnterThreadDir(int dirFd);

// While it lives, the calling thread blocks every signal that can be blocked; threads started
// meanwhile inherit that mask, so Ctrl-C, hang-up and termination always reach the main
// thread, whose waits and writes they must interrupt. The old mask comes back at the end.
class SignalsBlocked {
 public:
  SignalsBlocked();
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace dos
