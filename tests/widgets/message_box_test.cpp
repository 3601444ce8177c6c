// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/message_box.h"

#include <gtest/gtest.h>

#include "support/test_platform.h"

namespace {

using testing_support::TestPlatform;

// Checks the message box cell by cell: the frame around the text while the box waits for Enter,
// and the screen it leaves behind afterwards. Running out of scripted keys throws inside the wait,
// which lets the first test look at the box before it is cleared. The expected rows are 71 columns
// wide, 69 between two borders.
const std::string kTop = "\xC9" + std::string(69, '\xCD') + "\xBB";
const std::string kPrompt = "\xBA  Press <ENTER> to continue." + std::string(41, ' ') + "\xBA";
const std::string kBottom = "\xC8" + std::string(69, '\xCD') + "\xBC";

// The box as it stands while MessageBox waits for Enter: the script holds no key, so the wait
// ends the call there.
void ShowWithoutEnter(TestPlatform& tp, const std::string& text) {
  EXPECT_THROW(MessageBox(tp.Plat.con, text), dos::KeysExhausted);
}

std::string BoxColumns(const dos::Console& con, int row) {
  return dos::ScreenRow(con, row).substr(4, 71);
}

TEST(MessageBox, DrawsTheFixedBoxAroundTheText) {
  struct Case {
    std::string Text;
    std::string Shown;  // the 67 columns after the two leading blanks
  } cases[] = {
      {"", std::string(67, ' ')},
      {"That file cannot be accessed!", "That file cannot be accessed!" + std::string(38, ' ')},
      {std::string(66, 'x') + "!", std::string(66, 'x') + "!"},
      // A long text keeps its end, which says what went wrong.
      {"C:\\" + std::string(61, 'D') + " is an invalid path!",
       "..." + std::string(44, 'D') + " is an invalid path!"},
  };
  // In the last case 3 + 61 + 20 = 84 characters must fit in 67, so three dots and the last 64
  // remain: 44 D's and the message.
  for (const Case& c : cases) {
    TestPlatform tp;
    // The box keeps this background and brings its own foreground 12, hence 0x1C.
    dos::SetBackground(tp.Plat.con, 1);
    ShowWithoutEnter(tp, c.Text);
    EXPECT_EQ(BoxColumns(tp.Plat.con, 20), kTop);
    EXPECT_EQ(BoxColumns(tp.Plat.con, 21), "\xBA  " + c.Shown + "\xBA") << c.Text;
    EXPECT_EQ(BoxColumns(tp.Plat.con, 22), kPrompt);
    EXPECT_EQ(BoxColumns(tp.Plat.con, 23), kBottom);
    EXPECT_EQ(dos::ScreenRow(tp.Plat.con, 21).substr(75), std::string(5, ' '));
    for (int col : {5, 7, 75}) EXPECT_EQ(dos::CellAttr(tp.Plat.con, col, 21), 0x1C) << col;
  }
}

TEST(MessageBox, EnterClearsTheLowerScreenAndLeavesWhiteAtHome) {
  TestPlatform tp;
  dos::Console& con = tp.Plat.con;
  dos::SetBackground(con, 1);
  dos::MoveCursor(con, 1, 19);
  dos::WriteText(con, "kept");
  // Neither a nor Esc ends the wait; Enter does.
  tp.Keys.Type("a\x1b\r");
  MessageBox(con, "That printer/port is NOT currently available");
  EXPECT_EQ(tp.Keys.KeysLeft(), 0u);
  EXPECT_EQ(dos::ScreenRow(con, 19).substr(0, 4), "kept");
  // Clearing runs on to row 25, though the box itself ends at row 23.
  for (int row = 20; row <= 25; ++row) {
    EXPECT_EQ(dos::ScreenRow(con, row), std::string(80, ' ')) << row;
    EXPECT_EQ(dos::CellAttr(con, 40, row), 0x1F) << row;
  }
  EXPECT_EQ(con.Screen.TextAttr, 0x1F);
  EXPECT_EQ(con.Screen.CursorCol, 1);
  EXPECT_EQ(con.Screen.CursorRow, 1);
}

}  // namespace
