// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/dos_config.h"

#include <gtest/gtest.h>

#include "base/dos_errors.h"
#include "dos/dos_drives.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;
using testing_support::TestPlatform;

// Checks how the text of a drive and port map ends up in a Dos: as drives, port targets and
// catalogue settings, or as an error that names the line. ApplyDosMap takes the text and the
// folder that anchors its relative paths, LoadDosMap reads dosmap.ini from a folder, and
// DosMapFolder picks that folder. Once a map is applied, its effect is read from the fields or
// through PortTarget, ChangeDir and VolumeLabelOf.
TEST(DosMap, DrivesAndPortsAreMapped) {
  TestPlatform t;
  t.ProgramDir.MakeDir("archive");
  // The text mixes what an editor may leave behind: a byte order mark, both line endings, blank
  // lines and uneven spacing. A "#" after blanks starts a comment, while the one inside
  // ports/#serial belongs to the path.
  const std::string text =
      "\xEF\xBB\xBF; drives and ports\r\n"
      "c:=" +
      (t.Root / "x") +
      "\r\n"
      "  D:   =   archive    label=Photos1999   # relative to this file\n"
      "\n"
      "A: = /media/nobody/FLOPPY\n"
      "lpt1 = /dev/usb/lp0\n"
      "LPT2 = |lp -d office -o raw\n"
      "COM1 = ports/#serial\n";
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(t.Plat.dos, text, t.ProgramDir.Path(), error)) << error;
  const dos::Dos& d = t.Plat.dos;
  // Drives is indexed from A: as 0, so C: is 2 and D: is 3.
  EXPECT_EQ(d.Drives[2].Source, t.Root / "x");
  EXPECT_EQ(d.Drives[3].Source, t.ProgramDir / "archive");
  EXPECT_EQ(d.Drives[3].Label, "Photos1999");
  EXPECT_EQ(d.Drives[0].Source, "/media/nobody/FLOPPY");
  // Port names are matched in any case and with or without the colon. The leading "|" stays in the
  // target, which tells a command from a path.
  EXPECT_EQ(dos::PortTarget(d, "LPT1"), "/dev/usb/lp0");
  EXPECT_EQ(dos::PortTarget(d, "lpt2:"), "|lp -d office -o raw");
  EXPECT_EQ(dos::PortTarget(d, "COM1"), t.ProgramDir / "ports/#serial");
  // Ports the map leaves out fall back to host devices that count from 0, so LPT3 is lp2 and COM2
  // is ttyS1.
  EXPECT_EQ(dos::PortTarget(d, "LPT3"), "/dev/lp2");
  EXPECT_EQ(dos::PortTarget(d, "COM2"), "/dev/ttyS1");
  EXPECT_EQ(dos::PortTarget(d, "CON"), "");
  // A mapped directory that is not there is a drive without a disk.
  EXPECT_EQ(dos::ChangeDir(t.Plat.dos, "A:"), dos::kDriveNotReady);
  EXPECT_EQ(dos::ChangeDir(t.Plat.dos, "D:"), dos::kOk);
  EXPECT_EQ(dos::VolumeLabelOf(t.Plat.dos, 3), "PHOTOS1999");
}

// A relative database path is joined to the folder passed in, so db/disks.db under /etc/torviks
// becomes /etc/torviks/db/disks.db. The word "off", in any case, sets the flag and leaves the path
// empty.
TEST(DosMap, CatalogueLineMovesTheDatabaseOrTurnsRecordingOff) {
  struct Case {
    const char* Text;
    std::string Path;
    bool Off;
  };
  const Case cases[] = {
      {"", "", false},
      {"CATALOGUE = /srv/disks.db\n", "/srv/disks.db", false},
      {"catalogue = db/disks.db\n", "/etc/torviks/db/disks.db", false},
      {"CATALOGUE = off\n", "", true},
      {"Catalogue = OFF ; no recording\n", "", true},
  };
  for (const Case& c : cases) {
    dos::Dos d;
    std::string error;
    ASSERT_TRUE(dos::ApplyDosMap(d, c.Text, "/etc/torviks", error)) << c.Text << error;
    EXPECT_EQ(d.CataloguePath, c.Path) << c.Text;
    EXPECT_EQ(d.CatalogueOff, c.Off) << c.Text;
  }
  dos::Dos d;
  std::string error;
  // A second line is refused even when it says "off", and the message names both lines.
  EXPECT_FALSE(dos::ApplyDosMap(d, "CATALOGUE = a.db\nCATALOGUE = off\n", "/x", error));
  EXPECT_EQ(error, "line 2: CATALOGUE is given again (first on line 1)");
}

