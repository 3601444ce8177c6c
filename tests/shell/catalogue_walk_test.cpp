// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue of real trees: the walk into the catalogue writer, compared byte for byte.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/program_stop.h"
#include "catalogue_fixture.h"
#include "support/permission_bits.h"
#include "support/text_lines.h"

namespace {

using catalogue_testing::CatalogueFixture;
using testing_support::CrLfLines;
using testing_support::PermissionBitsHold;

// The directory headings of a layout A text-file catalogue: the line after each empty line.
std::vector<std::string> Headings(const std::string& text) {
  // The scan starts at 1 because it looks back one line. A catalogue opens with two empty lines;
  // the second follows an empty one but is empty itself, so only the path after it is taken.
  std::vector<std::string> lines = CrLfLines(text), headings;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i - 1].empty() && !lines[i].empty()) headings.push_back(lines[i]);
  }
  return headings;
}

// Tries the directory for real instead of reading its mode, since a privileged process can open
// one of mode 0.
bool CanOpenDir(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir) closedir(dir);
  return dir != nullptr;
}

// The start path is a drive without a backslash. Its heading stays "C:", while the directory below
// it is written with the backslash, as C:\SUB.
TEST(TraverseTree, BareDriveListsTheRootAndQueuesBelowIt) {
  CatalogueFixture f;
  f.tp.Root.WriteFile("sub/f.txt", "");
  f.tp.Root.SetTime("sub/f.txt", 1992, 3, 1, 9, 15);
  EXPECT_EQ(f.Catalogue('A', 'E', "C:"),
            "\r\n"
            "\r\nC:\r\n"
            "\r\nC:\\SUB\r\n"
            "F        TXT        0\t03-01-1992    9:15Am  A...\r\n");
  // The walk moves the current directory along with it and leaves it at the last directory
  // visited.
  EXPECT_EQ(dos::GetCurrentDir(f.tp.Plat.dos), "C:\\SUB");
}

TEST(TraverseTree, LayoutBShowsSubdirectoriesAsEntriesAndVisitsNone) {
  CatalogueFixture f;
  f.tp.Root.WriteFile("w/doc/inner/deep.txt", "");
  // Set after the files below exist, since making inner changes the time of doc, and that time is
  // printed.
  f.tp.Root.SetTime("w/doc", 1992, 3, 1, 23, 30);
  f.Set.IncludeList = "";
  f.Set.SortOption = 'B';
  EXPECT_EQ(f.Catalogue('B', 'E', "C:\\W"),
            "\r\n"
            "\r\nC:\\W\r\n"
            "DOC         \t<DIR>\t03-01-1992   11:30Pm  ....\r\n");
  // DOC itself is the one entry counted; deep.txt, two levels further down, is not reached.
  EXPECT_EQ(f.Rep.Values.ListedFiles, 1);
  // Shows that DOC was not merely skipped by the writer but left nothing waiting to be visited.
  EXPECT_TRUE(DirQueueEmpty(f.Scan.Queue));
}

TEST(TraverseTree, EveryEntryOfALargeDirectoryIsListedAndSummed) {
  CatalogueFixture f;
  int64_t bytes = 0;
  for (int i = 0; i < 1005; ++i) {
    // Sizes run through 0 to 9, so the sum also shows a lost or doubled entry. 1005 files give 100
    // * 45 + (0+1+2+3+4) = 4510 bytes.
    f.tp.Root.WriteFile("w/f" + std::to_string(i) + ".dat", std::string(i % 10, 'x'));
    bytes += i % 10;
  }
  std::vector<std::string> lines = CrLfLines(f.Catalogue('A', 'E', "C:\\W"));
  // The three extra lines are the opening empty line, the empty line of the heading and the
  // heading itself.
  EXPECT_EQ(lines.size(), 3u + 1005u);
  EXPECT_EQ(f.Rep.Values.ListedFiles, 1005);
  EXPECT_EQ(f.Rep.Values.ListedBytes, bytes);
}

