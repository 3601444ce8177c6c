// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8, the encoding of host names and of the long names kept beside 8.3 names.
#pragma once

#include <cstddef>
#include <string>

namespace dos {

// Appends the UTF-8 bytes of the code point `c` (at most 10FFFFh).
void AppendUtf8(std::string& out, char32_t c);

// UTF-16 text, up to its first 0000h or its `count` units, as UTF-8; a surrogate without its
// pair becomes `stray`.
std::string Utf8FromUtf16(const char16_t* units, size_t count, char stray);

}  // namespace dos
