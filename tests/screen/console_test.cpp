// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_stop.h"
#include "screen/headless_backend.h"
#include "support/test_platform.h"

namespace {

using dos::CellAttr;
using dos::Console;
using dos::HeadlessBackend;
using dos::ScreenRow;

// Gives the full-width row that ScreenRow returns. The text must fit in one row: a longer one
// would wrap the unsigned subtraction to a huge count.
std::string Pad(const std::string& s) {
  return s + std::string(dos::kScreenCols - s.size(), ' ');
}

// Each test starts with a fresh console and key queue. A break request is not held in the console
// but shared by the whole process, so it is cleared before and after each test.
struct ConsoleTest : testing::Test {
  void SetUp() override {
    dos::ClearInterrupts();
    dos::InitConsole(con, &keys);
  }
  void TearDown() override { dos::ClearInterrupts(); }

  // Fills every row with its own letter, so moved and untouched cells can be told apart.
  void FillRows() {
    for (int row = 1; row <= dos::kScreenRows; ++row) {
      dos::MoveCursor(con, 1, row);
      // One column is left blank, since writing the last cell of the bottom row would scroll the
      // screen. Row 1 becomes 79 A's and a blank, row 25 79 Y's and a blank.
      dos::WriteText(con, std::string(dos::kScreenCols - 1, static_cast<char>('A' + row - 1)));
    }
  }

