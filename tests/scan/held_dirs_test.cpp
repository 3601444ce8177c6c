// SPDX-License-Identifier: GPL-3.0-or-later
// The bound on held directories alone: holds are given up to the bound and no further, also
// when the threads of one walk take them at once, and a hold given back may be taken again.
#include "scan/held_dirs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(HeldDirs, HoldsAreGivenUpToTheBoundAndAgainOnceOneIsGivenBack) {
  HeldDirs held;
  for (size_t i = 0; i < kHeldDirsMax; ++i) ASSERT_TRUE(held.TryHold()) << i;
  EXPECT_FALSE(held.TryHold());
  EXPECT_EQ(held.Held(), kHeldDirsMax);
  held.Release();
  EXPECT_TRUE(held.TryHold());
  EXPECT_FALSE(held.TryHold());
  for (size_t i = 0; i < kHeldDirsMax; ++i) held.Release();
  EXPECT_EQ(held.Held(), 0u);
}

TEST(HeldDirs, ThreadsTakingHoldsAtOnceNeverPassTheBound) {
  HeldDirs held;
  std::atomic<size_t> taken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (size_t i = 0; i < kHeldDirsMax; ++i) {
        if (held.TryHold()) ++taken;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(taken.load(), kHeldDirsMax);
  EXPECT_EQ(held.Held(), kHeldDirsMax);
}

}  // namespace
