// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/utf8.h"

namespace dos {

// The range of `c` picks one to four bytes, the lead byte holding the length mark and top bits,
// each later byte six bits: 20ACh gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8FromUtf16(const char16_t* units, size_t count, char stray) {
  std::string out;
  for (size_t i = 0; i < count && units[i] != 0; ++i) {
    char32_t c = units[i];
    bool high = c >= 0xD800 && c < 0xDC00;
    if (high && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // D83Dh DE00h gives 10000h + F400h + 200h = 1F600h; ++i steps over the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      // Without the cast, a negative char would widen to a huge code point.
      c = static_cast<unsigned char>(stray);
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace dos
