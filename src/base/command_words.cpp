// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/command_words.h"

namespace dos {

namespace {

// A one-pass state machine cuts the line into words. SplitCommandWords takes escaped characters
// and single-quoted text itself and hands the rest to Step, which opens and closes quotes and ends
// words at blanks. Both work on one Splitter, whose At and Current carry the unfinished word
// between characters.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Where the splitter stands: between words, in a word, or inside one kind of quotes.
enum class Place { Between, Word, Single, Double };

struct Splitter {
  std::vector<std::string>& Words;
  Place At = Place::Between;
  std::string Current;

  void EndWord() {
    // Nothing is pushed from Between, so a run of blanks adds no empty words, while "" still gives
    // one.
    if (At == Place::Word) Words.push_back(Current);
    Current.clear();
    At = Place::Between;
  }
  void Take(char c) {
    if (At == Place::Between) At = Place::Word;
    Current += c;
  }
};

// One character outside single quotes; `escaped` is set when it is a backslash.
void Step(Splitter& s, char c, bool& escaped) {
  escaped = c == '\\';
  if (escaped) {
    // The next character is appended without touching At, so the word must be opened here.
    if (s.At == Place::Between) s.At = Place::Word;
  } else if (s.At == Place::Double) {
    if (c == '"')
      s.At = Place::Word;
    else
      s.Current += c;
  } else if (IsBlank(c)) {
    s.EndWord();
  } else if (c == '"' || c == '\'') {
    // Current is kept, so a"b c"d is the one word ab cd.
    s.At = c == '"' ? Place::Double : Place::Single;
  } else {
    s.Take(c);
  }
}

}  // namespace

bool SplitCommandWords(std::string_view line, std::vector<std::string>& words, std::string& why) {
  words.clear();
  Splitter s{words, Place::Between, {}};
  bool escaped = false;
  for (char c : line) {
    if (escaped) {
      s.Current += c;
      escaped = false;
    } else if (s.At == Place::Single) {
      if (c == '\'')
        s.At = Place::Word;
      else
        s.Current += c;
    } else {
      Step(s, c, escaped);
    }
  }
  if (escaped) {
    why = "a backslash at the end of the command escapes nothing";
  } else if (s.At == Place::Single || s.At == Place::Double) {
    why = std::string("the command has an unclosed ") + (s.At == Place::Single ? "'" : "\"");
  } else {
    s.EndWord();
    return true;
  }
  return false;
}

}  // namespace dos
