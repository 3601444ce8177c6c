// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/field_editor.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "key_script.h"
#include "support/test_platform.h"

namespace {

using namespace console_test;
using testing_support::TestPlatform;

// Drives the one-line field editor with scripted keys on a headless console and compares text,
// cursor, beeps and ending with expected values. The table test goes through Edit, which queues a
// script and runs EditField once; the screen-edge and cursor-shape tests call EditField directly.
// The last test feeds pseudo-random keys to HandleFieldKey and checks the field state after each.
// Keys must be queued before a call, because reading from an empty queue throws instead of
// waiting.
const char kPrompt[] = "Type(s)? ";
constexpr int kRow = 16;
constexpr int kColumn = 5;
// Text that already holds the filler character counts up to that character, so this is edited as
// "AB" and the CD is dropped.
const std::string kWithPlaceholder = std::string("AB") + Placeholder + "CD";
// sizeof counts the closing null, hence the - 1: 5 + 10 - 1 = 14, the column right after the nine
// prompt characters.
constexpr int kFirst = kColumn + sizeof kPrompt - 1;  // the field's first column

struct Outcome {
  std::string Text;
  bool Escaped = false;
  char PendingKey = 0;
};

struct EditCall {
  std::string Text;
  int Length = 5;
  char Mode = 'O';
  int CharClass = 10;
  char PendingKey = 0;
};

Outcome Edit(TestPlatform& tp, const EditCall& call, const KeyScript& keys) {
  Feed(tp.Keys, keys);
  // Escaped starts out true so that a case expecting false also proves that EditField writes the
  // flag. PendingKey goes in as a key to be handled before the queue and comes back as the key
  // that ended the edit, or 0.
  Outcome out{call.Text, true, call.PendingKey};
  EditField(tp.Plat.con, kRow, kColumn, 11, 1, kPrompt, 15, 1, call.CharClass, call.Length,
            call.Mode, out.PendingKey, out.Text, out.Escaped);
  return out;
}

TEST(EditField, KeyScriptsGiveTextCursorAndEnding) {
  // Cursor and beeps are as the script leaves them. For "insert in middle", Right moves from 1 to
  // 2, X goes in there and pushes B and C along, giving AXBC with the cursor on 3.
  struct Case {
    const char* Name;
    EditCall Call;
    KeyScript Keys;
    std::string Text;
    // One-based within the field; a full field of 5 can report 6, the position just after its last
    // character.
    int CursorPos;
    long Beeps;
    bool Escaped = false;
    // Tab returns its character code, while Up, Down and Shift-Tab return their scan codes; Enter
    // and Esc leave 0.
    char PendingKey = 0;
  } cases[] = {
      {"enter at once", {"AB"}, {"\r"}, "AB", 1, 0},
      {"overwrite first", {"AB"}, {"X", End, "\r"}, "XB", 3, 0},
      {"overwrite extends", {"AB"}, {End, "C\r"}, "ABC", 4, 0},
      {"overwrite past end", {"ABCDE"}, {End, "X\r"}, "ABCDE", 6, 1},
      {"insert in middle", {"ABC", 5, 'I'}, {Right, "X\r"}, "AXBC", 3, 0},
      {"insert at end", {"AB", 5, 'I'}, {End, "C\r"}, "ABC", 4, 0},
      {"insert into full", {"ABCDE", 5, 'I'}, {"X\r"}, "ABCDE", 1, 1},
      {"insert fills up", {"ABCD", 5, 'I'}, {"XY\r"}, "XABCD", 2, 1},
      {"lower-case i", {"AB", 5, 'i'}, {"X\r"}, "XAB", 2, 0},
      {"ins toggles", {"ABC"}, {Right, Ins, "X", Ins, "Y\r"}, "AXYC", 4, 0},
      {"backspace mid", {"ABCDE"}, {Right, Right, Right, "\b\r"}, "ABDE", 3, 0},
      {"backspace full end", {"ABCDE"}, {End, "\b\r"}, "ABCD", 5, 0},
      {"backspace at 1", {"AB"}, {"\b\r"}, "AB", 1, 1},
      {"del on placeholder", {"ABC"}, {End, Del, "\r"}, "ABC", 4, 1},
      {"del past end", {"ABCDE"}, {End, Del, "\r"}, "ABCDE", 6, 1},
      {"del in middle", {"ABC"}, {Right, Del, "\r"}, "AC", 2, 0},
      {"del last of full", {"ABCDE"}, {End, Left, Del, "\r"}, "ABCD", 5, 0},
      {"ctrl-q at 2", {"ABC"}, {Right, "\x11\r"}, "A", 2, 0},
      {"ctrl-q at 1", {"ABC"}, {"\x11\r"}, "", 1, 0},
      {"right stops", {"AB"}, {Right, Right, Right, Right, "\r"}, "AB", 3, 2},
      {"left at 1", {"AB"}, {Left, "\r"}, "AB", 1, 1},
      {"home", {"ABC"}, {End, Home, "X\r"}, "XBC", 2, 0},
      {"other extended keys",
       {"AB"},
       {F1, dos::ExtKey(0x0D), dos::ExtKey(0x1B), "X\r"},
       "XB",
       2,
       3},
      {"unprintable", {"A"}, {End, "\xB0\x7F\x01\x1A\r"}, "A", 2, 4},
      {"class 7 dot", {"", 5, 'O', 7}, {".c\r"}, "c", 2, 1},
      {"class 8 dot", {"", 5, 'O', 8}, {"a.b\r"}, "a.b", 4, 0},
      {"class 2 blank", {"", 5, 'O', 2}, {" 1\r"}, "1", 2, 1},
      {"class 9 blank", {"", 5, 'O', 9}, {" \r"}, "", 1, 1},
      {"class 10 blank", {"", 5, 'O', 10}, {" x\r"}, " x", 3, 0},
      {"esc keeps text", {"AB"}, {"X\x1b"}, "XB", 2, 0, true},
      {"text cut", {"ABCDEFG"}, {"\x1b"}, "ABCDE", 1, 0, true},
      {"placeholder in text", {kWithPlaceholder}, {End, "\r"}, "AB", 3, 0},
      {"typed after the cut", {kWithPlaceholder}, {End, "X\r"}, "ABX", 4, 0},
      {"tab", {"AB"}, {"\t"}, "AB", 1, 0, false, '\x09'},
      {"up", {"AB"}, {Up}, "AB", 1, 0, false, '\x48'},
      {"down", {"AB"}, {Down}, "AB", 1, 0, false, '\x50'},
      {"shift-tab", {"AB"}, {ShiftTab}, "AB", 1, 0, false, '\x0F'},
      {"pending typed first", {"AB", 5, 'O', 10, 'Z'}, {"\r"}, "ZB", 2, 0},
      {"pending filtered", {"AB", 5, 'O', 2, 'Z'}, {"\r"}, "AB", 1, 1},
      {"pending esc", {"AB", 5, 'O', 10, 'Z'}, {"\x1b"}, "ZB", 2, 0, true},
      {"pending tab", {"AB", 5, 'O', 10, '\t'}, {}, "AB", 1, 0, false, '\x09'},
      {"length 0", {"ABC", 0}, {"x", Right, Del, "\b", End, "\r"}, "", 1, 4},
      {"negative length", {"ABC", -3}, {"x\r"}, "", 1, 1},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    Outcome out = Edit(tp, c.Call, c.Keys);
    EXPECT_EQ(out.Text, c.Text) << c.Name;
    EXPECT_EQ(tp.Plat.con.Screen.CursorCol, kFirst + c.CursorPos - 1) << c.Name;
    EXPECT_EQ(tp.Plat.con.Screen.CursorRow, kRow) << c.Name;
    EXPECT_EQ(tp.Plat.con.Beeps, c.Beeps) << c.Name;
    EXPECT_EQ(out.Escaped, c.Escaped) << c.Name;
    EXPECT_EQ(out.PendingKey, c.PendingKey) << c.Name;
    // A leftover key means the edit ended too early; an edit that ran on past the script would
    // have thrown instead.
    EXPECT_EQ(tp.Keys.KeysLeft(), 0u) << c.Name;
  }
}

TEST(EditField, ShowsPromptAndFieldInTheirColours) {
  TestPlatform tp;
  // Three Rights put the cursor on D and the backspace takes out C, so the fifth cell turns into
  // filler.
  Outcome out = Edit(tp, {"ABCDE"}, {Right, Right, Right, "\b\r"});
  const dos::Console& con = tp.Plat.con;
  EXPECT_EQ(dos::ScreenRow(con, kRow).substr(kColumn - 1, 15), "Type(s)? ABDE\xB0 ");
  EXPECT_EQ(dos::CellAttr(con, kColumn, kRow), 0x1B);
  EXPECT_EQ(dos::CellAttr(con, kFirst, kRow), 0x1F);
  EXPECT_EQ(dos::CellAttr(con, kFirst + 4, kRow), 0x1F);
  EXPECT_EQ(con.Screen.TextAttr, 0x1F);
}

TEST(EditField, CursorShapeFollowsTheMode) {
  struct Case {
    uint8_t VideoMode;
    char Mode;
    KeyScript Keys;
    uint8_t Start, End;
  } cases[] = {
      {3, 'O', {"\r"}, 0, 7},           {3, 'O', {Ins, "\r"}, 6, 7}, {3, 'I', {"\r"}, 6, 7},
      {3, 'O', {Ins, Ins, "\r"}, 0, 7}, {7, 'O', {"\r"}, 0, 12},     {7, 'I', {"\r"}, 11, 12},
  };
  for (const Case& c : cases) {
    // The block's height depends on the video mode, 0 to 7 in mode 3 and 0 to 12 in mode 7, so the
    // console is built here with the mode of the case. Insert mode keeps the bottom two lines.
    dos::HeadlessBackend keys(0x17, c.VideoMode);
    dos::Console con;
    dos::InitConsole(con, &keys);
    Feed(keys, c.Keys);
    char pending = 0;
    std::string text;
    bool escaped = false;
    EditField(con, 3, 1, 11, 1, "First comment: ", 15, 1, 10, 40, c.Mode, pending, text, escaped);
    EXPECT_EQ(con.Screen.CursorStart, c.Start) << int(c.VideoMode) << c.Mode;
    EXPECT_EQ(con.Screen.CursorEnd, c.End) << int(c.VideoMode) << c.Mode;
  }
}

TEST(EditField, FieldIsShortenedToStayOnTheRow) {
  TestPlatform tp;
  dos::Console& con = tp.Plat.con;
  dos::WriteText(con, "top line");
  char pending = 0;
  bool escaped = false;

  std::string text;
  tp.Keys.Type("abcdefg\r");
  // The prompt fills columns 70 to 75, which leaves room for 4 of the 20 cells asked for. The
  // first four letters fit; e, f and g beep.
  EditField(con, 25, 70, 11, 1, "Name: ", 15, 1, 10, 20, 'O', pending, text, escaped);
  EXPECT_EQ(text, "abcd");  // columns 76..79; the cursor needs column 80
  EXPECT_EQ(con.Beeps, 3);
  EXPECT_EQ(dos::ScreenRow(con, 25).substr(69), "Name: abcd ");
  EXPECT_EQ(con.Screen.CursorCol, 80);
  EXPECT_EQ(dos::ScreenRow(con, 1).substr(0, 8), "top line");

  text = "kept?";
  tp.Keys.Type("x\r");
  // The prompt alone runs off the row, so no room is left for a field: the old text is dropped and
  // the prompt is cut at column 80 rather than wrapped to row 11.
  EditField(con, 10, 78, 11, 1, "Long prompt: ", 15, 1, 10, 20, 'O', pending, text, escaped);
  EXPECT_EQ(text, "");
  EXPECT_EQ(dos::ScreenRow(con, 10).substr(77), "Lon");
  EXPECT_EQ(dos::ScreenRow(con, 11), std::string(80, ' '));
}

bool Printable(char c) {
  // The casts make the range test the same whether char is signed or not; the filler 0xB0 falls
  // outside it and can't pass for text.
  return static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) <= 0x7E;
}

