// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/char_class.h"

#include <array>

#include "base/ascii.h"

namespace {

constexpr int kClassCount = 10;
using CharSet = std::array<uint8_t, 32>;  // bit c mod 8 of byte c div 8

// Each class as inclusive ranges of characters, two characters a range.
const char* const kClassRanges[kClassCount] = {
    "  AZ",                  // 0: blank, letters
    "  ''-.AZ",              // 1: blank, ' - . and letters
    "09",                    // 2: digits
    "++--09",                // 3: signs, digits
    "++--ADFF",              // 4: signs, A B C D F
    "NNYY",                  // 5: N, Y
    "++-.09",                // 6: signs, point, digits
    "!!#)--0:@Z\\\\^`{{}~",  // 7: DOS path characters without the dot
    "!!#)-.0:@Z\\\\^`{{}~",  // 8: the same with the dot
    "--09",                  // 9: minus, digits
};

CharSet MakeSet(const char* ranges) {
  CharSet set{};
  for (const char* r = ranges; r[0] != '\0' && r[1] != '\0'; r += 2) {
    for (int c = static_cast<uint8_t>(r[0]); c <= static_cast<uint8_t>(r[1]); ++c) {
      set[c / 8] = static_cast<uint8_t>(set[c / 8] | (1u << (c % 8)));
    }
  }
  return set;
}

const CharSet& ClassSet(int index) {
  static const std::array<CharSet, kClassCount> table = [] {
    std::array<CharSet, kClassCount> sets{};
    for (int i = 0; i < kClassCount; ++i) sets[i] = MakeSet(kClassRanges[i]);
    return sets;
  }();
  return table[index];
}

bool InSet(const CharSet& set, uint8_t c) {
  return (set[c / 8] >> (c % 8)) & 1u;
}

}  // namespace

bool CharInClass(int CharClass, uint8_t c) {
  if (c < 0x20 || c > 0x7E) return false;
  int index = CharClass & 0xFF;
  if (index >= kClassCount) return true;
  return InSet(ClassSet(index), dos::UpperAscii(c));
}
