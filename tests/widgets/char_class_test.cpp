// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/char_class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Checks each class number against the full set of bytes it should accept. Accepted tries all 256
// values in rising order, and Sorted brings the expected strings into that order, so a missing,
// extra or repeated character fails the comparison.
const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kDigits = "0123456789";
// Must stay below kLetters, as globals in one file are initialized in order.
const std::string kPathChars =
    "!#$%&'()-0123456789:@" + kLetters + "\\^_`{}~" + "abcdefghijklmnopqrstuvwxyz";

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Every character 00h..FFh that the class accepts.
std::string Accepted(int charClass) {
  std::string out;
  for (int c = 0; c < 256; ++c) {
    if (CharInClass(charClass, static_cast<uint8_t>(c))) out += static_cast<char>(c);
  }
  return out;
}

std::string Sorted(std::string s) {
  // Compares as unsigned: where char is signed, 80h..FFh would otherwise sort before 00h.
  std::sort(s.begin(), s.end(),
            [](char a, char b) { return static_cast<uint8_t>(a) < static_cast<uint8_t>(b); });
  return s;
}

TEST(CharClass, EachClassAcceptsExactlyItsCharacters) {
  std::string printable;
  for (int c = 0x20; c <= 0x7E; ++c) printable += static_cast<char>(c);
  struct Case {
    // An int, so that values wider than a byte can be tried: 512 is 200h, its low byte is 00h, and
    // it expects the characters of class 0.
    int CharClass;
    std::string Chars;
  } cases[] = {
      {0, " " + kLetters + Lower(kLetters)},
      {1, " '-." + kLetters + Lower(kLetters)},
      {2, kDigits},
      {3, "+-" + kDigits},
      {4, "+-ABCDFabcdf"},
      {5, "NYny"},
      {6, "+-." + kDigits},
      {7, kPathChars},
      {8, kPathChars + "."},
      {9, "-" + kDigits},
      {10, printable},
      {255, printable},
      {-1, printable},        // low byte FFh
      {256 + 7, kPathChars},  // only the low byte counts
      {512, " " + kLetters + Lower(kLetters)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Accepted(c.CharClass), Sorted(c.Chars)) << "class " << c.CharClass;
  }
}

}  // namespace
