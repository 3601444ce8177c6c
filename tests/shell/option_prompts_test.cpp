// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/option_prompts.h"

#include <gtest/gtest.h>

#include "dos/dos_drives.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;
using testing_support::TestPlatform;

// Feeds scripted keys to the option prompts and checks what each leaves in the caller's variables,
// on the screen and in the emulated DOS. A test builds a TestPlatform, queues the keys, calls a
// prompt with its present value and compares the outcome. Keys have to be queued before the call,
// since a prompt that runs out of them throws KeysExhausted instead of waiting. Where KeysLeft is
// expected to be 0, a prompt that stopped reading early fails the test too.
const dos::PcKey kEsc{0x1B, 0};
const char kClearField[] = "\x11";  // Ctrl-Q: erase to the end of the field

TEST(PickListPrompts, ChosenItemBecomesTheLetterAndEscKeepsIt) {
  TestPlatform tp;
  char listingType = 'B';
  // A lower-case e picks the item, yet the letter stored is 'E'.
  tp.Keys.Type("e\r");
  AskListingType(tp.Plat.con, listingType);
  EXPECT_EQ(listingType, 'E');
  EXPECT_NE(dos::ScreenRow(tp.Plat.con, 8).find("Select the type of directory"), std::string::npos);

  char sortOption = 'C';
  tp.Keys.Press(kEsc);
  AskSortOption(tp.Plat.con, sortOption);
  EXPECT_EQ(sortOption, 'C');
  tp.Keys.Type("G\r");
  AskSortOption(tp.Plat.con, sortOption);
  EXPECT_EQ(sortOption, 'G');
  EXPECT_EQ(tp.Keys.KeysLeft(), 0u);
}

