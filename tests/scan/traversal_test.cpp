#include "scan/traversal.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "platform/program_stop.h"
#include "scan_fixture.h"
#include "support/permission_bits.h"

namespace {

using scan_testing::ScanFixture;
using testing_support::PermissionBitsHold;

// The lines of a text-file catalogue without their CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// The directory headings of a layout A text-file catalogue: the line after each empty line.
std::vector<std::string> Headings(const std::string& text) {
  std::vector<std::string> lines = Lines(text), headings;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i - 1].empty() && !lines[i].empty()) headings.push_back(lines[i]);
  }
  return headings;
}

std::vector<std::string> ReferenceOrder(ScanFixture& f, const std::string& start) {
  return scan_testing::ReferenceWalk(start, [&f](const std::string& dir) {
    return scan_testing::SearchedSubdirs(f.tp.Plat.dos, dir);
  });
}

void MakeRandomTree(const testing_support::TempDir& root, const std::string& top, unsigned seed) {
  static const char* const kNames[] = {"a", "ab", "a.b", "b", "ab1", "abc", ".hid"};
  std::mt19937 rng(seed);
  std::vector<std::pair<std::string, int>> open = {{top, 0}};
  for (size_t at = 0; at < open.size() && open.size() < 300; ++at) {
    auto [path, depth] = open[at];
    root.MakeDir(path);
    if (depth >= 6) continue;
    for (const char* name : kNames) {
      if (rng() % 3 == 0) open.push_back({path + "/" + name, depth + 1});
    }
  }
  for (const auto& dir : open) root.MakeDir(dir.first);
}

TEST(TraverseTree, ListsEveryDirectoryOnceInTheOrderOfThePlainListWalk) {
  const struct {
    const char* Name;
    std::function<void(const testing_support::TempDir&)> Make;
  } trees[] = {
      {"example",
       [](const testing_support::TempDir& r) {
         r.MakeDir("w/b/b2");
         r.MakeDir("w/b/b1/x");
         r.MakeDir("w/a");
       }},
      {"siblings A and AB",
       [](const testing_support::TempDir& r) {
         r.MakeDir("w/a/x");
         r.MakeDir("w/ab/y");
         r.MakeDir("w/a.b");
       }},
      {"hidden directories",
       [](const testing_support::TempDir& r) {
         r.MakeDir("w/.git/objects");
         r.WriteFile("w/.config/f.txt", "x");
       }},
      {"random", [](const testing_support::TempDir& r) { MakeRandomTree(r, "w", 7); }},
      {"paths over 255 characters",
       [](const testing_support::TempDir& r) {
         std::string path = "w";
         for (int level = 0; level < 32; ++level) path += "/abcdefgh";
         r.MakeDir(path);
         r.MakeDir("w/abcdefgh/side");
       }},
  };
  for (const auto& tree : trees) {
    SCOPED_TRACE(tree.Name);
    ScanFixture f;
    tree.Make(f.tp.Root);
    std::vector<std::string> expected = ReferenceOrder(f, "C:\\W");
    ASSERT_GT(expected.size(), 3u);
    EXPECT_EQ(Headings(f.Catalogue('A', 'E', "C:\\W")), expected);
    EXPECT_TRUE(DirQueueEmpty(f.Scan.Queue));
  }
}

TEST(TraverseTree, HiddenDirectoriesAreListedWithTheirEntries) {
  ScanFixture f;
  f.tp.Root.WriteFile("w/.git/head", "ref");
  std::vector<std::string> subdirs = scan_testing::SearchedSubdirs(f.tp.Plat.dos, "C:\\W");
  ASSERT_EQ(subdirs.size(), 1u);
  std::string text = f.Catalogue('A', 'E', "C:\\W");
  EXPECT_NE(text.find("\r\n\r\nC:\\W\\" + subdirs[0] + "\r\nHEAD        "), std::string::npos)
      << text;
}

