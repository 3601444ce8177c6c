// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include "shell/paced_keys.h"
#include "shell/program.h"
#include "shell/settings_file.h"
#include "support/test_platform.h"

namespace {

using testing_support::PacedKeys;
using testing_support::TestPlatform;

// Drives the main menu with scripted keys, then compares the screen rows, the cell colours and the
// settings left behind. The tests of the drawn menu share MenuRun, which starts from default
// settings and paces its keys; the destination tests call RunMenuChoice directly on settings they
// fill in themselves.
std::string Row(const TestPlatform& tp, int row) {
  return dos::ScreenRow(tp.Plat.con, row);
}

// The menu of a first start, its keys typed only as the screens ask for them.
struct MenuRun {
  MenuRun() : prog(tp.Plat) {
    dos::InitConsole(tp.Plat.con, &keys);
    LoadSettings(tp.Plat, "C:", prog.Set);
  }
  // The order of these members matters: prog is built from tp.Plat, so tp must be declared before
  // it.
  TestPlatform tp;
  PacedKeys keys;
  Program prog;
};

TEST(MainMenu, ItemsShowTheDefaultsOfAFirstStart) {
  TestPlatform tp;
  Settings set;
  LoadSettings(tp.Plat, "C:", set);
  std::array<std::string, kMenuItems> want = {
      "Process disk",        "Type: Directory including sub-directories",
      "Destination: Screen", "Port: CON",
      "Include list: ",      "Path Name: C:",
      "Sort Option: None",
  };
  EXPECT_EQ(MainMenuItems(set), want);
  // "Port: " and 300 letters would make 306 characters; the item is cut to 255.
  set.PortName = std::string(300, 'P');
  EXPECT_EQ(MainMenuItems(set)[3].size(), 255u);
}

TEST(MainMenu, DrawsTheBoxOnBlueAndLeavesOnEsc) {
  MenuRun run;
  run.keys.TypeWhenAsked("\x1b");
  MainMenu(run.prog);
  // Position 34, counted from 0, centres the 12-character title in 80 columns with 34 cells on
  // each side.
  EXPECT_EQ(Row(run.tp, 2).find("TORVIKS V2.0"), 34u);
  EXPECT_EQ(Row(run.tp, 4).substr(0, 18), "\xBA A) Process disk ");
  EXPECT_EQ(Row(run.tp, 10).substr(0, 22), "\xBA G) Sort Option: None");
  EXPECT_EQ(Row(run.tp, 13).substr(0, 2), "\xC8\xCD");
  EXPECT_EQ(dos::CellAttr(run.tp.Plat.con, 1, 1), 0x1F);
  EXPECT_EQ(dos::CellAttr(run.tp.Plat.con, 3, 4), 0x13);
}

TEST(MainMenu, KeysTypedAheadNeverChooseAnItem) {
  MenuRun run;
  run.keys.TypeAhead("B\r");
  run.keys.TypeWhenAsked("\x1b");
  MainMenu(run.prog);
  EXPECT_EQ(run.prog.Set.ListingType, 'A');
}

TEST(MainMenu, EachPassShowsTheOptionsAsTheyNowAre) {
  MenuRun run;
  // B opens the Type item, the lower-case c answers its prompt and is stored as 'C', and Esc
  // leaves the menu on the next pass.
  run.keys.TypeWhenAsked("B\r");
  run.keys.TypeWhenAsked("c\r");
  run.keys.TypeWhenAsked("\x1b");
  MainMenu(run.prog);
  EXPECT_EQ(run.prog.Set.ListingType, 'C');
  EXPECT_EQ(Row(run.tp, 5).substr(2, 43), "B) Type: Disk index (columns with Name.ext)");
}

struct ChainCase {
  char Destination;
  std::string Port;
  bool ToTextFile;
  std::string Keys;
  char WantDestination;
  std::string WantPort;
  bool WantToTextFile;
};

TEST(DestinationChain, AsksForThePortOnlyWhenTheDestinationNeedsOne) {
  // Moving to a printer asks for a port if the old one is CON, even when Esc kept the destination;
  // LPT2 is kept without asking. Moving to E asks for a file name unless ToTextFile is already
  // set, and Esc there keeps CON but still sets the flag.
  ChainCase cases[] = {
      {'A', "LPT1", false, "D\r", 'D', "CON", false},
      {'D', "CON", false,
       "A\r"
       "c\r",
       'A', "LPT3", false},
      {'A', "CON", false,
       "\x1b"
       "b\r",
       'A', "LPT2", false},
      {'A', "LPT1", false,
       "E\r"
       "out.txt\r",
       'E', "out.txt", true},
      {'D', "CON", false, "E\r\x1b", 'E', "CON", true},
      {'E', "C:\\CAT.TXT", true, "B\r", 'B', "C:\\CAT.TXT", true},
      {'B', "C:\\CAT.TXT", true, "E\r", 'E', "C:\\CAT.TXT", true},
      {'B', "LPT2", false, "C\r", 'C', "LPT2", false},
  };
  for (const ChainCase& c : cases) {
    TestPlatform tp;
    Program prog(tp.Plat);
    prog.Set.Destination = c.Destination;
    prog.Set.PortName = c.Port;
    prog.Set.ToTextFile = c.ToTextFile;
    tp.Keys.Type(c.Keys);
    RunMenuChoice(prog, 3);
    EXPECT_EQ(prog.Set.Destination, c.WantDestination) << c.Keys;
    EXPECT_EQ(prog.Set.PortName, c.WantPort) << c.Keys;
    EXPECT_EQ(prog.Set.ToTextFile, c.WantToTextFile) << c.Keys;
    // A key left over means an expected prompt never came; a prompt too many would run out of keys
    // instead.
    EXPECT_EQ(tp.Keys.KeysLeft(), 0u) << c.Keys;
  }
}

TEST(DestinationChain, PortItemOnTheScreenChangesNothingVisible) {
  TestPlatform tp;
  Program prog(tp.Plat);
  prog.Set.Destination = 'D';
  prog.Set.PortName = "CON";
  prog.Set.ToTextFile = true;
  // Items count from 1, so 4 is Port. No key is typed, so a prompt here would fail the test.
  RunMenuChoice(prog, 4);
  EXPECT_EQ(prog.Set.PortName, "CON");
  EXPECT_FALSE(prog.Set.ToTextFile);
}

}  // namespace
