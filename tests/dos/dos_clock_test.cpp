// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/dos_clock.h"

#include <gtest/gtest.h>

#include <ctime>

#include "dos/dos_drives.h"

namespace {

// Checks GetDate and GetTime with a pinned clock and with the host's. With FixedClock set they
// must return its fields plus a weekday counted from Sunday as 0, so 1992-01-05 gives 0 and
// 2024-03-01 gives 5. Without it, the date must match localtime_r.
TEST(DosClock, AFixedClockGivesItsDateWithTheDayOfTheWeek) {
  struct Case {
    dos::DosDateTime Now;
    int DayOfWeek;
  };
  const Case cases[] = {
      {{1992, 1, 5, 15, 7, 0}, 0}, {{1980, 1, 1, 0, 0, 0}, 2},      {{2000, 2, 29, 12, 30, 0}, 2},
      {{2024, 3, 1, 0, 5, 0}, 5},  {{2100, 12, 31, 23, 59, 58}, 5},
  };
  for (const Case& c : cases) {
    dos::Dos d;
    d.FixedClock = c.Now;
    dos::SystemDate date = dos::GetDate(d);
    dos::SystemTime time = dos::GetTime(d);
    EXPECT_EQ(date.Year, c.Now.Year);
    EXPECT_EQ(date.Month, c.Now.Month);
    EXPECT_EQ(date.Day, c.Now.Day);
    EXPECT_EQ(date.DayOfWeek, c.DayOfWeek) << c.Now.Year << "-" << c.Now.Month;
    EXPECT_EQ(time.Hour, c.Now.Hour);
    EXPECT_EQ(time.Minute, c.Now.Minute);
  }
}

TEST(DosClock, TheHostClockIsLocalTime) {
  dos::Dos d;
  // The date is read between two host readings, so when both fall on one local day, the date must
  // be that day too.
  for (;;) {
    time_t before = time(nullptr);
    dos::SystemDate date = dos::GetDate(d);
    time_t after = time(nullptr);
    struct tm a, b;
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    if (a.tm_mday != b.tm_mday) continue;  // midnight passed while reading
    EXPECT_EQ(date.Year, a.tm_year + 1900);
    EXPECT_EQ(date.Month, a.tm_mon + 1);
    EXPECT_EQ(date.Day, a.tm_mday);
    EXPECT_EQ(date.DayOfWeek, a.tm_wday);
    break;
  }
}

}  // namespace
