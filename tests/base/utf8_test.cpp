// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, UnitsBecomeTheBytesOfTheirCodePoints) {
  struct Case {
    std::u16string Units;
    std::string Utf8;
  };
  const Case cases[] = {
      {u"A", "A"},
      {u"\u00e9", "\xc3\xa9"},                // two bytes
      {u"\u20ac", "\xe2\x82\xac"},            // three bytes
      {u"\xd83d\xde00", "\xf0\x9f\x98\x80"},  // a pair: four bytes
      {std::u16string(u"ab\0cd", 5), "ab"},   // ends at the first 0000h
      {u"\xd83dx", "_x"},                     // a high surrogate without its low half
      {u"x\xde00", "x_"},                     // a low surrogate alone
      {std::u16string(1, u'\xd83d'), "_"},    // a high surrogate at the very end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::Utf8FromUtf16(c.Units.data(), c.Units.size(), '_'), c.Utf8);
  }
}

TEST(Utf8, TheLastPlaneTakesFourBytes) {
  std::string out;
  dos::AppendUtf8(out, 0x10FFFF);
  EXPECT_EQ(out, "\xf4\x8f\xbf\xbf");
}

}  // namespace
