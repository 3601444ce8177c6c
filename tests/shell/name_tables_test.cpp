// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/name_tables.h"

#include <gtest/gtest.h>

// Checks the lookup of a menu letter's text in the name tables, including letters that have none.
TEST(NameTables, DiskTagNamesCarryInchMarks) {
  EXPECT_EQ(NameOfLetter(ListingTypeNames, 'F'), "Disk tag (3 1/2\" wide)");
  EXPECT_EQ(NameOfLetter(ListingTypeNames, 'G'), "Disk tag (2 3/4\" wide)");
  EXPECT_EQ(NameOfLetter(ListingTypeNames, 'H'), "");
}

// Covers both sides of the letter range: '@' lies just before 'A', and '\xC1' is negative where
// char is signed, so neither may index the table.
TEST(NameTables, LettersWithoutASlotGiveTheEmptyText) {
  struct Case {
    char Letter;
    const char* Want;
  } cases[] = {
      {'A', "LPT1"}, {'E', "COM2"}, {'F', ""}, {'S', ""},
      {'@', ""},     {'T', ""},     {'a', ""}, {'\xC1', ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameOfLetter(PortNames, c.Letter), c.Want) << "letter " << int(c.Letter);
  }
}
