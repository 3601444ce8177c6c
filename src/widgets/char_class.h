// SPDX-License-Identifier: GPL-3.0-or-later
// The character classes of the field editor: which typed characters a field accepts.
#pragma once

#include <cstdint>

// True when a field of class CharClass accepts the character c. Only the low byte of CharClass
// counts: 0..9 select a set of the class table, tested with 'a'..'z' taken as 'A'..'Z'; any
// other number accepts every character from 20h to 7Eh. Nothing outside 20h..7Eh is accepted.
bool CharInClass(int CharClass, uint8_t c);
