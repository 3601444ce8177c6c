// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437 to and from Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

// The character the PC shows for a byte: control codes and 7Fh as their glyphs, 00h as a blank.
char32_t Cp437ToUnicode(uint8_t c);
// The same character as UTF-8 (one to three bytes).
std::string Cp437ToUtf8(uint8_t c);
// The code page 437 byte of a Unicode character, or -1 when it has none.
int UnicodeToCp437(char32_t u);
// The nearest ASCII character, for terminals that cannot show the rest.
char Cp437ToAscii(uint8_t c);

}  // namespace dos
