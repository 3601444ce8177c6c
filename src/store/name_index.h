// SPDX-License-Identifier: GPL-3.0-or-later
// The index of entry names that lets `find` answer without reading every recorded directory:
// each entry's 8.3 and long name cut into trigrams (SQLite FTS5's trigram tokenizer, keeping
// only which entries hold a trigram). It is made apart from the recording, by the first query
// that needs it, so that a catalogue run pays nothing for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/sqlite_db.h"

namespace store {

// An entry's number in the index: its row of directories and its place among the row's entries.
constexpr int kEntryPlaceBits = 24;
inline int64_t IndexedEntry(int64_t dir, size_t place) {
  return (dir << kEntryPlaceBits) | static_cast<int64_t>(place);
}

// Indexes the rows of directories recorded since the index was last brought up to date, in one
// transaction. False with `error` set when the database cannot be written (the index is then
// as it was, and `IndexedThrough` says how far it reaches).
bool UpdateNameIndex(Database& db, std::string& error);

// The highest row of directories the index holds; the rows after it are not indexed.
bool IndexedThrough(Database& db, int64_t& dir, std::string& error);

// The index query (FTS5 syntax, for a bound parameter) that every entry `pattern` names
// satisfies: the trigrams of its literal pieces of three characters or more. "" when the
// pattern has no such piece and the index cannot narrow the search.
std::string TrigramQuery(std::string_view pattern);

// The index's entries (IndexedEntry numbers, ascending) that satisfy `query`.
bool IndexedCandidates(Database& db, const std::string& query, std::vector<int64_t>& entries,
                       std::string& error);

}  // namespace store
