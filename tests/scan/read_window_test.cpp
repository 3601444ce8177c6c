// SPDX-License-Identifier: GPL-3.0-or-later
// The window's accounting alone: what is ahead of the consumer's next directory, the caps,
// and that everything reserved comes back.
#include "scan/read_window.h"

#include <gtest/gtest.h>

namespace {

// Checks the read-ahead bookkeeping with hand-made jobs and no real reads. Each test starts
// directories, charges entries to jobs with Reserve, and compares the window's totals against
// small caps; the job passed as head is exempt from the entry cap.
ReadAheadLimits Caps(size_t entries, size_t dirs) {
  ReadAheadLimits limits;
  limits.EntryCap = entries;
  limits.DirCap = dirs;
  return limits;
}

TEST(ReadWindow, OnlyTheHeadIsGivenRoomBeyondTheEntryCap) {
  struct Case {
    size_t held, count;
    bool forHead, granted;
  } cases[] = {
      {0, 10, false, true},  {5, 5, false, true},  {5, 6, false, false},
      {10, 1, false, false}, {10, 50, true, true}, {0, 11, false, false},
  };
  for (const Case& c : cases) {
    // The cap of 10 is inclusive: 5 held plus 5 is granted, 5 plus 6 is refused. The directory cap
    // of 100 stays out of play.
    ReadWindow window(Caps(10, 100));
    ReadJob head, other, job;
    head.State = other.State = job.State = JobState::kRunning;
    window.Start();
    // One start for each of the three running jobs.
    window.Start();
    window.Start();
    ASSERT_TRUE(window.Reserve(&other, c.held, &head));
    ReadJob* asking = c.forHead ? &head : &job;
    EXPECT_EQ(window.Reserve(asking, c.count, &head), c.granted) << c.held << "+" << c.count;
    EXPECT_EQ(asking->Charged, c.granted ? c.count : 0);
    EXPECT_EQ(window.EntriesAhead(&head), c.held + (c.granted && !c.forHead ? c.count : 0));
  }
}

TEST(ReadWindow, RoomCountsDirectoriesAndEntriesAheadOfTheHead) {
  ReadWindow window(Caps(100, 2));
  ReadJob head, a, b;
  EXPECT_TRUE(window.Room(&head));
  head.State = JobState::kRunning;
  window.Start();  // the head: not ahead
  window.Start();  // a
  EXPECT_EQ(window.DirsAhead(&head), 1u);
  EXPECT_TRUE(window.Room(&head));
  window.Start();  // b
  EXPECT_FALSE(window.Room(&head));
  // b reserved no entries, so its release gives back only a directory, dropping the count ahead
  // from 2 to 1.
  window.Release(&b);
  EXPECT_TRUE(window.Room(&head));
  EXPECT_TRUE(window.Reserve(&a, 99, &head));
  EXPECT_TRUE(window.Room(&head));
  EXPECT_TRUE(window.Reserve(&a, 1, &head));
  EXPECT_FALSE(window.Room(&head));
  // The head's 500 entries change neither the amount ahead nor its peak.
  EXPECT_TRUE(window.Reserve(&head, 500, &head));
  EXPECT_EQ(window.EntriesAhead(&head), 100u);
  EXPECT_EQ(window.PeakAhead(), 100u);
}

TEST(ReadWindow, EverythingReservedComesBackWithItsDirectories) {
  ReadWindow window(Caps(1000, 10));
  ReadJob head, a, b;
  head.State = a.State = b.State = JobState::kRunning;
  for (int i = 0; i < 3; ++i) window.Start();
  ASSERT_TRUE(window.Reserve(&head, 700, &head));
  ASSERT_TRUE(window.Reserve(&a, 300, &head));
  // This fits the cap of 1000 because only 300 + 200 lie ahead, although Held, which includes the
  // head's 700, reaches 1200.
  ASSERT_TRUE(window.Reserve(&b, 200, &head));
  EXPECT_EQ(window.Held(), 1200u);
  window.Release(&a);
  window.Release(&head);
  window.Release(&b);
  EXPECT_EQ(window.Held(), 0u);
  EXPECT_EQ(window.Started(), 0u);
  EXPECT_EQ(a.Charged + b.Charged + head.Charged, 0u);
}

}  // namespace
