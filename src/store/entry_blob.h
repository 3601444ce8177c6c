// SPDX-License-Identifier: GPL-3.0-or-later
// A directory's entries packed into one value of the catalogue database, in the order the
// directory lists them. One row a directory rather than one an entry is what keeps recording
// cheap: SQLite's work for a row dwarfs the few bytes an entry takes here.
#pragma once

#include <string>
#include <string_view>

#include "base/file_entry.h"

namespace store {

// Appends one entry: attributes, date-time, size, 8.3 name and name on the medium.
void AppendPackedEntry(std::string& packed, const dos::FileEntry& entry, std::string_view longName);

// Reads the entries of a packed directory from the front, one a call.
class PackedEntryReader {
 public:
  explicit PackedEntryReader(std::string_view packed) : rest_(packed) {}
  // The next entry and its long name (a view into the packed value); false at the end, or
  // where the value is cut short.
  bool Next(dos::FileEntry& entry, std::string_view& longName);

 private:
  std::string_view rest_;
};

}  // namespace store
