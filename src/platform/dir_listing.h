// The seam between walking a tree and writing its catalogue: the walk hands every directory,
// in its order, to a sink as one value, and the sink writes (or records, or drops) it.
//
// A listing is whole when it is handed on, so whatever makes listings (the walk today,
// workers reading ahead later) and whatever consumes them in order meet here and nowhere else.
// Both sides see only DOS-level values: paths as the catalogue shows them, FileEntry rows.
#pragma once

#include <string>
#include <vector>

#include "platform/file_entry.h"

namespace dos {

// One directory of a walk.
struct DirListing {
  std::string Path;                // the DOS path that heads its section, such as C:\W\B
  bool Readable = true;            // false: it could not be entered or searched
  std::vector<FileEntry> Entries;  // the rows of its section, filtered and in listing order
};

// Consumes the listings of a walk, one call per directory, in the walk's order.
class ListingSink {
 public:
  virtual ~ListingSink() = default;
  // Takes one directory's listing; the listing is the sink's from then on, and its memory is
  // gone as soon as the sink drops it.
  virtual void TakeListing(DirListing listing) = 0;
};

}  // namespace dos
