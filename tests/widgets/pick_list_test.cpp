// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/pick_list.h"

#include <gtest/gtest.h>

#include "key_script.h"
#include "support/test_platform.h"

namespace {

using namespace console_test;
using testing_support::TestPlatform;

// Runs the pick list with scripted keys and checks the choice it returns, the beeps, and the rows
// and colours it draws. A box with n items takes n + 6 rows: border, title, rule, the items, rule,
// help and border; the row numbers in the tests follow from that. PickFive queues the keys and
// opens a five-item box at column 35, row 7, while other tests call PickList themselves to vary
// size, place and item count.
const std::string kFive[] = {"Epson FX printer", "Epson LQ printer", "HP printer", "Screen",
                             "Text file"};

const std::string kH = "\xCD";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The inside text may have at most width - 2 characters: the subtraction is unsigned, so a longer
// one would wrap to a huge padding count. At width 40, a 20-character item row gets 18 blanks.
std::string Framed(const std::string& inside, int width) {
  return "\xBA" + inside + std::string(width - 2 - inside.size(), ' ') + "\xBA";
}

// The columns of the box on `row` for a box at `left` of `width` columns.
std::string BoxText(const dos::Console& con, int row, int left, int width) {
  return dos::ScreenRow(con, row).substr(left - 1, width);
}

int PickFive(TestPlatform& tp, const KeyScript& script, int width = 40) {
  Feed(tp.Keys, script);
  return PickList(tp.Plat.con, 35, 7, 1, 3, width, "Output destination", 5, kFive);
}

TEST(PickList, KeysMoveTheHighlightAndChoose) {
  // A letter moves the highlight without choosing, so "ea" and Enter give 1. Arrows wrap round: Up
  // from item 1 reaches 5, and Down from 5 returns to 1. Esc gives 0, and a letter past the last
  // item beeps and leaves the highlight where it was.
  struct Case {
    KeyScript Keys;
    int Result;
    long Beeps;
  } cases[] = {
      {{"\r"}, 1, 0},
      {{"c\r"}, 3, 0},
      {{"C\r"}, 3, 0},
      {{"ea\r"}, 1, 0},
      {{"F\r"}, 1, 1},
      {{"cf\r"}, 3, 1},
      {{"@1\t\b \x01\r"}, 1, 6},
      {{Up, "\r"}, 5, 0},
      {{Left, "\r"}, 5, 0},
      {{"e", Down, "\r"}, 1, 0},
      {{"e", Right, "\r"}, 1, 0},
      {{Down, Down, Up, Right, "\r"}, 3, 0},
      {{"c\x1b"}, 0, 0},
      {{Down, "\x1b"}, 0, 0},
      // Extended keys other than the arrows beep, whatever their scan code looks like.
      {{F1, "\r"}, 1, 1},
      {{dos::ExtKey(0x0D), Down, "\r"}, 2, 1},
      {{dos::ExtKey(0x1B), "\r"}, 1, 1},
      {{dos::ExtKey('C'), "\r"}, 1, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    TestPlatform tp;
    EXPECT_EQ(PickFive(tp, c.Keys), c.Result) << "case " << n;
    EXPECT_EQ(tp.Plat.con.Beeps, c.Beeps) << "case " << n;
    EXPECT_EQ(tp.Keys.KeysLeft(), 0u) << "case " << n;
    ++n;
  }
}

TEST(PickList, DrawsTheBoxWithTitleItemsAndHelp) {
  TestPlatform tp;
  PickFive(tp, {"\r"});
  const dos::Console& con = tp.Plat.con;
  // The title is centred in the 38 inner columns: (38 - 18) / 2 = 10 blanks before it.
  const std::string expect[] = {
      "\xC9" + Repeat(kH, 38) + "\xBB",   Framed(std::string(10, ' ') + "Output destination", 40),
      "\xCC" + Repeat(kH, 38) + "\xB9",   Framed(" A) Epson FX printer", 40),
      Framed(" B) Epson LQ printer", 40), Framed(" C) HP printer", 40),
      Framed(" D) Screen", 40),           Framed(" E) Text file", 40),
      "\xCC" + Repeat(kH, 38) + "\xB9",   Framed("Use ARROWs, A to E, <ENTER>, or <ESC>", 40),
      "\xC8" + Repeat(kH, 38) + "\xBC",
  };
  for (int i = 0; i < 11; ++i) EXPECT_EQ(BoxText(con, 7 + i, 35, 40), expect[i]) << 7 + i;
  // The box covers rows 7 to 17 and columns 35 to 74; the cells just outside must stay blank.
  EXPECT_EQ(dos::ScreenRow(con, 6), std::string(80, ' '));
  EXPECT_EQ(dos::ScreenRow(con, 18), std::string(80, ' '));
  EXPECT_EQ(dos::ScreenRow(con, 12).substr(0, 34), std::string(34, ' '));
  EXPECT_EQ(dos::ScreenRow(con, 12).substr(74), std::string(6, ' '));
}

TEST(PickList, TitlesAndItemsAreCutToTheBox) {
  // A title may fill the width - 2 inner columns, while an item gets width - 7, losing four to its
  // letter prefix and one to a closing blank. Width 12 leaves 10 and 5. When centring leaves an
  // odd rest, the extra blank goes to the right: Hello has 2 before and 3 after.
  struct Case {
    int Width;
    std::string Title, Item;
    std::string TitleRow, ItemRow;
  } cases[] = {
      {12, "Hello", "abc", "\xBA  Hello   \xBA", "\xBA A) abc   \xBA"},
      {12, "A much longer title", "abcdefghij",
       "\xBA"
       "A much lon"
       "\xBA",
       "\xBA A) abcde \xBA"},
      {20, "1234567890123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       "\xBA"
       "123456789012345678"
       "\xBA",
       "\xBA A) ABCDEFGHIJKLM \xBA"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    tp.Keys.Type("\r");
    PickList(tp.Plat.con, 3, 2, 1, 3, c.Width, c.Title, 1, &c.Item);
    EXPECT_EQ(BoxText(tp.Plat.con, 3, 3, c.Width), c.TitleRow) << c.Title;
    EXPECT_EQ(BoxText(tp.Plat.con, 5, 3, c.Width), c.ItemRow) << c.Item;
  }
}

TEST(PickList, HelpRowTakesTheLongFormFromWidth56) {
  // The long help has 55 characters and needs width 57 to show whole. It is already picked at 56,
  // where its last letter is cut; width 55 still gets the 37-character form.
  struct Case {
    int Width;
    std::string Help;
  } cases[] = {
      {30, "Use ARROWs, A to E, <ENTER>,"},
      {55, "Use ARROWs, A to E, <ENTER>, or <ESC>"},
      {56, "Use ARROWs, A to E, <ENTER> to select, or <ESC> to exi"},
      {57, "Use ARROWs, A to E, <ENTER> to select, or <ESC> to exit"},
      {70, "Use ARROWs, A to E, <ENTER> to select, or <ESC> to exit"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    tp.Keys.Type("\r");
    PickList(tp.Plat.con, 5, 7, 1, 3, c.Width, "T", 5, kFive);
    EXPECT_EQ(BoxText(tp.Plat.con, 16, 5, c.Width), Framed(c.Help, c.Width)) << c.Width;
  }
}

TEST(PickList, FullWidthMenuSpansTheScreen) {
  TestPlatform tp;
  std::string items[7];
  for (int i = 0; i < 7; ++i) items[i] = "Item " + std::to_string(i + 1);
  tp.Keys.Type("g\r");
  // Seven items make 13 rows, with item 7 on row 3 + 7 = 10. The border in column 80 must not push
  // anything onto the next row.
  EXPECT_EQ(PickList(tp.Plat.con, 1, 1, 1, 3, 80, "TORVIKS V2.0", 7, items), 7);
  const dos::Console& con = tp.Plat.con;
  EXPECT_EQ(dos::ScreenRow(con, 1), "\xC9" + Repeat(kH, 78) + "\xBB");
  EXPECT_EQ(dos::ScreenRow(con, 2), Framed(std::string(33, ' ') + "TORVIKS V2.0", 80));
  EXPECT_EQ(dos::ScreenRow(con, 10), Framed(" G) Item 7", 80));
  EXPECT_EQ(dos::ScreenRow(con, 12),
            Framed("Use ARROWs, A to G, <ENTER> to select, or <ESC> to exit", 80));
  EXPECT_EQ(dos::ScreenRow(con, 13), "\xC8" + Repeat(kH, 78) + "\xBC");
  EXPECT_EQ(dos::ScreenRow(con, 14), std::string(80, ' '));
}

TEST(PickList, ColoursOfBordersItemsAndHighlight) {
  TestPlatform tp;
  dos::Console& con = tp.Plat.con;
  dos::SetCursorShape(con, 6, 7);
  // The script ends after "c", so the list is caught waiting with item C highlighted.
  EXPECT_THROW(PickFive(tp, {"c"}), dos::KeysExhausted);
  EXPECT_EQ(dos::CellAttr(con, 35, 7), 0x1F);   // border
  EXPECT_EQ(dos::CellAttr(con, 50, 8), 0x1F);   // title
  EXPECT_EQ(dos::CellAttr(con, 36, 16), 0x1F);  // help
  EXPECT_EQ(dos::CellAttr(con, 37, 10), 0x13);  // item A
  EXPECT_EQ(dos::CellAttr(con, 37, 12), 0x1B);  // item C, highlighted
  EXPECT_EQ(dos::CellAttr(con, 45, 12), 0x1B);
  EXPECT_EQ(dos::CellAttr(con, 74, 12), 0x1F);  // its right border
  EXPECT_NE(con.Screen.CursorStart & 0x20, 0);  // hidden while choosing
  EXPECT_EQ(con.Screen.CursorCol, 37);
  EXPECT_EQ(con.Screen.CursorRow, 12);

  EXPECT_EQ(PickFive(tp, {"d\r"}), 4);
  for (int row = 10; row <= 14; ++row) EXPECT_EQ(dos::CellAttr(con, 37, row), 0x13) << row;
  EXPECT_EQ(con.Screen.TextAttr, 0x13);
  EXPECT_EQ(con.Screen.CursorStart, 6);
  EXPECT_EQ(con.Screen.CursorEnd, 7);
  EXPECT_EQ(con.Screen.CursorCol, 1);
  EXPECT_EQ(con.Screen.CursorRow, 14);
}

TEST(PickList, ListsThatCannotBeShownStaySafe) {
  TestPlatform tp;
  dos::Console& con = tp.Plat.con;
  dos::WriteText(con, "top line");
  // No keys are queued, so an empty list must return 0 without waiting, and without drawing over
  // row 1.
  EXPECT_EQ(PickList(con, 1, 1, 1, 3, 40, "Empty", 0, kFive), 0);
  EXPECT_EQ(dos::ScreenRow(con, 1).substr(0, 8), "top line");

  // A box below the screen's bottom: its rows off the screen are not drawn and nothing scrolls.
  std::string items[30];
  for (int i = 0; i < 30; ++i) items[i] = "Item";
  Feed(tp.Keys, {Down, Down, Down, Down, Down, Down, "\r"});
  // Seven items from row 20 would reach row 32, with item 7 on row 29; the highlight still moves
  // there and Enter returns it.
  EXPECT_EQ(PickList(con, 60, 20, 1, 3, 30, "Low", 7, items), 7);
  EXPECT_EQ(dos::ScreenRow(con, 1).substr(0, 8), "top line");
  EXPECT_EQ(BoxText(con, 20, 60, 21), "\xC9" + Repeat(kH, 20));

  // More items than letters: only A..Z are offered.
  Feed(tp.Keys, {Up, "\r", "z\r"});
  // One script serves both calls: the first takes Up, which wraps from A to Z, and Enter; the
  // second takes z and Enter.
  EXPECT_EQ(PickList(con, 1, 1, 1, 3, 40, "Many", 30, items), kMaxPickItems);
  EXPECT_EQ(PickList(con, 1, 1, 1, 3, 40, "Many", 30, items), 26);
  EXPECT_EQ(BoxText(con, 1, 1, 2), "\xC9" + kH);
  EXPECT_EQ(BoxText(con, 25, 1, 4), "\xBA V)");  // item 22 on the last row
}

}  // namespace
