// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/text_lines.h"

namespace testing_support {

// Searches for each CR LF from two bytes past the last; a lone CR or LF stays in its line, and
// empty text gives none.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace testing_support
