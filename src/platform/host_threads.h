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
