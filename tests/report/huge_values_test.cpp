// SPDX-License-Identifier: GPL-3.0-or-later
// Byte counts at the ends of the 64-bit range, as a huge or odd file system may report them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "report/text_format.h"

namespace {

TEST(KValue, RoundsEveryValueWithoutOverflow) {
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  const int64_t kMin = std::numeric_limits<int64_t>::min();
  const struct {
    int64_t Bytes;
    const char* Shown;
  } cases[] = {
      {0, "       0"},
      {511, "       0"},
      {512, "       1"},
      {1535, "       1"},
      {1536, "       2"},
      {-512, "       0"},
      {-513, "      -1"},
      {kMax, " 9007199254740992"},
      {kMax - 512, " 9007199254740991"},
      {kMin, " -9007199254740992"},
  };
  for (const auto& c : cases) EXPECT_EQ(KValue(c.Bytes, 8), c.Shown) << c.Bytes;
}

}  // namespace
