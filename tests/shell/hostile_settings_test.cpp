// SPDX-License-Identifier: GPL-3.0-or-later
// TORVIKS.INI replaced by something that is no file: a pipe (whose open would wait for a writer
// for ever) or a link to an endless device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "shell/settings_file.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;
using testing_support::TestPlatform;

TEST(HostileSettingsFile, PipeOrDeviceCountsAsNoFileAndIsLeftAsItIs) {
  const struct {
    const char* Name;
    std::function<void(const TempDir&)> Make;
    mode_t Type;
  } cases[] = {
      {"pipe", [](const TempDir& d) { mkfifo((d / "TORVIKS.INI").c_str(), 0644); }, S_IFIFO},
      {"link to /dev/zero",
       [](const TempDir& d) { ASSERT_EQ(symlink("/dev/zero", (d / "TORVIKS.INI").c_str()), 0); },
       S_IFLNK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestPlatform tp;
    c.Make(tp.ProgramDir);
    pid_t child = fork();
    if (child == 0) {
      alarm(10);  // an open or read that blocks ends the child instead of the test run
      Settings set;
      set.ListingType = 'C';
      LoadSettings(tp.Plat, "C:", set);
      bool defaults = set.ListingType == 'A' && set.Destination == 'D' && set.PortName == "CON";
      set.ListingType = 'B';
      SaveSettings(tp.Plat, set);
      _exit(defaults ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    struct stat st;
    ASSERT_EQ(lstat((tp.ProgramDir / "TORVIKS.INI").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.Type);
  }
}

}  // namespace
