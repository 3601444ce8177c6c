// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between walking a tree and writing its catalogue: the walk hands every directory,
// in its order, to a sink as one value, and the sink writes (or records, or drops) it.
//
// A listing is whole when it is handed on, so whatever makes listings (the walk on one thread,
// or the workers reading ahead) and whatever consumes them in order meet here and nowhere else.
// Both sides see only DOS-level values: paths as the catalogue shows them, FileEntry rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_entry.h"

namespace dos {

// One directory of a walk.
struct DirListing {
  std::string Path;                // the DOS path that heads its section, such as C:\W\B
  bool Readable = true;            // false: it could not be entered or searched
  std::vector<FileEntry> Entries;  // the rows of its section, filtered and in listing order
  // The rows' texts as the sink will write them, when it prepared them (PrepareRows), in
  // chunks of RowsPerChunk rows, one allocation a chunk: row i ends at RowEnds[i] in
  // RowChunks[i / RowsPerChunk] and begins where the row before it in that chunk ends (at 0
  // for a chunk's first row). RowsPerChunk 0: not prepared.
  size_t RowsPerChunk = 0;
  std::vector<std::string> RowChunks;
  std::vector<uint32_t> RowEnds;
  // The directory as the sink packed it for a record of its own, its rows each with its name
  // on the medium (PacksRows), in the directory's order rather than the section's; "" when it
  // packs none, or the directory was not listed.
  std::string PackedRows;
};

// The prepared text of row `i` of a listing whose rows were prepared.
inline std::string_view PreparedRow(const DirListing& listing, size_t i) {
  size_t per = listing.RowsPerChunk;
  const std::string& chunk = listing.RowChunks[i / per];
  size_t begin = i % per == 0 ? 0 : listing.RowEnds[i - 1];
  return std::string_view(chunk).substr(begin, listing.RowEnds[i] - begin);
}

// Consumes the listings of a walk, one call per directory, in the walk's order.
class ListingSink {
 public:
  virtual ~ListingSink() = default;
  // Takes one directory's listing: the sink moves out of it what it keeps, and the walk frees
  // what it leaves (with workers reading ahead, mostly on a worker, off the writer's path).
  virtual void TakeListing(DirListing&& listing) = 0;

  // True when the sink has work for PrepareRows.
  virtual bool PreparesRows() const { return false; }
  // Work on rows [first, last) of a listing before TakeListing gets it, needing nothing but
  // the listing and what stays fixed during the walk: the catalogue formats each row's text
  // into chunk first / RowsPerChunk. A range is one chunk or the start of one (first a
  // multiple of RowsPerChunk); RowChunks and RowEnds have been sized beforehand. Runs on the
  // walk's worker threads, for several listings and ranges at once.
  virtual void PrepareRows(DirListing&, size_t /*first*/, size_t /*last*/) const {}

  // True when the sink keeps a record of every row with its name on the medium: the walk then
  // packs each listing's PackedRows through the three calls below, on the thread that reads
  // its directory, and they run on the walk's worker threads for several listings at once.
  virtual bool PacksRows() const { return false; }
  // Begins `packed` (a listing's PackedRows, empty) for the directory `path`, which has at
  // most `rows` rows.
  virtual void BeginPackedRows(std::string& /*packed*/, const std::string& /*path*/,
                               size_t /*rows*/) const {}
  // Appends one row with its name on the medium (UTF-8: a host name, the long name an image
  // keeps, else its stored name).
  virtual void PackRow(std::string& /*packed*/, const FileEntry& /*row*/,
                       std::string_view /*mediumName*/) const {}
  // Ends `packed` for the directory `path` once its rows are in.
  virtual void EndPackedRows(std::string& /*packed*/, const std::string& /*path*/) const {}
};

}  // namespace dos
