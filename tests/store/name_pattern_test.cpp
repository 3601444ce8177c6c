// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/name_pattern.h"

#include <gtest/gtest.h>

namespace {

TEST(PatternNamesEntry, DosWildcardsPiecesAndLongNames) {
  struct Case {
    const char* Pattern;
    const char* Short;
    const char* Long;
    bool Names;
  };
  const Case cases[] = {
      {"*.BAS", "GAME.BAS", "", true},
      {"*.bas", "GAME.BAS", "", true},
      {"*.BAS", "GAME.BAK", "", false},
      {"*.BAS", "BASIC", "", false},
      {"DOOM?.*", "DOOM.EXE", "", true},  // "?" also matches nothing at the end of a part
      {"DOOM?.*", "DOOM2.WAD", "", true},
      {"DOOM?.*", "DOOM", "", true},
      {"DOOM?.*", "DOOM22.WAD", "", false},
      {"DOOM*", "DOOM.EXE", "", true},  // no ".": the whole name
      {"?.TXT", "AB.TXT", "", false},
      {"*.*", "NOEXT", "", true},
      {"*.tex?", "AVERYL~1.TEX", "averylongname.text", true},
      {"rep*final*", "REPORT~1.DOC", "report.final.doc", true},
      {"rep?rt.*", "REPORT~1.DOC", "report.final.doc", true},  // the long name as a shell would
      {"rep?rt.doc", "REPORT~1.DOC", "report.final.doc", false},
      {"caf?.txt", "CAF_.TXT", "caf\xc3\xa9.txt", true},  // "?" is one character, not one byte
      {"readme", "README~1.TXT", "Read Me.txt", true},    // a piece of the 8.3 name
      {"readme", "READ~1.TXT", "Read Me.txt", false},
      {"read me", "README~1.TXT", "Read Me.txt", true},  // a piece of the long name
      {"%", "A_B.TXT", "a_b.txt", false},                // no SQL wildcard means anything
      {"_", "A_B.TXT", "a_b.txt", true},
      {"", "ANY.TXT", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store::PatternNamesEntry(c.Pattern, c.Short, c.Long), c.Names)
        << c.Pattern << " against " << c.Short << " / " << c.Long;
  }
}

}  // namespace
