// SPDX-License-Identifier: GPL-3.0-or-later
// The words of a "|command args" port: split as a user expects from a command line, without
// a shell ever seeing them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Splits `line` at blanks and tabs into `words`. Double or single quotes group blanks into a
// word and are removed ("" gives an empty word); a backslash takes the next character as it is
// (outside single quotes). False, with `why` set, for an unclosed quote or a trailing backslash.
bool SplitCommandWords(std::string_view line, std::vector<std::string>& words, std::string& why);

}  // namespace dos
