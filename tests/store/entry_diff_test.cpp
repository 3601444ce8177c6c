// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/entry_diff.h"

#include <gtest/gtest.h>

namespace {

// Tests store::DiffEntries, which compares two lists of entries by their path without the drive
// letter. Entry builds the input with a fixed attribute and a default time, so a case differs only
// in what it names, and Text turns the changes into one marked string.
store::FoundEntry Entry(const char* path, int64_t size, uint32_t time = 100) {
  store::FoundEntry e;
  e.Path = path;
  e.Size = size;
  e.Time = time;
  e.Attr = 0x20;
  return e;
}

std::string Text(const std::vector<store::EntryChange>& changes) {
  std::string text;
  for (const store::EntryChange& c : changes) {
    const char* mark = c.Kind == store::ChangeKind::Added     ? "+"
                       : c.Kind == store::ChangeKind::Removed ? "-"
                                                              : "~";
    // A removed entry has its path in Before; the others show the path from After.
    text +=
        std::string(mark) + (c.Kind == store::ChangeKind::Removed ? c.Before : c.After).Path + " ";
  }
  return text;
}

TEST(DiffEntries, AddedRemovedAndChangedByPathBelowTheDrive) {
  const std::vector<store::FoundEntry> before = {Entry("C:\\A.TXT", 1), Entry("C:\\W\\B.TXT", 2),
                                                 Entry("C:\\W\\C.TXT", 3, 100),
                                                 Entry("C:\\OLD.BAK", 4)};
  const std::vector<store::FoundEntry> after = {
      Entry("A:\\A.TXT", 1),          // the same entry on another drive letter
      Entry("A:\\W\\B.TXT", 5),       // size changed
      Entry("A:\\W\\C.TXT", 3, 200),  // date changed
      Entry("A:\\NEW.TXT", 6)};
  // A.TXT is missing here because only its drive letter differs. Changed and added entries come in
  // the order of the after list, and removed ones follow.
  EXPECT_EQ(Text(store::DiffEntries(before, after)),
            "~A:\\W\\B.TXT ~A:\\W\\C.TXT +A:\\NEW.TXT -C:\\OLD.BAK ");
  EXPECT_TRUE(store::DiffEntries(before, before).empty());
  EXPECT_EQ(Text(store::DiffEntries({}, {Entry("C:\\X", 1)})), "+C:\\X ");
  EXPECT_EQ(Text(store::DiffEntries({Entry("C:\\X", 1)}, {})), "-C:\\X ");
}

}  // namespace