TEST(DosMap, BadLinesAreReportedByNumber) {
  TempDir dir;
  dir.WriteFile("plain.txt", "");
  // Line numbers count comments and blank lines too, and a repeated name is caught whatever its
  // case. The texts with a NUL byte carry their length, 21 and 16, because a plain literal would
  // end at that byte and the rest would never reach the parser.
  const std::pair<std::string, std::string> cases[] = {
      {"C: = /tmp\nPRN = /dev/lp0\n", "line 2: \"PRN\" is neither a drive"},
      {"# fine\n\nC: /tmp\n", "line 3: expected NAME = value"},
      {"C: =\n", "line 1: C: needs a value"},
      {"D: = /dev/null\n", "line 1: /dev/null is neither a directory nor a disk image file"},
      {"D: = label=X\n", "line 1: a drive needs a host directory"},
      {"D: = /tmp label=\n", "line 1: label= needs a name"},
      {"D: = /tmp label=TWELVECHARSX\n", "line 1: a volume label has at most 11"},
      {"LPT3 = |\n", "line 1: '|' needs a command"},
      {"CON = /dev/tty\n", "line 1: \"CON\" is neither"},
      {"1: = /tmp\n", "line 1: \"1:\" is neither"},
      {std::string("C: = /tmp\0/elsewhere\n", 21), "line 1: a NUL byte is not allowed"},
      {std::string("LPT1 = |lp\0-d x\n", 16), "line 1: a NUL byte is not allowed"},
      {"c: = /tmp\n; D: = /tmp\nC: = /srv\n", "line 3: C: is given again (first on line 1)"},
      {"LPT2 = /dev/lp0\nCOM1 = x\nlpt2 = |lp\n", "line 3: LPT2 is given again (first on line 1)"},
      {"C: = /tmp\rLPT1 = /dev/lp0\r", "line 1: lines must end in LF or CR LF, not in CR alone"},
      {"C: = /tmp\r\nLPT1 = /dev/lp0\r", "line 2: lines must end in LF or CR LF, not in CR"},
      {"LPT1 = |lp -t \"my job\n", "line 1: the command has an unclosed \""},
      {"LPT1 = |lp 'x\n", "line 1: the command has an unclosed '"},
      {"LPT1 = |lp x\\\n", "line 1: a backslash at the end of the command escapes nothing"},
      {"LPT1 = |''\n", "line 1: '|' needs a command"},
      {"LPT1 = pdf|lp -t \"open\n", "line 1: the command has an unclosed \""},
  };
  for (const auto& c : cases) {
    dos::Dos d;
    std::string error;
    EXPECT_FALSE(dos::ApplyDosMap(d, c.first, dir.Path(), error)) << c.first;
    // Only the start of the message is compared, so its ending may be reworded without touching
    // the table.
    EXPECT_EQ(error.substr(0, c.second.size()), c.second) << c.first;
  }
}

TEST(DosMap, LoadedFromTheProgramsDirectoryWhenPresent) {
  TestPlatform t;
  std::string error;
  // A folder without the file is no error: the call succeeds and LPT1 keeps its default device.
  EXPECT_TRUE(dos::LoadDosMap(t.Plat.dos, t.ProgramDir.Path(), error));
  EXPECT_EQ(dos::PortTarget(t.Plat.dos, "LPT1"), "/dev/lp0");
  t.ProgramDir.WriteFile("dosmap.ini", "LPT1 = printer.prn\n");
  EXPECT_TRUE(dos::LoadDosMap(t.Plat.dos, t.ProgramDir.Path(), error)) << error;
  EXPECT_EQ(dos::PortTarget(t.Plat.dos, "LPT1"), t.ProgramDir / "printer.prn");
  t.ProgramDir.WriteFile("dosmap.ini", "LPT1 = printer.prn\nLPT9 = x\n");
  EXPECT_FALSE(dos::LoadDosMap(t.Plat.dos, t.ProgramDir.Path(), error));
  // The message starts with the file's full path and the line, and the cut at the first colon
  // drops the reason that follows.
  EXPECT_EQ(error.substr(0, error.find(':')), t.ProgramDir / "dosmap.ini, line 2");
}

// Beside the program if it is there (any case), else in the user's folder, whose own folder
// then anchors its relative paths.
TEST(DosMap, TheFileBesideTheProgramComesFirst) {
  TestPlatform t;
  TempDir user;
  // With no file in either place the user's folder is the answer.
  EXPECT_EQ(dos::DosMapFolder(t.ProgramDir.Path(), user.Path()), user.Path());
  user.WriteFile("DOSMAP.INI", "LPT1 = printer.prn\n");
  std::string error;
  EXPECT_TRUE(
      dos::LoadDosMap(t.Plat.dos, dos::DosMapFolder(t.ProgramDir.Path(), user.Path()), error))
      << error;
  EXPECT_EQ(dos::PortTarget(t.Plat.dos, "LPT1"), user / "printer.prn");
  // An empty file beside the program still wins over the user's filled one: its presence decides,
  // not its content.
  t.ProgramDir.WriteFile("DosMap.Ini", "");
  EXPECT_EQ(dos::DosMapFolder(t.ProgramDir.Path(), user.Path()), t.ProgramDir.Path());
  EXPECT_EQ(dos::DosMapFolder(t.ProgramDir.Path(), ""), t.ProgramDir.Path());
}

}  // namespace
