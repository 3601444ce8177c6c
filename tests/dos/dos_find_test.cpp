// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/dos_find.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "base/dos_errors.h"
#include "base/short_names.h"
#include "dos/dos_drives.h"
#include "dos/dos_files.h"
#include "media/name_cache.h"
#include "support/test_platform.h"

namespace {

using testing_support::TestPlatform;

// Every name a search returns, in order.
std::vector<std::string> Search(dos::Dos& d, const std::string& pattern, uint8_t mask,
                                int* firstResult = nullptr) {
  // `firstResult` receives the code of `FindFirst`, the only way for a caller to tell why a list
  // is empty: no match, no such path or no such drive.
  std::vector<std::string> names;
  dos::DirSearch s;
  dos::FileEntry e;
  // `FindFirst` already fills in the first entry, so the loop stores `e` before it asks for the
  // next. The same `s` must go to each call, as it carries the place in the search.
  int rc = dos::FindFirst(d, pattern, mask, s, e);
  if (firstResult) *firstResult = rc;
  while (rc == dos::kOk) {
    names.push_back(e.Name);
    rc = dos::FindNext(d, s, e);
  }
  // A search that found anything ends as DOS ends it, not with a failure.
  if (!names.empty()) {
    // Not checked for an empty list, because `rc` is then the code of `FindFirst`, which may
    // rightly be another one.
    EXPECT_EQ(rc, dos::kNoMoreFiles) << pattern;
  }
  return names;
}

// For comparing where the host's directory order is unknown. A set also hides a name returned
// twice.
std::set<std::string> AsSet(const std::vector<std::string>& v) {
  return {v.begin(), v.end()};
}

// Each test starts with the same small tree on C: with a plain, a read-only and a hidden file, and
// a plain and a hidden directory. The expected lists count on it, so an entry added here changes
// many of them.
class DosFind : public ::testing::Test {
 protected:
  void SetUp() override {
    t.Root.WriteFile("plain.txt", "");
    t.Root.WriteFile("locked.doc", "");
    chmod((t.Root / "locked.doc").c_str(), 0444);
    // A leading dot makes an entry hidden. DOS has no such names, so .h shows as H~1 and .hd as
    // HD~1.
    t.Root.WriteFile(".h", "");
    t.Root.MakeDir("sub");
    t.Root.MakeDir(".hd");
    t.Root.WriteFile("sub/one.txt", "");
    t.Root.WriteFile("sub/two", "");
  }
  dos::Dos& dos() { return t.Plat.dos; }
  TestPlatform t;
};

TEST_F(DosFind, MasksAddSpecialEntriesToPlainFiles) {
  struct Case {
    uint8_t Mask;
    std::set<std::string> Names;
  };
  // Mask bits add kinds and never filter: LOCKED.DOC is found with mask 0, and the read-only bit
  // does not drop PLAIN.TXT. HD~1 is both hidden and a directory, so it needs both bits. The
  // volume bit alone is the exception, as it asks for the label only, and this drive has none.
  const Case cases[] = {
      {0, {"PLAIN.TXT", "LOCKED.DOC"}},
      {dos::kAttrReadOnly | dos::kAttrArchive, {"PLAIN.TXT", "LOCKED.DOC"}},
      {dos::kAttrHidden, {"PLAIN.TXT", "LOCKED.DOC", "H~1"}},
      {dos::kAttrDirectory, {"PLAIN.TXT", "LOCKED.DOC", "SUB"}},
      {63, {"PLAIN.TXT", "LOCKED.DOC", "H~1", "SUB", "HD~1"}},
      {dos::kAttrVolume, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AsSet(Search(dos(), "*.*", c.Mask)), c.Names) << int(c.Mask);
}

TEST_F(DosFind, EntriesComeInHostOrderWithDotsFirstBelowTheRoot) {
  std::vector<std::string> hostOrder;
  // The order is taken from the host itself, since `readdir` promises none that could be written
  // down here.
  DIR* dir = opendir((t.Root / "sub").c_str());
  while (struct dirent* d = readdir(dir)) {
    std::string n = d->d_name;
    if (n != "." && n != "..") hostOrder.push_back(n == "one.txt" ? "ONE.TXT" : "TWO");
  }
  closedir(dir);
  std::vector<std::string> expected = {".", ".."};
  expected.insert(expected.end(), hostOrder.begin(), hostOrder.end());
  EXPECT_EQ(Search(dos(), "C:\\SUB\\*.*", 63), expected);
  ASSERT_EQ(dos::ChangeDir(dos(), "SUB"), dos::kOk);
  EXPECT_EQ(Search(dos(), "*.*", 63), expected);
  // The dot entries are directories, so mask 0 leaves them out.
  EXPECT_EQ(Search(dos(), "*.*", 0), hostOrder);
  std::vector<std::string> atRoot = Search(dos(), "C:\\*.*", 63);
  EXPECT_EQ(std::count(atRoot.begin(), atRoot.end(), "."), 0);
}

TEST_F(DosFind, DotEntriesAreDirectoriesOfNoSize) {
  dos::DirSearch s;
  dos::FileEntry e;
  ASSERT_EQ(dos::FindFirst(dos(), "C:\\SUB\\*.*", dos::kAttrDirectory, s, e), dos::kOk);
  EXPECT_EQ(e.Name, ".");
  EXPECT_EQ(e.Attr & dos::kAttrDirectory, dos::kAttrDirectory);
  EXPECT_EQ(e.Size, 0);
}

TEST_F(DosFind, WildcardsMatchAsOnDos) {
  t.Root.WriteFile("a.txt", "");
  t.Root.WriteFile("ab.txt", "");
  t.Root.WriteFile("abc.tx", "");
  struct Case {
    const char* Pattern;
    std::set<std::string> Names;
  };
  // Name and extension are matched apart. "*" has no extension and so finds SUB but not PLAIN.TXT,
  // and "plain" finds nothing. A question mark also matches a missing character: "a?.txt" finds
  // A.TXT and "*.tx?" finds ABC.TX.
  const Case cases[] = {
      {"*.TXT", {"PLAIN.TXT", "A.TXT", "AB.TXT"}},
      {"a?.txt", {"A.TXT", "AB.TXT"}},
      {"*.tx?", {"PLAIN.TXT", "A.TXT", "AB.TXT", "ABC.TX"}},
      {"*", {"SUB"}},
      {"PLAIN.TXT", {"PLAIN.TXT"}},
      {"plain", {}},
      {"C:\\SUB\\*.*", {".", "..", "ONE.TXT", "TWO"}},
      {"\\SUB\\T*", {"TWO"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsSet(Search(dos(), c.Pattern, dos::kAttrDirectory)), c.Names) << c.Pattern;
  }
}

TEST_F(DosFind, TheVolumeLabelIsFoundAtALabelledRoot) {
  struct Case {
    const char* Label;
    const char* Pattern;
    uint8_t Mask;
    std::vector<std::string> Names;
  };
  // A label is shown like a file name, in upper case with a point after the eighth character, so
  // PHOTOS1999 becomes PHOTOS19.99. A search below the root never gives it.
  const Case cases[] = {
      {"PHOTOS1999", "*.*", dos::kAttrVolume, {"PHOTOS19.99"}},
      {"Disk1", "*.*", dos::kAttrVolume, {"DISK1"}},
      {"DISK1", "C:\\SUB\\*.*", dos::kAttrVolume, {}},
      {"", "*.*", dos::kAttrVolume, {}},
  };
  for (const Case& c : cases) {
    // Drives count from A: at 0, so index 2 is C:.
    dos().Drives[2].Label = c.Label;
    EXPECT_EQ(Search(dos(), c.Pattern, c.Mask), c.Names) << c.Label << " " << c.Pattern;
  }
  dos().Drives[2].Label = "PHOTOS1999";
  dos::DirSearch s;
  dos::FileEntry e;
  // With all kinds asked for, the label comes before the files.
  ASSERT_EQ(dos::FindFirst(dos(), "*.*", 63, s, e), dos::kOk);
  EXPECT_EQ(e.Name, "PHOTOS19.99");
  EXPECT_EQ(e.Attr, dos::kAttrVolume);
  // The label and the five entries of the root.
  EXPECT_EQ(Search(dos(), "*.*", 63).size(), 6u);
}

TEST_F(DosFind, DirectoriesThatCannotBeSearched) {
  int rc = 0;
  EXPECT_TRUE(Search(dos(), "C:\\NODIR\\*.*", 63, &rc).empty());
  EXPECT_EQ(rc, dos::kPathNotFound);
  // A file in the place of a directory gives the same code as a missing one.
  Search(dos(), "C:\\PLAIN.TXT\\*.*", 63, &rc);
  EXPECT_EQ(rc, dos::kPathNotFound);
  Search(dos(), "A:*.*", 63, &rc);
  EXPECT_EQ(rc, dos::kDriveNotReady);
  t.Root.MakeDir("empty");
  Search(dos(), "C:\\EMPTY\\*.*", 0, &rc);
  // The directory exists and mask 0 hides its dot entries, so the search fails for want of a match
  // and not because of the path.
  EXPECT_EQ(rc, dos::kNoMoreFiles);
  // The current directory removed on the host while the program stands in it.
  ASSERT_EQ(dos::ChangeDir(dos(), "C:\\EMPTY"), dos::kOk);
  ASSERT_EQ(rmdir((t.Root / "empty").c_str()), 0);
  Search(dos(), "*.*", 63, &rc);
  EXPECT_EQ(rc, dos::kPathNotFound);
}

TEST_F(DosFind, WhatASearchShowsIsWhatAnOpenReaches) {
  // Three names differ only in letter case and three do not fit 8.3 or share their first letters,
  // so their DOS names would clash unless told apart.
  const char* hosts[] = {"report.txt",      "REPORT.TXT",      "Report.Txt",
                         "report 2024.txt", "report-2024.txt", "report+2024.txt"};
  t.Root.MakeDir("R");
  // Each file holds its own host name, so its content tells which file an open reached.
  for (const char* h : hosts) t.Root.WriteFile(std::string("R/") + h, h);
  std::set<std::string> reached;
  for (const std::string& name : Search(dos(), "C:\\R\\*.*", 0)) {
    dos::TextChannel ch;
    ASSERT_EQ(dos::OpenText(dos(), t.Plat.con, ch, "C:\\R\\" + name, dos::OpenMode::Read), dos::kOk)
        << name;
    std::string content;
    ASSERT_EQ(dos::ReadToCR(ch, content, 255), dos::kOk);
    reached.insert(content);
    (void)dos::CloseText(ch);
  }
  // Two DOS names leading to one file, or a file that no name reaches, would leave this set short.
  EXPECT_EQ(reached, std::set<std::string>(std::begin(hosts), std::end(hosts)));
}

TEST_F(DosFind, AWalkListsEveryDirectoryOnce) {
  t.Root.WriteFile("sub/deeper/x.txt", "");
  t.Root.WriteFile("sub/deeper/deepest/y.txt", "");
  t.Root.WriteFile("other/z.txt", "");
  // Names learnt earlier are dropped, so that each directory of the walk has to be listed once
  // more.
  dos::ForgetNames(dos());
  long before = dos().Names->Listings;
  const char* walk[] = {"C:",        "C:\\SUB", "C:\\SUB\\DEEPER", "C:\\SUB\\DEEPER\\DEEPEST",
                        "C:\\OTHER", "C:\\HD~1"};
  // "C:" without a path names no directory, so the walk has to start with the root as the current
  // one.
  ASSERT_EQ(dos::ChangeDir(dos(), "C:\\"), dos::kOk);
  for (const char* dir : walk) {
    ASSERT_EQ(dos::ChangeDir(dos(), dir), dos::kOk) << dir;
    Search(dos(), "*.*", 63);
  }
  // Six directories and six listings: going down to DEEPEST and searching there must use the names
  // already read, not list its parents again.
  EXPECT_EQ(dos().Names->Listings - before, 6);
}

}  // namespace
