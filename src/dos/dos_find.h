// SPDX-License-Identifier: GPL-3.0-or-later
// Directory search: find first / find next over the 8.3 name table of one directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/dos_errors.h"
#include "base/file_entry.h"

namespace dos {

struct Dos;
struct DirTable;

// The search state (the DOS "reserved" part of a search record).
struct DirSearch {
  std::shared_ptr<const DirTable> Table;
  size_t Next = 0;
  uint8_t Mask = 0;
  bool LabelPending = false;  // the volume label is returned first when the mask asks for it
  std::string Label;
  bool AtRoot = false;   // a drive's root has no "." and ".." entries
  std::string Template;  // the pattern as 8 + 3 characters, '?' matching any, blank-padded
  uint32_t LabelTime = 0;
};

// Searches the directory of `pattern` (e.g. "*.*", "C:\DIR\*.*") for entries matching the
// pattern and attribute mask: plain files always, hidden/system/directory/volume entries only
// when the mask holds that bit. Entries come in the host's order, "." and ".." first except
// at a root. The directory is listed afresh by FindFirst. A mask of exactly kAttrVolume finds
// only the volume label, which only a labelled drive's root has (a label of more than 8
// characters comes back as 8, "." and the rest). '?' matches any character, '*' the rest of
// the name or extension, as in DOS. Returns 0 with `entry` filled, kNoMoreFiles at the end,
// kPathNotFound, kInvalidDrive or kDriveNotReady for a directory that cannot be searched, or
// kAccessDenied for one that exists but may not be listed.
DosError FindFirst(Dos& dos, const std::string& pattern, uint8_t mask, DirSearch& search,
                   FileEntry& entry);
DosError FindNext(Dos& dos, DirSearch& search, FileEntry& entry);

}  // namespace dos
