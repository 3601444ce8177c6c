// Directory search: find first / find next over the 8.3 name table of one directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_entry.h"

namespace dos {

struct Dos;
struct DirTable;

// The search state (the DOS "reserved" part of a search record).
struct DirSearch {
  std::shared_ptr<const DirTable> Table;
  size_t Next = 0;
  std::string Pattern;  // upper-cased 8.3 pattern, "*.*" matches all
  uint8_t Mask = 0;
  bool LabelPending = false;  // the volume label is returned first when the mask asks for it
  std::string Label;
};

// Searches the directory of `pattern` (e.g. "*.*", "C:\DIR\*.*") for entries matching the
// pattern and attribute mask: plain files always, hidden/system/directory/volume entries only
// when the mask holds that bit. Entries come in the host's order, "." and ".." first except
// at a root. Returns 0 with `entry` filled, kNoMoreFiles at the end, or kPathNotFound.
int FindFirst(Dos& dos, const std::string& pattern, uint8_t mask, DirSearch& search,
              FileEntry& entry);
int FindNext(Dos& dos, DirSearch& search, FileEntry& entry);

}  // namespace dos