TEST(TraverseTree, BareDriveListsTheRootAndQueuesBelowIt) {
  ScanFixture f;
  f.tp.Root.WriteFile("sub/f.txt", "");
  f.tp.Root.SetTime("sub/f.txt", 1992, 3, 1, 9, 15);
  EXPECT_EQ(f.Catalogue('A', 'E', "C:"),
            "\r\n"
            "\r\nC:\r\n"
            "\r\nC:\\SUB\r\n"
            "F        TXT        0\t03-01-1992    9:15Am  A...\r\n");
  EXPECT_EQ(dos::GetCurrentDir(f.tp.Plat.dos), "C:\\SUB");
}

TEST(TraverseTree, LayoutBShowsSubdirectoriesAsEntriesAndVisitsNone) {
  ScanFixture f;
  f.tp.Root.WriteFile("w/doc/inner/deep.txt", "");
  f.tp.Root.SetTime("w/doc", 1992, 3, 1, 23, 30);
  f.Set.IncludeList = "";
  f.Set.SortOption = 'B';
  EXPECT_EQ(f.Catalogue('B', 'E', "C:\\W"),
            "\r\n"
            "\r\nC:\\W\r\n"
            "DOC         \t<DIR>\t03-01-1992   11:30Pm  ....\r\n");
  EXPECT_EQ(f.Rep.Values.ListedFiles, 1);
  EXPECT_TRUE(DirQueueEmpty(f.Scan.Queue));
}

TEST(TraverseTree, IncludeListDropsSubdirectoryEntriesWithoutExtensionInLayoutB) {
  ScanFixture f;
  f.tp.Root.MakeDir("w/doc");
  f.tp.Root.MakeDir("w/old.bat");
  f.tp.Root.WriteFile("w/run.bat", "");
  f.Set.IncludeList = "BAT";
  f.Set.SortOption = 'B';
  std::vector<std::string> lines = Lines(f.Catalogue('B', 'E', "C:\\W"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3].substr(0, 22), "RUN      BAT        0\t");
  EXPECT_EQ(lines[4].substr(0, 18), "OLD      BAT\t<DIR>");
  EXPECT_EQ(f.Rep.Values.ListedFiles, 2);
}

TEST(TraverseTree, UnsortedEntriesKeepTheSearchOrder) {
  ScanFixture f;
  for (const char* name : {"m.txt", "b.txt", "z.txt", "a.txt", "q.txt"}) {
    f.tp.Root.WriteFile(std::string("w/") + name, "");
  }
  std::vector<std::string> searched;
  dos::DirSearch search;
  dos::FileEntry e;
  for (int c = dos::FindFirst(f.tp.Plat.dos, "C:\\W\\*.*", 63, search, e); c == dos::kOk;
       c = dos::FindNext(f.tp.Plat.dos, search, e)) {
    if (!(e.Attr & dos::kAttrDirectory)) searched.push_back(e.Name.substr(0, 1));
  }
  f.Set.SortOption = 'A';
  std::vector<std::string> lines = Lines(f.Catalogue('A', 'E', "C:\\W"));
  std::vector<std::string> listed;
  for (size_t i = 3; i < lines.size(); ++i) listed.push_back(lines[i].substr(0, 1));
  EXPECT_EQ(listed, searched);
}

TEST(TraverseTree, EveryEntryOfALargeDirectoryIsListedAndSummed) {
  ScanFixture f;
  int64_t bytes = 0;
  for (int i = 0; i < 1005; ++i) {
    f.tp.Root.WriteFile("w/f" + std::to_string(i) + ".dat", std::string(i % 10, 'x'));
    bytes += i % 10;
  }
  std::vector<std::string> lines = Lines(f.Catalogue('A', 'E', "C:\\W"));
  EXPECT_EQ(lines.size(), 3u + 1005u);
  EXPECT_EQ(f.Rep.Values.ListedFiles, 1005);
  EXPECT_EQ(f.Rep.Values.ListedBytes, bytes);
}

