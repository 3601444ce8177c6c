// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/run_progress.h"

#include <gtest/gtest.h>

namespace {

TEST(RunProgress, TheLineShowsTheCountsAndKeepsThePathsEndWhenCut) {
  struct Case {
    ProgressCounts Counts;
    size_t Width;
    const char* Line;
  };
  // The disk shown is the count done plus one, held at the total: 2 of 20 gives 3/20, 20 gives
  // 20/20. 67500 milliseconds show as 1:07. At width 42 the counts take 35 columns, leaving 7 for
  // "...PATH".
  const Case cases[] = {
      {{0, 20, 0, 0, "box/disk01.img", 0},
       79,
       "disk 1/20  dirs 0  entries 0  0:00  box/disk01.img"},
      {{2, 20, 120, 4512, "A:\\GAMES\\DOOM", 67500},
       79,
       "disk 3/20  dirs 120  entries 4512  1:07  A:\\GAMES\\DOOM"},
      {{20, 20, 9, 10, "", 600000}, 79, "disk 20/20  dirs 9  entries 10  10:00  "},
      {{0, 1, 1, 2, "C:\\VERY\\LONG\\PATH", 0}, 42, "disk 1/1  dirs 1  entries 2  0:00  ...PATH"},
      {{0, 1, 1, 2, "C:\\X", 0}, 12, "disk 1/1  di"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.Counts, c.Width), c.Line);
}

}  // namespace
