// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/program_stop.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "support/test_platform.h"

namespace {

using testing_support::StopOf;

// Tests how failures and interrupts end the program. StopOf runs a callable and returns the stop
// it caused, with ExitCode -1 when there was none. A requested break or termination stays pending
// until it is noticed or cleared, so the fixture clears it after each test to keep it out of the
// next one.
class ProgramStops : public ::testing::Test {
 protected:
  void TearDown() override { dos::ClearInterrupts(); }
};

TEST_F(ProgramStops, FailuresBecomeTheRunTimeErrorReport) {
  EXPECT_EQ(StopOf([] { dos::CheckIo(0, "Never"); }).ExitCode, -1);
  dos::ProgramStop stop = StopOf([] { dos::CheckIo(101, "OutWrite"); });
  EXPECT_EQ(stop.ExitCode, 101);
  EXPECT_EQ(stop.Message, "Runtime error 101 at OutWrite.");
  stop = StopOf([] { dos::RunError(203, "heap"); });
  EXPECT_EQ(stop.ExitCode, 203);
  EXPECT_EQ(stop.Message, "Runtime error 203 at heap.");
}

TEST_F(ProgramStops, ABreakIsNoticedOnceAsCaretC) {
  EXPECT_EQ(StopOf([] { dos::CheckInterrupts(); }).ExitCode, -1);
  dos::RequestBreak();
  EXPECT_TRUE(dos::BreakRequested());
  dos::ProgramStop stop = StopOf([] { dos::CheckInterrupts(); });
  EXPECT_EQ(stop.ExitCode, 255);
  EXPECT_EQ(stop.Message, "^C");
  // The way out writes to the console again; that must not stop a second time.
  EXPECT_FALSE(dos::BreakRequested());
  EXPECT_EQ(StopOf([] { dos::CheckInterrupts(); }).ExitCode, -1);
}

TEST_F(ProgramStops, TerminationWinsAndEndsWith128PlusTheSignal) {
  // The break is requested first and still loses: for SIGTERM, 15 on Linux, the exit code is 143.
  dos::RequestBreak();
  dos::RequestTermination(SIGTERM);
  dos::ProgramStop stop = StopOf([] { dos::CheckInterrupts(); });
  EXPECT_EQ(stop.ExitCode, 128 + SIGTERM);
  EXPECT_EQ(stop.Message, "");
}

TEST_F(ProgramStops, AFailureCausedByABreakEndsAsTheBreak) {
  dos::RequestBreak();
  // The pending break replaces error 160, so no run-time error is reported.
  EXPECT_EQ(StopOf([] { dos::CheckIo(160, "OutWrite"); }).Message, "^C");
}

}  // namespace
