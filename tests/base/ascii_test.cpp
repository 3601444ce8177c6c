// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(UpperAscii, OnlyTheAsciiLettersChange) {
  // The neighbours of a..z, and code page 437 letters (84h a-umlaut, A0h a-acute) stay.
  EXPECT_EQ(dos::UpperAscii(std::string_view("`az{@AZ[ 09\x84\xA0\xE1")),
            "`AZ{@AZ[ 09\x84\xA0\xE1");
  EXPECT_EQ(dos::UpperAscii('q'), 'Q');
  EXPECT_EQ(dos::UpperAscii(uint8_t{'q'}), uint8_t{'Q'});
  EXPECT_EQ(dos::UpperAscii(uint8_t{0xE1}), uint8_t{0xE1});
}

}  // namespace
