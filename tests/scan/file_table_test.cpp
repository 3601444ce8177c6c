// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/file_table.h"

#include <gtest/gtest.h>

#include "scan_fixture.h"

namespace {

using scan_testing::Entry;

TEST(IncludeFilter, IsAPlainSubstringTestOfTheExtension) {
  const struct {
    const char* List;
    const char* Name;
    bool Passes;
  } cases[] = {
      {"", "README", true},            // no list: everything, names without "." too
      {"", "A.", true},                //
      {"BAT EXE COM", "A.BAT", true},  //
      {"BAT EXE COM", "A.COM", true},  //
      {"BAT EXE COM", "A.EX", true},   // inside EXE
      {"BAT EXE COM", "A.M", true},    // inside COM
      {"BAT EXE COM", "A.T E", true},  // across the blank: the list is not split
      {"BAT EXE COM", "A.TXT", false},
      {"BAT EXE COM", "README", false},   // no "."
      {"BAT EXE COM", "A.", false},       // an empty extension never occurs
      {"BAT EXE COM", "A.bat", false},    // characters compare exactly
      {"BAT EXE COM", "A.B.EXE", false},  // everything after the first "."
      {"X B.EXE", "A.B.EXE", true},
      {"BAT", "BAT", false},  // the base name is not looked at
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PassesIncludeFilter(c.List, c.Name), c.Passes) << c.List << " / " << c.Name;
  }
}

TEST(AddEntry, StoresEveryEntryThatPassesInOrder) {
  FileTable table;
  for (int i = 0; i < 1005; ++i)
    AddEntry("TXT", table, Entry("F" + std::to_string(i) + ".TXT", dos::kAttrArchive, i));
  AddEntry("TXT", table, Entry("SKIP.DAT", dos::kAttrArchive, 1));
  ASSERT_EQ(table.EntryCount, 1005u);
  EXPECT_EQ(table.Rows[0].Name, "F0.TXT");
  EXPECT_EQ(table.Rows[1004].Name, "F1004.TXT");
  EXPECT_EQ(table.Rows[1004].Size, 1004);

  // The next directory starts an empty table.
  ClearFileTable(table);
  AddEntry("TXT", table, Entry("NEXT.TXT", dos::kAttrArchive, 7));
  ASSERT_EQ(table.EntryCount, 1u);
  EXPECT_EQ(table.Rows[0].Name, "NEXT.TXT");
}

}  // namespace
