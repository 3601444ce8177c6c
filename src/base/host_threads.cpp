// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/host_threads.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dos {

// Thin, independent wrappers over Linux and glibc calls; state is kept here only by
// EnterThreadDir, per thread, and SignalsBlocked, per object.
int UsableCpuCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

void TuneAllocatorForThreads(int threads) {
  constexpr int kOwnMappingBytes = 1 << 20;
  mallopt(M_ARENA_MAX, threads);
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
}

void ReturnFreeMemory() {
  malloc_trim(0);
}

bool EnterThreadDir(int dirFd) {
  enum class Own { kUnknown, kYes, kNo };
  thread_local Own own = Own::kUnknown;
  if (own == Own::kUnknown) {
    bool mainThread = syscall(SYS_gettid) == getpid();
    // The main thread, known by its id being the process id, never reaches unshare; a refusal is
    // remembered too, so no thread asks twice.
    own = !mainThread && unshare(CLONE_FS) == 0 ? Own::kYes : Own::kNo;
  }
  return own == Own::kYes && fchdir(dirFd) == 0;
}

SignalsBlocked::SignalsBlocked() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved_);
}

SignalsBlocked::~SignalsBlocked() {
  // Restoring the whole mask keeps signals blocked that were blocked before the constructor ran.
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace dos
