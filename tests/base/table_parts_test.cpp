// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/table_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Numbers a stride apart fill every part about evenly: none gets under half its share, none
// over twice it, whatever the stride.
TEST(PartOf, NumbersInStridesSpreadOverEveryPart) {
  const struct {
    uint64_t First, Stride;
    size_t Parts;
  } cases[] = {
      {0, 1, 16},    {2, 12, 16},  {3, 16, 16},  {0, 64, 16},
      {7, 4096, 16}, {100, 11, 7}, {0, 1024, 1}, {1, 1ull << 32, 16},
  };
  constexpr size_t kNumbers = 3200;
  for (const auto& c : cases) {
    SCOPED_TRACE("stride " + std::to_string(c.Stride) + ", " + std::to_string(c.Parts) + " parts");
    std::vector<size_t> counts(c.Parts, 0);
    for (size_t i = 0; i < kNumbers; ++i) {
      size_t part = PartOf(c.First + i * c.Stride, c.Parts);
      ASSERT_LT(part, c.Parts);
      ++counts[part];
    }
    size_t share = kNumbers / c.Parts;
    EXPECT_GE(*std::min_element(counts.begin(), counts.end()), share / 2);
    EXPECT_LE(*std::max_element(counts.begin(), counts.end()), share * 2);
  }
}
