// SPDX-License-Identifier: GPL-3.0-or-later
// Directories and their entries packed into one value of the catalogue database: a run of
// directories in the order they were walked, each with its entries in the order it lists them.
// One row for a run of directories, rather than one a directory or an entry, is what keeps
// recording cheap: SQLite's work for a row dwarfs the few bytes an entry takes here.
#pragma once

#include <string>
#include <string_view>

#include "base/file_entry.h"

namespace store {

// Appends one entry: attributes, date-time, size, 8.3 name and name on the medium. A name on
// the medium that is the 8.3 name, or that name in lower case (ASCII letters), is not written
// again: a bit of the attribute byte says so (schema version 2; version 1 always wrote it).
void AppendPackedEntry(std::string& packed, const dos::FileEntry& entry, std::string_view longName);

// Appends one directory: its DOS path and its packed entries.
void AppendPackedDir(std::string& run, std::string_view dosPath, std::string_view entries);

// A directory packed where it stays, its entries appended (AppendPackedEntry) between the two
// calls to a `dir` that holds nothing else: the size of its entries is written in a fixed
// five bytes, which EndPackedDir fills, rather than in as few as it needs, so that they are
// never moved. Begin makes room for about `entries` entries.
void BeginPackedDir(std::string& dir, std::string_view dosPath, size_t entries);
void EndPackedDir(std::string& dir, std::string_view dosPath);

// Adds to `entries` the entries of the directories of a packed run, and to `fileBytes` the
// sizes of those that are files.
void CountPackedRun(std::string_view run, int64_t& entries, int64_t& fileBytes);

// Reads the directories of a packed run from the front, one a call.
class PackedDirReader {
 public:
  explicit PackedDirReader(std::string_view run) : rest_(run) {}
  // The next directory's path and its packed entries (views into the run); false at the end,
  // or where the value is cut short.
  bool Next(std::string_view& dosPath, std::string_view& entries);

 private:
  std::string_view rest_;
};

// Reads the entries of a packed directory from the front, one a call.
class PackedEntryReader {
 public:
  explicit PackedEntryReader(std::string_view packed) : rest_(packed) {}
  // The next entry and its long name (a view into the packed value or into the reader, valid
  // until the next call); false at the end, or where the value is cut short.
  bool Next(dos::FileEntry& entry, std::string_view& longName);
  // Passes over the next `count` entries without reading them out: the number passed, fewer
  // at the end or where the value is cut short.
  size_t Skip(size_t count);

 private:
  std::string_view rest_;
  std::string lower_;  // a long name that is its 8.3 name in lower case
};

}  // namespace store
