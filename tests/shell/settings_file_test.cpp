// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "support/permission_bits.h"
#include "support/test_platform.h"

namespace {

using testing_support::PermissionBitsHold;
using testing_support::TempDir;
using testing_support::TestPlatform;

// Loads and saves settings on a fresh TestPlatform per case and compares fields or the file's raw
// bytes. The file holds three lines ended by CR LF: listing type, destination letter and port
// name. The tests that leave dos.SettingsDir alone find it in the program folder; the last two
// change that member before the first load, because it decides where the file lives.
const char kIni[] = "TORVIKS.INI";

// The Settings starts default-built, so no value leaks in from a test. C:\WORK gives the start
// path its drive; it is not where the file is looked for.
Settings Loaded(TestPlatform& tp) {
  Settings set;
  LoadSettings(tp.Plat, "C:\\WORK", set);
  return set;
}

// The current folder is moved away first, so a file written relative to it would turn up in
// ELSEWHER. The three default lines take 3 + 3 + 5 = 11 bytes.
TEST(SettingsFile, FirstUseWritesElevenBytesBesideTheProgram) {
  TestPlatform tp;
  tp.Root.MakeDir("ELSEWHER");
  ASSERT_EQ(dos::ChangeDir(tp.Plat.dos, "C:\\ELSEWHER"), 0);
  Settings set = Loaded(tp);
  EXPECT_EQ(set.ListingType, 'A');
  EXPECT_EQ(set.Destination, 'D');
  EXPECT_EQ(set.PortName, "CON");
  SaveSettings(tp.Plat, set);
  EXPECT_EQ(tp.ProgramDir.ReadFile(kIni), "A\r\nD\r\nCON\r\n");
  EXPECT_NE(access((tp.Root / "ELSEWHER/TORVIKS.INI").c_str(), F_OK), 0);
}

TEST(SettingsFile, StoredFieldsComeBackAndTheOthersStartAfresh) {
  TestPlatform tp;
  tp.ProgramDir.WriteFile(kIni, "C\r\nA\r\nLPT2\r\n");
  // Stale values expose a field that the load fails to reset: StartPath must go from A:\OLD to D:,
  // the drive of D:\WORK.
  Settings set;
  set.IncludeList = "EXE";
  set.StartPath = "A:\\OLD";
  set.SortOption = 'E';
  set.ToTextFile = true;
  LoadSettings(tp.Plat, "D:\\WORK", set);
  EXPECT_EQ(set.ListingType, 'C');
  EXPECT_EQ(set.Destination, 'A');
  EXPECT_EQ(set.PortName, "LPT2");
  EXPECT_EQ(set.IncludeList, "");
  EXPECT_EQ(set.StartPath, "D:");
  EXPECT_EQ(set.SortOption, 'A');
  EXPECT_FALSE(set.ToTextFile);
}

TEST(SettingsFile, ReadsOnlyWhatEachLineHolds) {
  // Only the first character of lines one and two counts, so CXYZ reads as C. The third line may
  // lack its CR LF, a missing one gives an empty port name, and whatever follows it is ignored,
  // even 300 characters.
  struct Case {
    std::string File;
    char ListingType;
    char Destination;
    std::string PortName;
  } cases[] = {
      {"CXYZ\r\nBQ\r\nCOM1\r\n", 'C', 'B', "COM1"},
      {"G\r\nC\r\nCOM2", 'G', 'C', "COM2"},
      {"B\r\nC\r\n", 'B', 'C', ""},
      {"A\r\nD\r\nLPT1\r\nextra\r\n", 'A', 'D', "LPT1"},
      {"E\r\nB\r\nLPT3\r\n" + std::string(300, 'x') + "\r\n", 'E', 'B', "LPT3"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    tp.ProgramDir.WriteFile(kIni, c.File);
    Settings set = Loaded(tp);
    EXPECT_EQ(set.ListingType, c.ListingType) << c.File;
    EXPECT_EQ(set.Destination, c.Destination) << c.File;
    EXPECT_EQ(set.PortName, c.PortName) << c.File;
  }
}

// One bad line discards the whole file: C, F, LPT1 loads as A, D, CON, without keeping the valid
// C. Lower case, H as listing type and lines ended by LF alone are refused too.
TEST(SettingsFile, DamagedFileCountsAsMissing) {
  const std::string files[] = {
      "",
      "C\r\n",
      "a\r\nd\r\nLPT1\r\n",
      "\r\nA\r\nLPT1\r\n",
      "C\nA\nLPT2\n",
      "H\r\nA\r\nLPT1\r\n",
      "C\r\nF\r\nLPT1\r\n",
      std::string("\0\xff\x1a\x1b[2J", 7),
  };
  for (const std::string& file : files) {
    TestPlatform tp;
    tp.ProgramDir.WriteFile(kIni, file);
    Settings set = Loaded(tp);
    EXPECT_EQ(set.ListingType, 'A') << file;
    EXPECT_EQ(set.Destination, 'D') << file;
    EXPECT_EQ(set.PortName, "CON") << file;
  }
}

TEST(SettingsFile, TextFileDestinationIsStoredAsTheScreen) {
  TestPlatform tp;
  Settings set;
  set.ListingType = 'B';
  set.Destination = 'A';
  set.PortName = "C:\\OUT.TXT";
  set.ToTextFile = true;
  // The save also changes the value passed in: the caller's Destination and PortName become the D
  // and CON that were written.
  SaveSettings(tp.Plat, set);
  EXPECT_EQ(tp.ProgramDir.ReadFile(kIni), "B\r\nD\r\nCON\r\n");
  EXPECT_EQ(set.Destination, 'D');
  EXPECT_EQ(set.PortName, "CON");
}

TEST(SettingsFile, ReadOnlyFolderIsSilentlyLeftAlone) {
  TestPlatform tp;
  chmod(tp.ProgramDir.Path().c_str(), 0555);
  dos::ClearWindow(tp.Plat.con);
  {
    // Root may write into a 0555 folder, so where the bits have no effect the save would succeed
    // and the test could show nothing.
    PermissionBitsHold hold;
    if (!hold.Holds()) GTEST_SKIP() << "permission bits do not hold";
    dos::ScreenModel before = tp.Plat.con.Screen;
    Settings set;
    SaveSettings(tp.Plat, set);
    EXPECT_EQ(memcmp(before.Chars, tp.Plat.con.Screen.Chars, sizeof before.Chars), 0);
  }
  EXPECT_NE(access((tp.ProgramDir / kIni).c_str(), F_OK), 0);
}

TEST(SettingsFile, ReadOnlyFileIsKeptAsItWas) {
  TestPlatform tp;
  tp.ProgramDir.WriteFile(kIni, "C\r\nA\r\nLPT2\r\n");
  // The folder stays writable here, so replacing the file by a rename would succeed despite mode
  // 0444. The save has to respect the old file's own mode.
  chmod((tp.ProgramDir / kIni).c_str(), 0444);
  Settings set;
  SaveSettings(tp.Plat, set);
  EXPECT_EQ(tp.ProgramDir.ReadFile(kIni), "C\r\nA\r\nLPT2\r\n");
}

// An installed copy keeps its settings in the user's folder, made at the first save; a drive
// mapped onto Z: does not move them.
TEST(SettingsFile, LiveInTheSettingsFolderWhateverZIs) {
  TestPlatform tp;
  TempDir config;
  std::string folder = config / "home/.config/torviks";
  tp.Plat.dos.SettingsDir = folder;
  Settings set = Loaded(tp);
  EXPECT_EQ(set.PortName, "CON");
  EXPECT_NE(access(folder.c_str(), F_OK), 0) << "a load made the folder";
  set.ListingType = 'C';
  SaveSettings(tp.Plat, set);
  EXPECT_EQ(config.ReadFile("home/.config/torviks/TORVIKS.INI"), "C\r\nD\r\nCON\r\n");
  EXPECT_NE(access((config / "home/.config/torviks/TORVIKS.$$$").c_str(), F_OK), 0);
  EXPECT_NE(access((tp.ProgramDir / kIni).c_str(), F_OK), 0);

  TempDir elsewhere;
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(tp.Plat.dos, "Z: = " + elsewhere.Path(), "/", error)) << error;
  config.WriteFile("home/.config/torviks/TORVIKS.INI", "B\r\nA\r\nLPT2\r\n");
  set = Loaded(tp);
  EXPECT_EQ(set.ListingType, 'B');
  EXPECT_EQ(set.PortName, "LPT2");
  SaveSettings(tp.Plat, set);
  EXPECT_EQ(config.ReadFile("home/.config/torviks/TORVIKS.INI"), "B\r\nA\r\nLPT2\r\n");
  EXPECT_NE(access((elsewhere / kIni).c_str(), F_OK), 0);
}

// No folder at all (no home, a program folder that cannot be written): nothing is kept.
TEST(SettingsFile, WithoutASettingsFolderNothingIsKept) {
  TestPlatform tp;
  tp.Plat.dos.SettingsDir = "";
  // The C in this file must not be picked up: an empty SettingsDir does not fall back to the
  // program folder, neither for loading nor for saving.
  tp.ProgramDir.WriteFile(kIni, "C\r\nA\r\nLPT2\r\n");
  Settings set = Loaded(tp);
  EXPECT_EQ(set.ListingType, 'A');
  SaveSettings(tp.Plat, set);
  EXPECT_EQ(tp.ProgramDir.ReadFile(kIni), "C\r\nA\r\nLPT2\r\n");
}

}  // namespace
