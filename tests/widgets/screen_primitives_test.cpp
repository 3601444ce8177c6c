// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/screen_primitives.h"

#include <gtest/gtest.h>

#include "support/test_platform.h"

namespace {

using testing_support::TestPlatform;

// Exercises cursor shapes, clearing from a row down, waiting for Enter and clipped text output on
// a headless console. The tests set up a known screen, shape or key queue, make the call and read
// cells and cursor back. FillScreen gives ClearFromRow and WriteAt a background on which stray
// writes or a scroll would show.
std::string Row(const dos::Console& con, int row) {
  return dos::ScreenRow(con, row);
}

// Writing column 80 of row 25 would scroll the screen, so the last row gets 79 characters and its
// corner stays blank.
void FillScreen(dos::Console& con, char c) {
  for (int row = 1; row <= dos::kScreenRows; ++row) {
    dos::MoveCursor(con, 1, row);
    dos::WriteText(con, std::string(row == dos::kScreenRows ? 79 : 80, c));
  }
}

struct Shape {
  uint8_t Start, End;
};

Shape CursorShape(const dos::Console& con) {
  Shape s{};
  dos::GetCursorShape(con, s.Start, s.End);
  return s;
}

TEST(CursorShape, HideTwiceShowOnceRestoresScanLines) {
  TestPlatform tp;
  dos::Console& con = tp.Plat.con;
  dos::SetCursorShape(con, 2, 5);
  // Hiding sets bit 0x20 in both scan lines, so 2 and 5 read as 0x22 and 0x25. Hiding again must
  // change nothing, or one ShowCursor would not bring them back.
  HideCursor(con);
  EXPECT_EQ(CursorShape(con).Start, 0x22);
  EXPECT_EQ(CursorShape(con).End, 0x25);
  HideCursor(con);
  ShowCursor(con);
  EXPECT_EQ(CursorShape(con).Start, 2);
  EXPECT_EQ(CursorShape(con).End, 5);
}

TEST(CursorShape, BlockAndNormalFollowTheVideoMode) {
  struct Case {
    uint8_t Mode;
    Shape Block, Normal;
  } cases[] = {{3, {0, 7}, {6, 7}}, {7, {0, 12}, {11, 12}}};
  for (const Case& c : cases) {
    dos::HeadlessBackend keys(0x07, c.Mode);
    dos::Console con;
    dos::InitConsole(con, &keys);
    HideCursor(con);
    BlockCursor(con);  // also makes the hidden cursor visible
    EXPECT_EQ(CursorShape(con).Start, c.Block.Start) << "mode " << int(c.Mode);
    EXPECT_EQ(CursorShape(con).End, c.Block.End) << "mode " << int(c.Mode);
    HideCursor(con);
    NormalCursor(con);
    EXPECT_EQ(CursorShape(con).Start, c.Normal.Start) << "mode " << int(c.Mode);
    EXPECT_EQ(CursorShape(con).End, c.Normal.End) << "mode " << int(c.Mode);
  }
}

TEST(ClearFromRow, BlanksFromRowToBottomInCurrentAttributeAndHomesCursor) {
  // Row 0 is treated like row 1, while row 26 lies below the screen and clears nothing; the cursor
  // goes home in either case.
  struct Case {
    int Row;
    int FirstBlank;  // 26: nothing is blanked
  } cases[] = {{1, 1}, {13, 13}, {25, 25}, {0, 1}, {26, 26}};
  for (const Case& c : cases) {
    TestPlatform tp;
    dos::Console& con = tp.Plat.con;
    FillScreen(con, 'X');
    dos::SetBackground(con, 1);
    dos::SetForeground(con, 15);
    ClearFromRow(con, c.Row);
    for (int row = 1; row <= dos::kScreenRows; ++row) {
      bool blank = row >= c.FirstBlank;
      std::string expect(80, blank ? ' ' : 'X');
      if (!blank && row == dos::kScreenRows) expect[79] = ' ';
      EXPECT_EQ(Row(con, row), expect) << "ClearFromRow(" << c.Row << ") row " << row;
      if (blank) {
        EXPECT_EQ(dos::CellAttr(con, 80, row), 0x1F) << "row " << row;
      }
    }
    EXPECT_EQ(con.Screen.CursorCol, 1);
    EXPECT_EQ(con.Screen.CursorRow, 1);
    // The text window must span the whole screen again, or later output would be confined to part
    // of it.
    EXPECT_EQ(con.Screen.WinTop, 1);
    EXPECT_EQ(con.Screen.WinBottom, dos::kScreenRows);
  }
}

TEST(WaitForEnter, OnlyEnterEndsTheWait) {
  TestPlatform tp;
  dos::Console& con = tp.Plat.con;
  tp.Keys.Type("x\x1b ");
  tp.Keys.Press(dos::ExtKey(dos::kScanUp));
  tp.Keys.Press(dos::ExtKey(0x0D));  // an extended key whose scan code equals Enter's code
  tp.Keys.Type("\rQ");
  dos::MoveCursor(con, 10, 4);
  WaitForEnter(con);
  // Q stays queued: the wait reads nothing beyond Enter.
  EXPECT_EQ(tp.Keys.KeysLeft(), 1u);
  EXPECT_EQ(con.Beeps, 0);
  EXPECT_EQ(CursorShape(con).Start, 6);
  EXPECT_EQ(con.Screen.CursorCol, 1);
  // The wait ends with a new line, from column 10, row 4 to column 1, row 5.
  EXPECT_EQ(con.Screen.CursorRow, 5);
}

TEST(WriteAt, KeepsOnlyWhatLiesOnTheScreen) {
  TestPlatform tp;
  dos::Console& con = tp.Plat.con;
  FillScreen(con, '.');
  // Text is clipped on both sides: from column 78 ABC fits, and from column -1 the A and B fall
  // away so that C lands in column 1. On row 25 the text stops at column 79, since filling the
  // corner would scroll.
  WriteAt(con, 78, 3, "ABCDE");
  WriteAt(con, -1, 5, "ABCDE");
  WriteAt(con, 79, 25, "ABCDE");
  WriteAt(con, 1, 26, "ABCDE");
  WriteAt(con, 1, 0, "ABCDE");
  // Control characters take one cell each as ?, so the bell does not sound and the line ends do
  // not move the cursor.
  WriteAt(con, 1, 24, "a\ab\bc\nd\re");
  EXPECT_EQ(Row(con, 1), std::string(80, '.'));  // the screen did not scroll
  EXPECT_EQ(Row(con, 3).substr(76), ".ABC");
  EXPECT_EQ(Row(con, 4), std::string(80, '.'));
  EXPECT_EQ(Row(con, 5).substr(0, 4), "CDE.");
  EXPECT_EQ(Row(con, 25).substr(77), ".A ");
  EXPECT_EQ(Row(con, 24).substr(0, 10), "a?b?c?d?e.");
  EXPECT_EQ(con.Beeps, 0);
}

}  // namespace