// A failed ASSERT leaves just this function, so the caller has to look at HasFatalFailure itself.
// The text ends at the first filler, or at the end of the buffer when there is none; with length 0
// the cursor can thus stand only on 1.
void ExpectInvariants(const FieldState& st, const std::string& where) {
  ASSERT_EQ(static_cast<int>(st.FieldBuffer.size()), st.FieldLength) << where;
  size_t text = st.FieldBuffer.find(Placeholder);
  if (text == std::string::npos) text = st.FieldBuffer.size();
  for (size_t i = 0; i < st.FieldBuffer.size(); ++i) {
    char c = st.FieldBuffer[i];
    ASSERT_TRUE(i < text ? Printable(c) : c == Placeholder) << where << " at " << i;
  }
  ASSERT_GE(st.CursorPos, 1) << where;
  ASSERT_LE(st.CursorPos, static_cast<int>(text) + 1) << where;
}

// Any key stream keeps the buffer FieldLength long, its text without gaps and the cursor on
// the text or the first free position.
TEST(EditField, InvariantsHoldForAnyKeyStream) {
  const dos::PcKey keys[] = {
      {'a', 0},  {'Z', 0},  {' ', 0},  {'.', 0},  {'~', 0},  {0xB0, 0}, {0x7F, 0}, {0x01, 0},
      {0x08, 0}, {0x11, 0}, {0x09, 0}, {0x0D, 0}, {0x1B, 0}, Up,        Down,      Left,
      Right,     Home,      End,       Ins,       Del,       ShiftTab,  F1,        {0, 0x0D},
  };
  const int count = sizeof keys / sizeof keys[0];
  uint32_t seed = 12345;
  for (int length : {0, 1, 2, 5, 255}) {
    for (char mode : {'O', 'I'}) {
      TestPlatform tp;
      FieldState st = StartFieldState("AB", length, 7, mode);
      for (int i = 0; i < 3000; ++i) {
        // The fixed seed makes a failure repeatable, and unsigned arithmetic wraps by definition.
        // The index comes from the high bits because the low bits of such a generator repeat in
        // short cycles.
        seed = seed * 1103515245u + 12345u;
        tp.Keys.Press(keys[(seed >> 16) % count]);
        HandleFieldKey(tp.Plat.con, st, dos::ReadKey(tp.Plat.con));
        // Enter, Esc and Tab would end an edit; clearing the flag lets the same state carry on
        // through 3000 keys.
        st.Done = false;
        ExpectInvariants(st, "length " + std::to_string(length) + " key " + std::to_string(i));
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
