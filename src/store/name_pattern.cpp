// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/name_pattern.h"

#include <algorithm>

namespace store {

namespace {

// Matches a `find` pattern against an entry's 8.3 and long names by walking the bytes, with no
// allocation. A pattern without "*" or "?" is searched for as a piece of either name; one with a
// wildcard goes through the DOS rules for the 8.3 name and the shell rules for the long one, and
// one match is enough. Only a to z are folded, so UTF-8 bytes above 0x7F must be equal.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameLetter(char a, char b) {
  return Upper(a) == Upper(b);
}

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// One part (base or extension) of an 8.3 name against a part of a DOS pattern.
bool MatchDosPart(std::string_view pattern, std::string_view part) {
  size_t n = 0;
  for (char p : pattern) {
    // A "*" accepts the rest of the part and whatever the pattern has after it: "A*B" matches
    // "AXC".
    if (p == '*') return true;
    if (p == '?') {
      if (n < part.size()) ++n;
      continue;
    }
    if (n == part.size() || !SameLetter(p, part[n])) return false;
    ++n;
  }
  return n == part.size();
}

std::string_view Before(std::string_view s, size_t cut) {
  return cut == std::string_view::npos ? s : s.substr(0, cut);
}

std::string_view After(std::string_view s, size_t cut) {
  return cut == std::string_view::npos ? std::string_view() : s.substr(cut + 1);
}

// A shell pattern ("*", "?" one UTF-8 character) against a whole name.
bool MatchGlob(std::string_view pattern, std::string_view name) {
  // `starP` and `starN` remember the last "*" and where its run ends, to retry one byte longer
  // after a mismatch. "*AB" on "AAB" fails at the second A, goes back with the "*" covering one A,
  // then matches.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
      bool any = pattern[p] == '?';
      ++p;
      ++n;
      while (any && n < name.size() && IsContinuation(name[n])) ++n;
    } else if (starP != std::string_view::npos) {
      p = starP;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchDosName(std::string_view pattern, std::string_view name) {
  size_t dot = pattern.rfind('.');
  if (dot == std::string_view::npos) return MatchGlob(pattern, name);
  size_t nameDot = name.rfind('.');
  return MatchDosPart(pattern.substr(0, dot), Before(name, nameDot)) &&
         MatchDosPart(pattern.substr(dot + 1), After(name, nameDot));
}

// An empty piece is found at the start of a name that has at least one byte, but not in an empty
// name.
bool HoldsPiece(std::string_view name, std::string_view piece) {
  return std::search(name.begin(), name.end(), piece.begin(), piece.end(), SameLetter) !=
         name.end();
}

}  // namespace

bool PatternNamesEntry(std::string_view pattern, std::string_view shortName,
                       std::string_view longName) {
  if (pattern.find_first_of("*?") == std::string_view::npos) {
    return HoldsPiece(shortName, pattern) || HoldsPiece(longName, pattern);
  }
  return MatchDosName(pattern, shortName) || (!longName.empty() && MatchGlob(pattern, longName));
}

}  // namespace store
