// What the host offers to a program that runs helper threads.
#pragma once

#include <signal.h>

namespace dos {

// The number of CPUs this process may run on (its affinity mask), at least 1.
int UsableCpuCount();

// Keeps the allocator to two arenas, the main thread's and one the helper threads share: with
// an arena a thread, as the C library makes them, memory that helpers allocated and the main
// thread freed stays spread over their arenas and piles up from one run of helpers to the
// next (tens of MiB after a few catalogues of a large directory).
void LimitAllocatorArenas();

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