TEST(TraverseTree, SymbolicLinksAreEntriesNeverFollowed) {
  CatalogueFixture f;
  f.tp.Root.WriteFile("w/sub/f.txt", "");
  // Following this link would lead back to C:\W without end, and following the next one would
  // leave the tree for the whole host.
  ASSERT_EQ(symlink("..", (f.tp.Root / "w/sub/loop").c_str()), 0);
  ASSERT_EQ(symlink("/", (f.tp.Root / "w/out").c_str()), 0);
  // Only LOOP gets a fixed time, so OUT is compared just as far as its size below.
  f.tp.Root.SetTime("w/sub/loop", 1992, 3, 1, 13, 0);
  f.Set.SortOption = 'B';
  std::string text = f.Catalogue('A', 'E', "C:\\W");
  // Neither link has a heading, so neither was entered.
  EXPECT_EQ(Headings(text), (std::vector<std::string>{"C:\\W", "C:\\W\\SUB"}));
  // The size of a link is the length of its target: 1 for "/" and 2 for "..".
  EXPECT_NE(text.find("\r\nOUT                 1\t"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nLOOP                2\t03-01-1992    1:00Pm  ....\r\n"),
            std::string::npos)
      << text;
}

// The note takes the place of an entry, so it carries the same margin, pitch and condensed or
// compressed codes. In layout E it is indented one level below its directory: 8 blanks after the
// margin of 17, against 4 for \GONE.
TEST(TraverseTree, DirectoryGoneSinceItWasFoundGetsANoteInPlaceOfItsEntries) {
  using namespace catalogue_testing;
  const std::string note = "(cannot be read)\r\n";
  const struct {
    char Layout;
    char Destination;
    std::string Expected;
  } cases[] = {
      {'A', 'E', "\r\n\r\nC:\\GONE\r\n" + note},
      {'A', 'A',
       kInit + "\r\n" + kPitch12 + Blanks(18) + kBoldOn + "C:\\GONE" + kBoldOff + "\r\n" +
           kPitch12 + kCompressOff + Blanks(18) + note},
      {'C', 'A',
       kInit + "\r\n" + kPitch12 + Blanks(18) + kBoldOn + "C:\\GONE" + kBoldOff + "\r\n" +
           kPitch12 + kCompressOff + Blanks(18) + kCondensed + note},
      {'D', 'A',
       kInit + "\r\n" + kPitch12 + kBoldOn + "C:\\GONE" + kBoldOff + "\r\n" + kPitch12 +
           kCompressOff + kCompressOn + note + kCompressOff},
      {'E', 'A',
       kInit + Blanks(17) + "    \\GONE\r\n" + kPitch12 + kCompressOff + Blanks(17 + 8) + note},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("layout ") + c.Layout + " destination " + c.Destination);
    CatalogueFixture f;
    ASSERT_TRUE(f.Open(c.Layout, c.Destination, "C:"));
    // The path is handed straight to the walk and was never made on the host, which stands for a
    // directory that vanished after it was queued.
    f.Walk("C:\\GONE");
    EXPECT_TRUE(DirQueueEmpty(f.Scan.Queue));
    // The count starts at 1. A heading with its empty line adds 2 and the note 1, giving 4; layout
    // E writes its directory on a single line, giving 3.
    EXPECT_EQ(f.Rep.LineCount, c.Layout == 'E' ? 3 : 4);
    EXPECT_EQ(f.Close(), c.Expected);
  }
}

TEST(TraverseTree, UnreadableDirectoryGetsANoteAndTheWalkGoesOn) {
  CatalogueFixture f;
  // The inner folder gives the walk something to find if the locked one could be read after all.
  f.tp.Root.MakeDir("w/locked/inner");
  f.tp.Root.WriteFile("w/open/f.txt", "");
  f.tp.Root.SetTime("w/open/f.txt", 1992, 3, 1, 0, 0);
  chmod((f.tp.Root / "w/locked").c_str(), 0);
  // Declared outside the block so that the texts can be checked once the permission hold is over
  // and the mode is restored.
  std::string textA, textE;
  {
    PermissionBitsHold hold;
    if (CanOpenDir(f.tp.Root / "w/locked")) GTEST_SKIP() << "permission bits do not hold";
    textA = f.Catalogue('A', 'E', "C:\\W");
    EXPECT_TRUE(DirQueueEmpty(f.Scan.Queue));
    // A second catalogue from the same fixture, which works only because the first walk has
    // emptied its queue.
    textE = f.Catalogue('E', 'E', "C:\\W");
  }
  // Gives back the access that removing the inner folder needs, and does so before any check.
  chmod((f.tp.Root / "w/locked").c_str(), 0755);
  EXPECT_NE(textA.find("\r\n\r\nC:\\W\\LOCKED\r\n(cannot be read)\r\n"), std::string::npos)
      << textA;
  // OPEN is still listed in full, so the locked directory did not end the walk.
  EXPECT_NE(
      textA.find("\r\n\r\nC:\\W\\OPEN\r\nF        TXT        0\t03-01-1992    0:00Am  A...\r\n"),
      std::string::npos)
      << textA;
  EXPECT_NE(textE.find("\r\n    \\LOCKED\r\n        (cannot be read)\r\n"), std::string::npos)
      << textE;
  EXPECT_NE(textE.find("\r\n    \\OPEN\r\n"), std::string::npos) << textE;
}

}  // namespace