TEST(PickListPrompts, ScreenDestinationAlwaysMeansTheConsole) {
  // Esc on 'D' keeps the letter but still turns the port from LPT1 into CON, while Esc on 'C'
  // leaves LPT1 alone.
  struct Case {
    char Before;
    std::string Keys;
    char After;
    std::string Port;
  } cases[] = {
      {'A', "d\r", 'D', "CON"},
      {'D', "\x1b", 'D', "CON"},
      {'D', "B\r", 'B', "LPT1"},
      {'C', "\x1b", 'C', "LPT1"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    char destination = c.Before;
    std::string port = "LPT1";
    tp.Keys.Type(c.Keys);
    AskDestination(tp.Plat.con, destination, port);
    EXPECT_EQ(destination, c.After) << c.Keys;
    EXPECT_EQ(port, c.Port) << c.Keys;
  }
}

TEST(AskPort, PrinterPortListRefusesEscUntilThePortIsReal) {
  // Esc is refused for CON and for a file path, so those scripts go on to pick a port; COM1 is a
  // real port and one Esc keeps it. The literals are split because a hex escape swallows the hex
  // digits after it: "\x1bc" would be read as one escape.
  struct Case {
    std::string Before;
    std::string Keys;
    std::string After;
  } cases[] = {
      {"CON",
       "\x1b\x1b"
       "c\r",
       "LPT3"},
      {"C:\\OUT.TXT",
       "\x1b"
       "a\r",
       "LPT1"},
      {"COM1", "\x1b", "COM1"},
      {"LPT1", "E\r", "COM2"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    std::string port = c.Before;
    // Starts true so that the check below proves the prompt cleared it.
    bool toTextFile = true;
    tp.Keys.Type(c.Keys);
    AskPort(tp.Plat.con, 'B', port, toTextFile);
    EXPECT_EQ(port, c.After) << c.Before;
    EXPECT_FALSE(toTextFile);
    EXPECT_EQ(tp.Keys.KeysLeft(), 0u) << c.Before;
  }
}

TEST(AskPort, ScreenAndUnknownDestinationsAskNothing) {
  const struct {
    char Destination;
    std::string Port;
    bool ToTextFile;
  } cases[] = {
      {'D', "CON", false},  // the screen is always the console
      {'F', "LPT2", true},  // no such destination: nothing changes
  };
  for (const auto& c : cases) {
    // No keys are queued, so a prompt that tried to read one would throw.
    TestPlatform tp;
    std::string port = "LPT2";
    bool toTextFile = true;
    AskPort(tp.Plat.con, c.Destination, port, toTextFile);
    EXPECT_EQ(port, c.Port) << c.Destination;
    EXPECT_EQ(toTextFile, c.ToTextFile) << c.Destination;
  }
}

TEST(AskPort, TextFileFieldStartsEmptyAndEscKeepsThePort) {
  TestPlatform tp;
  std::string port = "LPT1";
  bool toTextFile = false;
  // Esc drops the typed name, but the flag is already set: the caller ends up with toTextFile true
  // and the old port.
  tp.Keys.Type("x.txt\x1b");
  AskPort(tp.Plat.con, 'E', port, toTextFile);
  EXPECT_EQ(port, "LPT1");
  EXPECT_TRUE(toTextFile);
  EXPECT_EQ(dos::ScreenRow(tp.Plat.con, 19).substr(1, 31), "Path name of output file: x.txt");

  port = "D:\\OLD.TXT";
  tp.Keys.Type("c:\\out\\cat.txt\r");
  AskPort(tp.Plat.con, 'E', port, toTextFile);
  EXPECT_EQ(port, "c:\\out\\cat.txt");

  // Enter on the untouched field stores an empty port, where Esc would have kept the old one.
  tp.Keys.Type("\r");
  AskPort(tp.Plat.con, 'E', port, toTextFile);
  EXPECT_EQ(port, "");
}

TEST(AskIncludeList, UpperCasesWhatIsTypedAndEscKeepsTheOldList) {
  TestPlatform tp;
  std::string include;
  tp.Keys.Type("bat exe com\r");
  AskIncludeList(tp.Plat.con, include);
  EXPECT_EQ(include, "BAT EXE COM");
  EXPECT_EQ(dos::ScreenRow(tp.Plat.con, 15).substr(4, 41),
            "Include files of type (BAT EXE COM, etc.)");

  tp.Keys.Type("sys\x1b");
  AskIncludeList(tp.Plat.con, include);
  EXPECT_EQ(include, "BAT EXE COM");
}

struct StartPathCase {
  std::vector<std::string> Dirs;  // made on drive C: before the prompt
  std::string Keys;
  std::string StartPath;   // after the prompt
  // Left empty, the current directory is not checked.
  std::string CurrentDir;  // after the prompt
};

TEST(AskStartPath, TestsThePathOnTheDiskAndStoresItWithoutTrailingBackslash) {
  const std::string clear = kClearField;
  // The typed case survives in the stored path, while the current directory comes back as C:\DIR.
  // The two \DIR rows differ in the directory D: with it the path is accepted, without it refused.
  StartPathCase cases[] = {
      {{}, clear + "C:\\\r", "C:", "C:\\"},
      {{"DIR"}, clear + "C:\\DIR\\\r", "C:\\DIR", "C:\\DIR"},
      {{"DIR"}, clear + "c:\\dir\r", "c:\\dir", "C:\\DIR"},
      {{"D", "DIR"}, clear + "\\DIR\r", "\\DIR", "C:\\DIR"},
      {{"DIR"}, clear + "\r", "", "C:\\"},
      // Refused: the message box is closed with Enter, then Esc leaves the field.
      {{"DIR"}, clear + "\\DIR\r\r\x1b", "C:", ""},
      {{}, clear + "\\\r\r\x1b", "C:", ""},
      {{}, clear + "C:\\NONE\r\r\x1b", "C:", ""},
  };
  for (const StartPathCase& c : cases) {
    TestPlatform tp;
    for (const std::string& dir : c.Dirs) tp.Root.MakeDir(dir);
    std::string startPath = "C:";
    tp.Keys.Type(c.Keys);
    AskStartPath(tp.Plat, startPath);
    EXPECT_EQ(startPath, c.StartPath) << c.Keys;
    if (!c.CurrentDir.empty()) {
      EXPECT_EQ(dos::GetCurrentDir(tp.Plat.dos), c.CurrentDir) << c.Keys;
    }
    EXPECT_EQ(tp.Keys.KeysLeft(), 0u) << c.Keys;
  }
}

TEST(AskStartPath, FloppyLetterAsksForTheDiskFirst) {
  TestPlatform tp;
  TempDir floppy;
  dos::Drive& a = tp.Plat.dos.Drives[0];
  a.Exists = a.Ready = true;
  a.Source = floppy.Path();
  std::string startPath = "C:";
  // The first Enter ends the field, the second answers the request for the disk; the bare letter a
  // is stored as "a:".
  tp.Keys.Type(std::string(kClearField) + "a\r\r");
  AskStartPath(tp.Plat, startPath);
  EXPECT_EQ(startPath, "a:");
  EXPECT_EQ(dos::GetCurrentDir(tp.Plat.dos), "A:\\");
  EXPECT_EQ(tp.Keys.KeysLeft(), 0u);
}

TEST(AskStartPath, EmptyDriveShowsTheInsertLineThenTheMessageBox) {
  TestPlatform tp;
  std::string startPath = "C:";
  tp.Keys.Type(std::string(kClearField) + "A:\r");
  // Running out of keys stops the prompt while it waits, so the screen still shows the question.
  EXPECT_THROW(AskStartPath(tp.Plat, startPath), dos::KeysExhausted);
  EXPECT_EQ(dos::ScreenRow(tp.Plat.con, 18).substr(4, 61),
            "Please insert the disk to process, press <ENTER> to continue ");

  // This Enter answers the insert line; the message box then finds no key and throws, still on the
  // screen.
  tp.Keys.Type("\r");
  EXPECT_THROW(CheckStartPath(tp.Plat, "A:"), dos::KeysExhausted);
  EXPECT_EQ(dos::ScreenRow(tp.Plat.con, 21).substr(5, 25), "  A: is an invalid path! ");
  EXPECT_EQ(startPath, "C:");
}

}  // namespace
