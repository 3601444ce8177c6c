// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/cp437.h"

#include <gtest/gtest.h>

namespace {

// Checks the conversions between code page 437 bytes, Unicode characters and plain ASCII. The
// tests go from fixed pairs to a round trip over the bytes, then to characters without a byte, and
// last to the ASCII replacements. They share no state, so each can run alone.
TEST(Cp437, CharactersMapBothWays) {
  struct Case {
    uint8_t Byte;
    char32_t Unicode;
  };
  const Case cases[] = {
      {'A', U'A'},       {'~', U'~'},       {0x01, U'\u263A'}, {0x1F, U'\u25BC'},
      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB3, U'\u2502'},
      {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xBC, U'\u255D'}, {0xDB, U'\u2588'},
      {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::Cp437ToUnicode(c.Byte), c.Unicode) << int(c.Byte);
    EXPECT_EQ(dos::UnicodeToCp437(c.Unicode), c.Byte) << int(c.Byte);
  }
}

TEST(Cp437, EveryByteComesBackFromItsCharacter) {
  // Byte 0 is left out: it shows as a space, and the space belongs to byte 0x20, so 0 could not
  // come back.
  for (int c = 1; c < 256; ++c) {
    EXPECT_EQ(dos::UnicodeToCp437(dos::Cp437ToUnicode(static_cast<uint8_t>(c))), c) << c;
  }
  EXPECT_EQ(dos::Cp437ToUnicode(0x00), U' ');
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
  EXPECT_EQ(dos::UnicodeToCp437(U'\u20AC'), -1);  // euro sign
  EXPECT_EQ(dos::UnicodeToCp437(U'\u00E3'), -1);  // a with tilde
  EXPECT_EQ(dos::UnicodeToCp437(U'\U0001F600'), -1);
  EXPECT_EQ(dos::UnicodeToCp437(U'\u03B2'), 0xE1);  // beta looks like the sharp s
}

TEST(Cp437, NearestAsciiKeepsBoxesAndLettersReadable) {
  // Corners and junctions turn into '+', horizontal lines into '-' and vertical ones into '|': C9
  // CD BB gives "+-+".
  const char* box = "\xC9\xCD\xBB\xBA\xC8\xBC\xCC\xB9\xB3\xC4\xDA\xC5";
  std::string shown;
  for (const char* p = box; *p; ++p) shown += dos::Cp437ToAscii(static_cast<uint8_t>(*p));
  EXPECT_EQ(shown, "+-+|++++|-++");
  EXPECT_EQ(dos::Cp437ToAscii(0x82), 'e');
  EXPECT_EQ(dos::Cp437ToAscii(0x99), 'O');
  EXPECT_EQ(dos::Cp437ToAscii('q'), 'q');
  for (int c = 0; c < 256; ++c) {
    char a = dos::Cp437ToAscii(static_cast<uint8_t>(c));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << c;
  }
}

}  // namespace
