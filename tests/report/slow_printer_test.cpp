// A printer that takes its text slowly or never: the screen must already say that the program
// is working, and the way out after a stop must not wait for the printer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos_files.h"
#include "report/output_channel.h"
#include "report/printer_profile.h"
#include "report_fixture.h"

namespace {

using report_testing::ReportFixture;
using report_testing::RowText;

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

TEST(SlowPrinter, WayOutDoesNotWaitForACommandThatNeverEnds) {
  ReportFixture f;
  f.Choose('C', 'A');
  f.MapLpt1("|sleep 60");
  int pids[2];
  ASSERT_EQ(pipe(pids), 0);
  pid_t child = fork();
  if (child == 0) {
    alarm(10);  // a wait for the command ends this child by SIGALRM
    if (!OpenOutChannel(f.Rep)) _exit(2);
    pid_t command = f.Rep.OutChannel.Child;
    ssize_t ignored = write(pids[1], &command, sizeof command);
    (void)ignored;
    dos::CloseAllOpenChannels();
    _exit(0);
  }
  close(pids[1]);
  pid_t command = -1;
  ssize_t got = read(pids[0], &command, sizeof command);
  close(pids[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got == sizeof command && command > 0) kill(command, SIGKILL);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the way out waited for the printer command";
}

}  // namespace
