// SPDX-License-Identifier: GPL-3.0-or-later
// The names of a split raw image's segments, one after another.
#include "media/split_raw.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitRaw, NextSegmentKeepsTheWidthOfItsNumber) {
  const struct {
    const char* Path;
    const char* Next;
  } cases[] = {
      {"/a/disk.001", "/a/disk.002"},
      {"disk.009", "disk.010"},
      {"x.099", "x.100"},
      {"x.999", "x.1000"},
      {"x.img.01", "x.img.02"},
      {"x.img", ""},
      {"x.", ""},
      {"noext", ""},
      {"x.12a", ""},
      {"x.0000000000000000001", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::NextSegmentPath(c.Path), c.Next) << c.Path;
}

}  // namespace