TEST(TraverseTree, SymbolicLinksAreEntriesNeverFollowed) {
  ScanFixture f;
  f.tp.Root.WriteFile("w/sub/f.txt", "");
  ASSERT_EQ(symlink("..", (f.tp.Root / "w/sub/loop").c_str()), 0);
  ASSERT_EQ(symlink("/", (f.tp.Root / "w/out").c_str()), 0);
  f.tp.Root.SetTime("w/sub/loop", 1992, 3, 1, 13, 0);
  f.Set.SortOption = 'B';
  std::string text = f.Catalogue('A', 'E', "C:\\W");
  EXPECT_EQ(Headings(text), (std::vector<std::string>{"C:\\W", "C:\\W\\SUB"}));
  EXPECT_NE(text.find("\r\nOUT                 1\t"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nLOOP                2\t03-01-1992    1:00Pm  ....\r\n"),
            std::string::npos)
      << text;
}

TEST(ListDirectory, DirectoryGoneSinceItWasFoundGetsANoteInPlaceOfItsEntries) {
  using namespace scan_testing;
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
    ScanFixture f;
    ASSERT_TRUE(f.Open(c.Layout, c.Destination, "C:"));
    AppendDirNode(f.Scan.Queue, "", "C:\\GONE");
    ListDirectory(f.Rep, f.Scan, "C:\\GONE");
    EXPECT_TRUE(DirQueueEmpty(f.Scan.Queue));
    EXPECT_EQ(f.Rep.LineCount, c.Layout == 'E' ? 3 : 4);
    EXPECT_EQ(f.Close(), c.Expected);
  }
}

bool CanOpenDir(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir) closedir(dir);
  return dir != nullptr;
}

TEST(TraverseTree, UnreadableDirectoryGetsANoteAndTheWalkGoesOn) {
  ScanFixture f;
  f.tp.Root.MakeDir("w/locked/inner");
  f.tp.Root.WriteFile("w/open/f.txt", "");
  f.tp.Root.SetTime("w/open/f.txt", 1992, 3, 1, 0, 0);
  chmod((f.tp.Root / "w/locked").c_str(), 0);
  std::string textA, textE;
  {
    PermissionBitsHold hold;
    if (CanOpenDir(f.tp.Root / "w/locked")) GTEST_SKIP() << "permission bits do not hold";
    textA = f.Catalogue('A', 'E', "C:\\W");
    EXPECT_TRUE(DirQueueEmpty(f.Scan.Queue));
    textE = f.Catalogue('E', 'E', "C:\\W");
  }
  chmod((f.tp.Root / "w/locked").c_str(), 0755);
  EXPECT_NE(textA.find("\r\n\r\nC:\\W\\LOCKED\r\n(cannot be read)\r\n"), std::string::npos)
      << textA;
  EXPECT_NE(
      textA.find("\r\n\r\nC:\\W\\OPEN\r\nF        TXT        0\t03-01-1992    0:00Am  A...\r\n"),
      std::string::npos)
      << textA;
  EXPECT_NE(textE.find("\r\n    \\LOCKED\r\n        (cannot be read)\r\n"), std::string::npos)
      << textE;
  EXPECT_NE(textE.find("\r\n    \\OPEN\r\n"), std::string::npos) << textE;
}

TEST(TraverseTree, PendingBreakStopsTheWalkBeforeTheNextDirectory) {
  ScanFixture f;
  f.tp.Root.WriteFile("w/a/f.txt", "");
  f.Set.IncludeList = "NONE";
  ASSERT_TRUE(f.Open('E', 'E', "C:\\W"));
  dos::RequestBreak();
  EXPECT_EQ(testing_support::StopOf([&] { TraverseTree(f.Rep, f.Scan, "C:\\W"); }).ExitCode, 255);
  dos::ClearInterrupts();
  EXPECT_EQ(f.Close(), "\r\n");
}

}  // namespace