  // Declared before the console that is given its address, so it is destroyed after it.
  HeadlessBackend keys;
  Console con;
};

TEST_F(ConsoleTest, StartsFromTheBackendAttributeWithBlinkCleared) {
  HeadlessBackend blinking(0x9E, 3);
  dos::InitConsole(con, &blinking);
  // 0x9E without the blink bit 0x80 is 0x1E.
  EXPECT_EQ(con.Screen.NormAttr, 0x1E);
  EXPECT_EQ(con.Screen.TextAttr, 0x1E);
  EXPECT_EQ(ScreenRow(con, 25), Pad(""));
}

TEST_F(ConsoleTest, ColourSettersReplaceOnlyTheirBits) {
  con.Screen.TextAttr = 0x9F;  // blink, blue background, white
  dos::SetForeground(con, 3);
  // The foreground takes the whole low half of the byte, so the intensity bit 0x08 goes off with
  // the old colour.
  EXPECT_EQ(con.Screen.TextAttr, 0x93);
  dos::SetBackground(con, 6);
  // Blink 0x80 stays, background 6 gives 0x60 and foreground 3 is untouched: 0xE3.
  EXPECT_EQ(con.Screen.TextAttr, 0xE3);
  dos::SetIntensity(con, true);
  EXPECT_EQ(con.Screen.TextAttr, 0xEB);
  dos::SetIntensity(con, false);
  EXPECT_EQ(con.Screen.TextAttr, 0xE3);
  dos::UseNormalAttribute(con);
  EXPECT_EQ(con.Screen.TextAttr, 0x07);
}

TEST_F(ConsoleTest, CursorMovesAreRelativeToTheWindowAndIgnoredOutsideIt) {
  dos::SetWindow(con, 11, 6, 30, 10);  // 20 columns, 5 rows
  EXPECT_EQ(con.Screen.CursorCol, 11);
  EXPECT_EQ(con.Screen.CursorRow, 6);
  struct Move {
    int Col, Row;
    bool Taken;
  };
  const Move moves[] = {{1, 1, true},  {20, 5, true}, {21, 5, false}, {20, 6, false},
                        {0, 3, false}, {3, 0, false}, {7, 2, true}};
  int col = 1, row = 1;
  for (const Move& m : moves) {
    dos::MoveCursor(con, m.Col, m.Row);
    // A refused move leaves the expected position at the last one taken, so a clamped move would
    // fail here.
    if (m.Taken) col = m.Col, row = m.Row;
    EXPECT_EQ(dos::WhereCol(con), col) << m.Col << "," << m.Row;
    EXPECT_EQ(dos::WhereRow(con), row) << m.Col << "," << m.Row;
  }
  // Window column 7 from screen column 11 is 11 + 7 - 1 = 17; row 2 from row 6 is 7.
  EXPECT_EQ(con.Screen.CursorCol, 17);
  EXPECT_EQ(con.Screen.CursorRow, 7);
}

TEST_F(ConsoleTest, ClearWindowBlanksOnlyTheWindowInTheCurrentAttribute) {
  FillRows();
  dos::SetWindow(con, 3, 2, 5, 3);
  // Moves away from the corner, so that the last two checks show the clear bringing the cursor
  // home.
  dos::MoveCursor(con, 2, 2);
  dos::SetBackground(con, 1);
  dos::ClearWindow(con);
  EXPECT_EQ(ScreenRow(con, 1), Pad(std::string(79, 'A')));
  EXPECT_EQ(ScreenRow(con, 2), Pad("BB   " + std::string(74, 'B')));
  EXPECT_EQ(ScreenRow(con, 3), Pad("CC   " + std::string(74, 'C')));
  // Background 1 over the normal 0x07 gives 0x17; column 6 lies just right of the window and keeps
  // 0x07.
  EXPECT_EQ(CellAttr(con, 3, 2), 0x17);
  EXPECT_EQ(CellAttr(con, 6, 2), 0x07);
  EXPECT_EQ(dos::WhereCol(con), 1);
  EXPECT_EQ(dos::WhereRow(con), 1);
}

TEST_F(ConsoleTest, TextWrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
  FillRows();
  dos::SetWindow(con, 2, 2, 5, 3);  // 4 columns, 2 rows
  dos::SetBackground(con, 4);
  dos::WriteText(con, "abcdefghij");
  // abcd is scrolled away, efgh moves up, ij stands on the new bottom row.
  EXPECT_EQ(ScreenRow(con, 1), Pad(std::string(79, 'A')));
  EXPECT_EQ(ScreenRow(con, 2), Pad("Befgh" + std::string(74, 'B')));
  EXPECT_EQ(ScreenRow(con, 3), Pad("Cij  " + std::string(74, 'C')));
  EXPECT_EQ(ScreenRow(con, 4), Pad(std::string(79, 'D')));
  EXPECT_EQ(CellAttr(con, 4, 3), 0x47);  // blanked by the scroll in the current attribute
  EXPECT_EQ(CellAttr(con, 6, 3), 0x07);
  EXPECT_EQ(dos::WhereCol(con), 3);
  EXPECT_EQ(dos::WhereRow(con), 2);
}

// The scroll comes with the write itself, not with the next character: x is already on row 24 and
// the cursor at the start of row 25.
TEST_F(ConsoleTest, WritingTheBottomRightCellScrollsTheScreen) {
  dos::MoveCursor(con, 80, 25);
  dos::WriteText(con, "x");
  EXPECT_EQ(ScreenRow(con, 24), std::string(79, ' ') + "x");
  EXPECT_EQ(ScreenRow(con, 25), Pad(""));
  EXPECT_EQ(dos::WhereCol(con), 1);
  EXPECT_EQ(dos::WhereRow(con), 25);
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursorAndBelBeeps) {
  dos::SetWindow(con, 5, 1, 80, 25);
  // X replaces b, CR returns to the window's first column and Y replaces a. LF keeps the column,
  // so Z lands under X. The third backspace stops at the window's left edge, and Q goes there.
  dos::WriteText(con, "ab\bX\x07\rY\nZ\b\b\bQ");
  EXPECT_EQ(ScreenRow(con, 1), Pad("    YX"));
  EXPECT_EQ(ScreenRow(con, 2), Pad("    QZ"));
  EXPECT_EQ(con.Beeps, 1);
  dos::Beep(con);
  EXPECT_EQ(con.Beeps, 2);
}

// A width below the text's length, zero or negative adds no blanks and cuts nothing off. The bar
// marks where the field ended, which trailing blanks would hide.
TEST_F(ConsoleTest, FieldsAreRightAligned) {
  struct Case {
    std::string Text;
    int Width;
    std::string Shown;
  };
  const Case cases[] = {{"ab", 5, "   ab|"}, {"abc", 2, "abc|"}, {"abc", 3, "abc|"},
                        {"", 3, "   |"},     {"", 0, "|"},       {"x", -4, "x|"}};
  for (const Case& c : cases) {
    dos::ClearWindow(con);
    dos::WriteField(con, c.Text, c.Width);
    dos::WriteText(con, "|");
    EXPECT_EQ(ScreenRow(con, 1), Pad(c.Shown)) << c.Text << " in " << c.Width;
  }
}

TEST_F(ConsoleTest, LineEndGoesToTheWindowsFirstColumnAndScrollsAtItsBottom) {
  dos::SetWindow(con, 10, 20, 40, 21);
  dos::WriteText(con, "one");
  dos::WriteLineEnd(con);
  dos::WriteText(con, "two");
  EXPECT_EQ(dos::WhereCol(con), 4);
  EXPECT_EQ(dos::WhereRow(con), 2);
  // The cursor is on the window's bottom row, so "one" scrolls away and "two" moves up to screen
  // row 20.
  dos::WriteLineEnd(con);
  dos::WriteText(con, "three");
  EXPECT_EQ(ScreenRow(con, 20), Pad(std::string(9, ' ') + "two"));
  EXPECT_EQ(ScreenRow(con, 21), Pad(std::string(9, ' ') + "three"));
  EXPECT_EQ(ScreenRow(con, 22), Pad(""));
}

TEST_F(ConsoleTest, CursorShapeFollowsTheVideoMode) {
  uint8_t start = 0, end = 0;
  dos::GetCursorShape(con, start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
  dos::SetCursorShape(con, 0x26, 0x27);
  dos::GetCursorShape(con, start, end);
  EXPECT_EQ(start, 0x26);
  EXPECT_EQ(end, 0x27);

  HeadlessBackend mono(0x07, 7);
  dos::InitConsole(con, &mono);
  EXPECT_EQ(dos::VideoMode(con), 7);
  dos::GetCursorShape(con, start, end);
  EXPECT_EQ(start, 11);
  EXPECT_EQ(end, 12);

  // Mode 0x12 is not kept: the console reports text mode 3 instead.
  HeadlessBackend graphics(0x07, 0x12);
  dos::InitConsole(con, &graphics);
  EXPECT_EQ(dos::VideoMode(con), 3);
}

TEST_F(ConsoleTest, ExtendedKeysReadAsZeroThenTheirScanCode) {
  keys.Type("a");
  keys.Press(dos::ExtKey(dos::kScanUp));
  keys.Type("\r");
  EXPECT_EQ(dos::ReadKey(con), 'a');
  EXPECT_EQ(dos::ReadKey(con), 0);
  // The scan code still to be read counts as a waiting key, though the zero before it has been
  // taken.
  EXPECT_TRUE(dos::KeyWaiting(con));
  EXPECT_EQ(dos::ReadKey(con), dos::kScanUp);
  EXPECT_EQ(dos::ReadKey(con), '\r');
  EXPECT_FALSE(dos::KeyWaiting(con));
  EXPECT_THROW(dos::ReadKey(con), dos::KeysExhausted);
}

TEST_F(ConsoleTest, FlushDropsTypedAheadKeysAndAHalfReadExtendedKey) {
  keys.Press(dos::ExtKey(dos::kScanDel));
  // Leaves the scan code pending inside the console. If the flush dropped only the backend's keys,
  // the last read would give that code instead of q.
  EXPECT_EQ(dos::ReadKey(con), 0);
  keys.Type("xyz");
  dos::FlushKeys(con);
  EXPECT_FALSE(dos::KeyWaiting(con));
  keys.Type("q");
  EXPECT_EQ(dos::ReadKey(con), 'q');
}

// Records what the backend was shown, to see that a key wait brings the screen up to date.
struct RecordingBackend : HeadlessBackend {
  // Keeps the first five characters of the top row for forced updates only. The length is given
  // because the row is raw bytes, not a terminated string.
  void Present(const dos::ScreenModel& screen, bool force) override {
    if (force) ForcedRows.push_back(std::string(reinterpret_cast<const char*>(screen.Chars[0]), 5));
  }
  std::vector<std::string> ForcedRows;
};

TEST_F(ConsoleTest, KeyWaitsAndPresentBringTheScreenUpToDate) {
  RecordingBackend rec;
  dos::InitConsole(con, &rec);
  rec.Type("k");
  dos::WriteText(con, "hello");
  // Writing alone forces no update; the key read below and the explicit Present force one each.
  EXPECT_TRUE(rec.ForcedRows.empty());
  dos::ReadKey(con);
  dos::WriteText(con, "\rworld");
  dos::Present(con);
  EXPECT_EQ(rec.ForcedRows, (std::vector<std::string>{"hello", "world"}));
}

TEST_F(ConsoleTest, BreakIsNoticedAtTheNextConsoleReadOrWrite) {
  using Operation = void (*)(Console&);
  // Captureless lambdas, so that each converts to a plain function pointer.
  const Operation operations[] = {
      [](Console& c) { dos::WriteText(c, "x"); }, [](Console& c) { dos::WriteField(c, "x", 3); },
      [](Console& c) { dos::WriteLineEnd(c); },   [](Console& c) { dos::ClearWindow(c); },
      [](Console& c) { dos::ReadKey(c); },        [](Console& c) { dos::KeyWaiting(c); },
  };
  // This key must survive the loop: it shows that ReadKey notices the break before it takes a key.
  keys.Type("k");
  for (Operation op : operations) {
    dos::RequestBreak();
    EXPECT_EQ(testing_support::StopOf([&] { op(con); }).ExitCode, 255);
    // Keeps one operation's request from reaching the next, so each is tested against its own.
    dos::ClearInterrupts();
  }
  // The writes were stopped before any character reached the screen.
  EXPECT_EQ(ScreenRow(con, 1), Pad(""));
  EXPECT_EQ(keys.KeysLeft(), 1u);
}

}  // namespace
