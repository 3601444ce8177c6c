// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/lifecycle.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/program_stop.h"
#include "dos/dos_drives.h"
#include "shell/paced_keys.h"
#include "shell/program.h"
#include "support/test_platform.h"

namespace {

using testing_support::PacedKeys;
using testing_support::TestPlatform;

// Runs the program's start and end on a test platform, either whole through RunProgram with Esc as
// the menu's answer, or as StartUp and ShutDown with the drives changed between the two calls.
// StartUp has to come first, since it records in StartDir the directory that ShutDown goes back
// to. The exit status must be 0 even when that directory is gone or the settings cannot be saved.
TEST(Lifecycle, EscOnTheFirstPassSavesAndSaysGoodbye) {
  TestPlatform tp;
  PacedKeys keys;
  dos::InitConsole(tp.Plat.con, &keys);
  keys.TypeWhenAsked("\x1b");
  EXPECT_EQ(RunProgram(tp.Plat), 0);
  EXPECT_EQ(dos::ScreenRow(tp.Plat.con, 1), "That's all folks!" + std::string(63, ' '));
  EXPECT_EQ(dos::ScreenRow(tp.Plat.con, 2), std::string(80, ' '));
  EXPECT_EQ(dos::CellAttr(tp.Plat.con, 1, 1), 0x07);
  EXPECT_EQ(dos::WhereRow(tp.Plat.con), 2);
  EXPECT_EQ(tp.ProgramDir.ReadFile("TORVIKS.INI"), "A\r\nD\r\nCON\r\n");
}

TEST(Lifecycle, ComesBackToTheStartDirectory) {
  TestPlatform tp;
  std::string deep =
      "LONGNAME\\LONGNAME\\LONGNAME\\LONGNAME\\LONGNAME\\LONGNAME\\LONGNAME\\LONGNAME";
  tp.Root.MakeDir("LONGNAME/LONGNAME/LONGNAME/LONGNAME/LONGNAME/LONGNAME/LONGNAME/LONGNAME");
  // Drive slots count from A:, so 2 is C:. The path is held without drive or leading backslash, 71
  // characters here: eight names of 8 and seven separators.
  tp.Plat.dos.Drives[2].CurrentDir = deep;
  Program prog(tp.Plat);
  StartUp(prog);
  EXPECT_EQ(prog.StartDir, "C:\\" + deep);
  EXPECT_EQ(prog.Set.StartPath, "C:");
  // Without this move the last check would hold even if ShutDown changed no directory.
  ASSERT_EQ(dos::ChangeDir(tp.Plat.dos, "C:\\"), 0);
  EXPECT_EQ(ShutDown(prog), 0);
  EXPECT_EQ(dos::GetCurrentDir(tp.Plat.dos), "C:\\" + deep);
}

TEST(Lifecycle, StartAtTheRootIsHeldAsTheDriveAlone) {
  TestPlatform tp;
  Program prog(tp.Plat);
  StartUp(prog);
  EXPECT_EQ(prog.StartDir, "C:");
}

TEST(Lifecycle, StartDirectoryThatIsGoneStillEndsNormally) {
  TestPlatform tp;
  tp.Root.MakeDir("GONE");
  ASSERT_EQ(dos::ChangeDir(tp.Plat.dos, "C:\\GONE"), 0);
  Program prog(tp.Plat);
  StartUp(prog);
  ASSERT_EQ(dos::ChangeDir(tp.Plat.dos, "C:\\"), 0);
  rmdir((tp.Root / "GONE").c_str());
  // GONE was removed through the host, so names held by the DOS layer are dropped before ShutDown
  // looks for it.
  dos::ForgetNames(tp.Plat.dos);
  EXPECT_EQ(ShutDown(prog), 0);
  EXPECT_EQ(dos::ScreenRow(tp.Plat.con, 1).substr(0, 17), "That's all folks!");
}

TEST(Lifecycle, SettingsThatCannotBeWrittenDoNotStopTheShutdown) {
  TestPlatform tp;
  tp.ProgramDir.MakeDir("TORVIKS.INI");  // in the way of the file, whoever runs the test
  PacedKeys keys;
  dos::InitConsole(tp.Plat.con, &keys);
  keys.TypeWhenAsked("\x1b");
  EXPECT_EQ(RunProgram(tp.Plat), 0);
  EXPECT_EQ(dos::ScreenRow(tp.Plat.con, 1).substr(0, 17), "That's all folks!");
}

}  // namespace
