// SPDX-License-Identifier: GPL-3.0-or-later
// Catalogue text taken apart into its lines.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The lines of a text whose lines end with CR LF, each without its CR LF; text after the last
// CR LF is a last line of its own unless it is empty, so "A\r\n\r\n" gives "A" and "".
std::vector<std::string> CrLfLines(const std::string& text);

}  // namespace testing_support
