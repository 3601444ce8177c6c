// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/host_threads.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <thread>

namespace {

// Tests the CPU count, which must follow the calling thread's affinity mask, and the scope guard
// under which new threads inherit blocked signals. Both change state of the calling thread, which
// has to be as before when the test ends.
TEST(HostThreads, UsableCpusFollowTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof saved, &saved));
  EXPECT_EQ(CPU_COUNT(&saved), dos::UsableCpuCount());
  cpu_set_t one;
  CPU_ZERO(&one);
  // Takes the first CPU of the saved mask, since CPU 0 may not be in it.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
  EXPECT_EQ(1, dos::UsableCpuCount());
  sched_setaffinity(0, sizeof saved, &saved);
}

bool Blocked(int signal) {
  sigset_t mask;
  // With a null set this changes nothing and only reads the mask.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

TEST(HostThreads, ThreadsStartedWhileSignalsAreBlockedLeaveThemToTheMainThread) {
  ASSERT_FALSE(Blocked(SIGINT));
  bool inWorker[3] = {false, false, false};
  {
    dos::SignalsBlocked blocked;
    std::thread worker([&] {
      inWorker[0] = Blocked(SIGINT);
      inWorker[1] = Blocked(SIGTERM);
      inWorker[2] = Blocked(SIGHUP);
    });
    worker.join();
  }
  EXPECT_TRUE(inWorker[0] && inWorker[1] && inWorker[2]);
  EXPECT_FALSE(Blocked(SIGINT));
  EXPECT_FALSE(Blocked(SIGTERM));
}

}  // namespace
