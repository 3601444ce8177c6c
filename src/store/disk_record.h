// SPDX-License-Identifier: GPL-3.0-or-later
// The records the catalogue database keeps: a disk as one run found it, and its entries.
#pragma once

#include <cstdint>
#include <string>

#include "base/file_entry.h"

namespace store {

// One generation of a disk: what it is, where it came from, and the run that recorded it.
struct DiskRecord {
  // What makes two runs the same disk: the FAT volume serial number, the ISO volume identifier
  // and creation time, or the host file system's UUID and the folder (disk_identity.h).
  std::string Identity;
  std::string Serial;       // the identity as a user reads it: "1234-ABCD", an ISO creation time
  std::string Label;        // the volume label as the run showed it, "" for none
  std::string Source;       // the host folder or image file the drive is made from
  int64_t SourceSize = -1;  // an image file's size and modification time (seconds since
  int64_t SourceTime = -1;  // 1970); -1 for a folder
  int64_t TotalBytes = 0;
  int64_t FreeBytes = 0;
  std::string RunTime;      // the run's local date and time, "1992-01-05 15:07:00"
  std::string StartPath;    // where the run began, "C:" or "C:\GAMES"
  std::string IncludeList;  // the run's include list, "" for every entry
  std::string Layout;       // the layout letter, "" for a whole-disk recording (add)
  std::string Comment1;     // a disk tag's two comment lines
  std::string Comment2;
};

// One entry as recorded: its directory's DOS path, its DOS form and its name on the medium.
struct EntryRecord {
  std::string Dir;       // the DOS path of its directory, "C:\W\B" ("C:" at the root)
  dos::FileEntry Entry;  // 8.3 name, attributes, stored date-time, size
  std::string LongName;  // its name on the medium (UTF-8); "" when none was recorded
};

}  // namespace store
