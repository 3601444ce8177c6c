// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/little_endian.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The numbers are read from an odd offset, as a directory record's fields often lie.
TEST(LittleEndian, ReadsTheLowByteFirstAtAnyOffset) {
  struct Case {
    uint8_t Bytes[5];
    uint32_t Sixteen;
    uint32_t ThirtyTwo;
  };
  const Case cases[] = {
      {{0xEE, 0x00, 0x00, 0x00, 0x00}, 0x0000u, 0x00000000u},
      {{0xEE, 0x34, 0x12, 0x00, 0x00}, 0x1234u, 0x00001234u},
      {{0xEE, 0x78, 0x56, 0x34, 0x12}, 0x5678u, 0x12345678u},
      {{0xEE, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFu, 0xFFFFFFFFu},
      {{0xEE, 0x00, 0x80, 0x01, 0x80}, 0x8000u, 0x80018000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::Le16(c.Bytes + 1), c.Sixteen);
    EXPECT_EQ(dos::Le32(c.Bytes + 1), c.ThirtyTwo);
  }
}

}  // namespace
