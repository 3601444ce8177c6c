// SPDX-License-Identifier: GPL-3.0-or-later
// Upper case for the ASCII letters, as DOS names, options and keys use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// a..z as A..Z; every other byte as it is, code page 437 letters above 7Fh included.
char UpperAscii(char c);
uint8_t UpperAscii(uint8_t c);
// `text` with every a..z as A..Z.
std::string UpperAscii(std::string_view text);

}  // namespace dos
