// SPDX-License-Identifier: GPL-3.0-or-later
// A recorded generation of a disk as a medium a drive can hold: its directories and entries
// as they were recorded, read-only, with the label and space of its run, so that the program
// catalogues it as it catalogued the disk itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dos/dos_drives.h"
#include "media/medium.h"
#include "store/sqlite_db.h"

namespace store {

// What a run needs of a recorded generation besides its medium.
struct RecordedRun {
  int Drive = 2;             // the drive it was recorded from, 0 = A:
  std::string StartPath;     // where its run began
  std::string Layout;        // "" for a whole disk (add)
  std::string IncludeList;   // the run's include list, "" for every entry
  dos::DosDateTime RunTime;  // the run's date and time
  std::string Source;        // the folder or image it was made from
};

// True when the generation holds every entry of its disk, recorded whole (add): a run records
// what its layout lists, which leaves out the entries of the sub-directories it lists as
// sections of their own.
bool HoldsWholeDisk(const RecordedRun& run);

// The medium of generation `generation` of `disk` (0: its latest), loaded whole. Null with
// `error` set when there is no such generation or it cannot be read.
std::shared_ptr<dos::Medium> LoadRecordedMedium(Database& db, int64_t disk, int64_t generation,
                                                RecordedRun& run, std::string& error);

}  // namespace store
