// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/command_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// Checks dos::SplitCommandWords with two tables: command lines that must split into the listed
// words, and lines that must be refused with an exact message. The inputs are C++ literals, so a
// backslash or double quote meant for the splitter appears escaped once more.
TEST(CommandWords, QuotesGroupAndBackslashesEscape) {
  // Adjoining pieces join into one word, so "a"'b'c gives abc, while an empty pair of quotes still
  // counts as a word.
  const struct {
    const char* Line;
    Words Expected;
  } cases[] = {
      {"lp -d office -o raw", {"lp", "-d", "office", "-o", "raw"}},
      {"  lp\t-d  office  ", {"lp", "-d", "office"}},
      {"lp -d office -o \"job-sheets=none\"", {"lp", "-d", "office", "-o", "job-sheets=none"}},
      {"'/opt/my scripts/print.sh' --now", {"/opt/my scripts/print.sh", "--now"}},
      {"/opt/my\\ scripts/print.sh", {"/opt/my scripts/print.sh"}},
      {"lp -t \"Disk \\\"A\\\" list\"", {"lp", "-t", "Disk \"A\" list"}},
      {"echo 'it''s' \"a\"'b'c", {"echo", "its", "abc"}},
      {"echo '\\n' \\\\ \"\\$\"", {"echo", "\\n", "\\", "$"}},
      {"lp -t \"\" x", {"lp", "-t", "", "x"}},
      {"sh -c \"cat; echo | x > y\"", {"sh", "-c", "cat; echo | x > y"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // Starts non-empty to prove that the call replaces earlier contents, even for an empty line.
    Words words = {"left over"};
    std::string why;
    EXPECT_TRUE(dos::SplitCommandWords(c.Line, words, why)) << c.Line << ": " << why;
    EXPECT_EQ(words, c.Expected) << c.Line;
  }
}

// In "it's the message names the double quote, since the apostrophe inside it opens nothing.
TEST(CommandWords, UnfinishedQuotesAndEscapesAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"lp -t \"open", "the command has an unclosed \""},
      {"lp -t 'open", "the command has an unclosed '"},
      {"lp \"it's", "the command has an unclosed \""},
      {"lp x\\", "a backslash at the end of the command escapes nothing"},
  };
  for (const auto& c : cases) {
    Words words;
    std::string why;
    EXPECT_FALSE(dos::SplitCommandWords(c.first, words, why)) << c.first;
    EXPECT_EQ(why, c.second) << c.first;
  }
}

}  // namespace
