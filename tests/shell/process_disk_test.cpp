// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/process_disk.h"

#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "shell/program.h"
#include "support/test_platform.h"
#include "support/text_lines.h"
#include "text_file_run.h"
#include "widgets/pick_list.h"

namespace {

using testing_support::CrLfLines;
using testing_support::TestPlatform;

// LPT1 leads into a folder that does not exist, so the port cannot be opened. The first call stops
// at the message box because no key is queued; the second, given Enter, returns normally with the
// depth and current directory as they were set.
TEST(ProcessDisk, UnavailablePortEndsTheRunBeforeAnythingIsRead) {
  TestPlatform tp;
  tp.Root.MakeDir("SUB");
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(tp.Plat.dos, "LPT1 = " + tp.Root / "none/lp0\n", "/", error))
      << error;
  ASSERT_EQ(dos::ChangeDir(tp.Plat.dos, "C:\\SUB"), 0);
  Program prog(tp.Plat);
  prog.Set.Destination = 'A';
  prog.Set.PortName = "LPT1";
  prog.Set.StartPath = "C:\\SUB";
  // A full run leaves 1 here, as the text file test shows, so a surviving 7 tells that ProcessDisk
  // returned before it reset the depth.
  prog.Rep.StartDepth = 7;
  EXPECT_THROW(ProcessDisk(prog), dos::KeysExhausted);  // waiting on the message box
  EXPECT_NE(dos::ScreenRow(tp.Plat.con, 21).find("That printer/port is NOT currently available"),
            std::string::npos);
  tp.Keys.Type("\r");
  ProcessDisk(prog);
  EXPECT_EQ(prog.Rep.StartDepth, 7);
  EXPECT_EQ(dos::GetCurrentDir(tp.Plat.dos), "C:\\SUB");
}

TEST(ProcessDisk, TextFileRunWritesHeaderSectionsAndSummary) {
  TestPlatform tp;
  tp.Root.WriteFile("W/A.TXT", "hello");
  tp.Root.SetTime("W/A.TXT", 1991, 4, 9, 5, 0);
  tp.Root.MakeDir("OUT");
  Program prog(tp.Plat);
  UseTextFile(prog, 'B', "C:\\OUT\\CAT.TXT");
  prog.Set.StartPath = "C:\\W";
  dos::SetBackground(tp.Plat.con, 1);  // as the menu leaves it
  ProcessDisk(prog);
  EXPECT_EQ(prog.Rep.StartDepth, 1);
  std::vector<std::string> lines = CrLfLines(tp.Root.ReadFile("OUT/CAT.TXT"));
  ASSERT_EQ(lines.size(), 9u);
  // Only the 12 characters of "Entire disk:" are compared; whatever figures follow them are cut
  // off.
  lines[7] = lines[7].substr(0, 12);
  std::vector<std::string> want = {
      "",
      "No label -- Sun Jan 05, 1992  03:07Pm",
      "",
      "C:\\W",
      "A        TXT        5\t04-09-1991    5:00Am  A...",
      "",
      "This listing:     1  files       0K bytes",
      "Entire disk:",
      "",
  };
  EXPECT_EQ(lines, want);
  EXPECT_EQ(dos::ScreenRow(tp.Plat.con, 12).substr(34, 10), "Working...");
  // 0x17 is background 1 in the high four bits and light grey 7 in the low four, so the top left
  // cell still has the menu's blue after the run.
  EXPECT_EQ(dos::CellAttr(tp.Plat.con, 1, 1), 0x17);
}

TEST(ProcessDisk, ScreenCatalogueIsLightGreyWhateverTheMenuLeftCurrent) {
  TestPlatform tp;
  tp.Root.WriteFile("W/A.TXT", "hello");
  Program prog(tp.Plat);
  prog.Set.Destination = 'D';
  prog.Set.PortName = "CON";
  prog.Set.StartPath = "C:\\W";
  dos::Console& con = tp.Plat.con;
  // The main menu's pick-list leaves cyan on blue current when it returns.
  const std::string item = "Process disk";
  // The first Enter picks the list's one item, the second answers the closing prompt. Both are
  // queued beforehand, since waiting with no key left throws.
  tp.Keys.Type("\r\r");
  ASSERT_EQ(PickList(con, 1, 1, 1, 3, 80, "TORVIKS V2.0", 1, &item), 1);
  ProcessDisk(prog);
  ASSERT_EQ(dos::ScreenRow(con, 4).substr(0, 5), "A    ");
  int written = 0, lightGreyOnBlack = 0;
  for (int row = 1; row <= dos::kScreenRows; ++row) {
    for (int col = 1; col <= dos::kScreenCols; ++col) {
      // Columns count from 1 but the row's string from 0. Blanks are skipped, so their attributes
      // are not tested.
      if (dos::ScreenRow(con, row)[col - 1] == ' ') continue;
      ++written;
      if (dos::CellAttr(con, col, row) == 0x07) ++lightGreyOnBlack;
    }
  }
  // Without a minimum, a blank screen would pass the next check as 0 equal to 0.
  EXPECT_GT(written, 100);  // header, section, summary and the closing prompt
  EXPECT_EQ(lightGreyOnBlack, written);
}

TEST(ProcessDisk, DiskTagAsksForCommentsAndWalksNoDirectory) {
  TestPlatform tp;
  tp.Root.WriteFile("A.TXT", "hello");
  tp.Root.MakeDir("OUT");
  Program prog(tp.Plat);
  UseTextFile(prog, 'F', "C:\\OUT\\TAG.TXT");
  prog.Set.StartPath = "C:";
  tp.Keys.Type("first\rsecond\r");
  ProcessDisk(prog);
  std::vector<std::string> lines = CrLfLines(tp.Root.ReadFile("OUT/TAG.TXT"));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], "No label");
  EXPECT_EQ(lines[3], "first");
  EXPECT_EQ(lines[4], "second");
  EXPECT_NE(lines[5].find("K free"), std::string::npos);
  // Both typed answers were consumed; a run that asked for one comment would leave keys here.
  EXPECT_EQ(tp.Keys.KeysLeft(), 0u);
}

}  // namespace
