// SPDX-License-Identifier: GPL-3.0-or-later
// A printer that takes its text slowly, never, or goes away: the screen must already say that
// the program is working, a port that goes away is a device fault, and the way out after a
// stop must not wait for the printer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos_files.h"
#include "report/output_channel.h"
#include "report/printer_profile.h"
#include "report_fixture.h"

namespace {

using report_testing::ReportFixture;
using report_testing::RowText;
using report_testing::StopOf;

// Remembers the screen of the latest redraw that could not be put off.
class LastShown : public dos::HeadlessBackend {
 public:
  void Present(const dos::ScreenModel& screen, bool force) override {
    HeadlessBackend::Present(screen, force);
    if (force) Shown = screen;
  }
  dos::ScreenModel Shown{};
};

TEST(SlowPrinter, WorkingIsOnTheScreenBeforeTheFirstLineIsSent) {
  ReportFixture f;
  LastShown terminal;
  dos::InitConsole(f.tp.Plat.con, &terminal);
  dos::ClearWindow(f.tp.Plat.con);
  f.Choose('A', 'A');
  ASSERT_TRUE(OpenOutChannel(f.Rep));
  SelectLineSpacing(f.Rep);
  EXPECT_EQ(RowText(terminal.Shown, 12), std::string(34, ' ') + "Working...");
  CloseOutChannel(f.Rep);
}

// True when no process `pid` exists any more (it ended and was reaped).
bool Gone(pid_t pid) {
  return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(SlowPrinter, WayOutEndsACommandThatNeverEndsAndReapsIt) {
  // A command that never reads, and one that also shrugs off SIGTERM with its child (once it
  // has said so, by making the file "ready").
  for (bool stubborn : {false, true}) {
    SCOPED_TRACE(stubborn);
    ReportFixture f;
    std::string ready = f.tp.Root / "ready";
    f.Choose('C', 'A');
    f.MapLpt1(stubborn ? "|sh -c \"trap '' TERM; : > '" + ready + "'; sleep 60\"" : "|sleep 60");
    int pids[2];
    ASSERT_EQ(pipe(pids), 0);
    pid_t child = fork();
    if (child == 0) {
      alarm(10);  // a wait for the command ends this child by SIGALRM
      if (!OpenOutChannel(f.Rep)) _exit(2);
      pid_t command = f.Rep.OutChannel.Child;
      ssize_t ignored = write(pids[1], &command, sizeof command);
      (void)ignored;
      while (stubborn && access(ready.c_str(), F_OK) != 0) usleep(1000);
      dos::EndText(f.Rep.OutChannel);
      _exit(f.Rep.OutChannel.Child == -1 ? 0 : 3);
    }
    close(pids[1]);
    pid_t command = -1;
    ssize_t got = read(pids[0], &command, sizeof command);
    close(pids[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof command));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the way out hung or failed";
    // Ended and reaped by the program itself: not left behind under init.
    EXPECT_TRUE(Gone(command));
    if (!Gone(command)) kill(-command, SIGKILL);
  }
}

TEST(SlowPrinter, SerialLineThatHangsUpIsADeviceFault) {
  ReportFixture f;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  f.Choose('C', 'A');
  f.MapLpt1(ptsname(master));
  ASSERT_TRUE(OpenOutChannel(f.Rep));
  OutWrite(f.Rep, "first line");
  close(master);  // the far end of the line goes
  EXPECT_EQ(StopOf([&] { OutWrite(f.Rep, "second line"); }).Message,
            "Runtime error 160 at OutChannel.Write.");
  (void)dos::CloseText(f.Rep.OutChannel);
}

}  // namespace
