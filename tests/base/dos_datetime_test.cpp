// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "base/file_entry.h"
#include "base/host_time.h"

namespace {

uint32_t Packed(int y, int mo, int d, int h, int mi, int s) {
  return (static_cast<uint32_t>(((y - 1980) << 9) | (mo << 5) | d) << 16) |
         static_cast<uint32_t>((h << 11) | (mi << 5) | (s / 2));
}

TEST(DosDateTime, PackingHoldsTimesWithinTheDosRange) {
  struct Case {
    dos::DosDateTime In;
    uint32_t Out;
  };
  const uint32_t first = Packed(1980, 1, 1, 0, 0, 0);
  const uint32_t last = Packed(2107, 12, 31, 23, 59, 58);
  const Case cases[] = {
      {{1980, 1, 1, 0, 0, 0}, 0x00210000},
      {{1992, 1, 5, 15, 7, 30}, Packed(1992, 1, 5, 15, 7, 30)},
      {{2044, 6, 15, 8, 0, 0}, Packed(2044, 6, 15, 8, 0, 0)},  // the top bit of the date
      {{2001, 2, 3, 4, 5, 7}, Packed(2001, 2, 3, 4, 5, 6)},    // odd seconds go down
      {{1979, 12, 31, 23, 59, 59}, first},
      {{1900, 6, 1, 12, 0, 0}, first},
      {{2107, 12, 31, 23, 59, 59}, last},
      {{2108, 1, 1, 0, 0, 0}, last},
      {{9999, 1, 1, 0, 0, 0}, last},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::PackDateTime(c.In), c.Out) << c.In.Year << "-" << c.In.Month;
  }
}

TEST(DosDateTime, UnpackingGivesTheFieldsBack) {
  const dos::DosDateTime samples[] = {{1980, 1, 1, 0, 0, 0},
                                      {1992, 1, 5, 15, 7, 30},
                                      {2107, 12, 31, 23, 59, 58},
                                      {2044, 2, 29, 12, 34, 56}};
  for (const dos::DosDateTime& t : samples) {
    dos::DosDateTime back = dos::UnpackDateTime(dos::PackDateTime(t));
    EXPECT_EQ(back.Year, t.Year);
    EXPECT_EQ(back.Month, t.Month);
    EXPECT_EQ(back.Day, t.Day);
    EXPECT_EQ(back.Hour, t.Hour);
    EXPECT_EQ(back.Minute, t.Minute);
    EXPECT_EQ(back.Second, t.Second);
  }
}

TEST(DosDateTime, HostTimesAreLocalAndClamped) {
  struct tm local = {};
  local.tm_year = 2001 - 1900;
  local.tm_mon = 1;
  local.tm_mday = 3;
  local.tm_hour = 4;
  local.tm_min = 5;
  local.tm_sec = 6;
  local.tm_isdst = -1;
  EXPECT_EQ(dos::PackHostTime(mktime(&local)), Packed(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(dos::PackHostTime(0), Packed(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(dos::PackHostTime(-(1LL << 60)), Packed(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(dos::PackHostTime(1LL << 60), Packed(2107, 12, 31, 23, 59, 58));
}

}  // namespace

// The local time of `t` as the C library gives it, call by call.
bool LibraryLocal(time_t t, dos::DosDateTime& out) {
  struct tm parts;
  if (!localtime_r(&t, &parts)) return false;
  out = dos::DosDateTime{parts.tm_year + 1900, parts.tm_mon + 1,
                         parts.tm_mday,        parts.tm_hour,
                         parts.tm_min,         parts.tm_sec > 59 ? 59 : parts.tm_sec};
  return true;
}

// In a child process whose zone is `zone` (read afresh, so nothing converted before counts;
// on a thread of its own, as the walk's workers convert): every time of a dense sweep over 1970 to
// 2110, summer-time changes included, and some far off, breaks down as the C library breaks it
// down. The exit status is the number of differences, at most 100.
int DifferencesInZone(const char* zone) {
  pid_t child = fork();
  if (child == 0) {
    setenv("TZ", zone, 1);
    dos::ReadZoneAgain();
    int differences = 0;
    std::thread sweep([&differences] {
      std::vector<time_t> times = {
          -2000000000LL,     -1, 0, 4102444800LL, 253402300799LL, (time_t{1} << 52),
          -(time_t{1} << 52)};
      for (time_t t = 0; t < 4400000000LL; t += 36007) times.push_back(t);
      for (time_t t : times) {
        dos::DosDateTime ours, theirs;
        bool a = dos::LocalDateTime(t, ours), b = LibraryLocal(t, theirs);
        bool same =
            a == b && (!a || (ours.Year == theirs.Year && ours.Month == theirs.Month &&
                              ours.Day == theirs.Day && ours.Hour == theirs.Hour &&
                              ours.Minute == theirs.Minute && ours.Second == theirs.Second));
        if (!same && differences < 100) ++differences;
      }
    });
    sweep.join();
    _exit(differences);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

TEST(DosDateTime, LocalTimesAgreeWithTheLibraryInEveryKindOfZone) {
  const char* const zones[] = {"UTC",
                               "Europe/Berlin",
                               "America/St_Johns",
                               "Australia/Lord_Howe",
                               "Africa/Casablanca",
                               "Asia/Gaza",
                               "right/Europe/London",
                               "Pacific/Apia"};
  for (const char* zone : zones) EXPECT_EQ(0, DifferencesInZone(zone)) << zone;
}
