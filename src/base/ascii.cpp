// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ascii.h"

namespace dos {

// Shifts a..z by the fixed distance to A..Z, whatever the locale; the byte and string forms both
// go through this one.
char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

uint8_t UpperAscii(uint8_t c) {
  return static_cast<uint8_t>(UpperAscii(static_cast<char>(c)));
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

}  // namespace dos
