// SPDX-License-Identifier: GPL-3.0-or-later
// The questions asked of the catalogue database: which disk holds a file, which disks there
// are, and forgetting a disk or one of its generations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/sqlite_db.h"

namespace store {

// What `find` looks for. A limit left at its default does not limit.
struct FindQuery {
  std::string Pattern;   // name_pattern.h; "" names every entry
  int64_t Disk = 0;      // a disk's number, 0 for every disk
  int64_t SizeMin = -1;  // bytes, inclusive
  int64_t SizeMax = -1;
  uint32_t After = 0;  // packed DOS date-times: on or after After, before Before
  uint32_t Before = 0;
  bool AllGenerations = false;  // false: the latest generation of each disk only
  int64_t Generation = 0;       // > 0: that generation of each disk alone
};

// One entry found, with the disk and generation that hold it.
struct FoundEntry {
  int64_t Disk = 0;
  int64_t Generation = 0;
  std::string Label;
  std::string Source;
  std::string Path;  // its full DOS path: drive, directories and 8.3 name
  std::string LongName;
  int64_t Size = 0;
  uint32_t Time = 0;
  uint8_t Attr = 0;
};

// Every entry `query` names, disk by disk, each disk's directories in the order they were
// recorded. False with `error` set when the database cannot be read.
bool FindEntries(Database& db, const FindQuery& query, std::vector<FoundEntry>& found,
                 std::string& error);

// The files (no directories, no labels) of the latest generations that lie on more than one
// disk under one name (the long name where there is one, else the 8.3 name; case ignored for
// ASCII) and, with `bySize`, one size: every copy, a name's copies together, in name order.
bool FindDuplicates(Database& db, bool bySize, std::vector<FoundEntry>& found, std::string& error);

// The numbers of a disk's generations, oldest first.
bool GenerationNumbers(Database& db, int64_t disk, std::vector<int64_t>& numbers,
                       std::string& error);

// One disk as `disks` shows it: its latest generation's label and source.
struct DiskSummary {
  int64_t Disk = 0;  // its number, by which commands may name it
  std::string Label;
  std::string Serial;
  std::string Source;
  int64_t Entries = 0;  // in its latest generation
  int64_t Bytes = 0;    // of its files in its latest generation
  int64_t Generations = 0;
  std::string LastRun;  // the latest generation's run time
};

bool ListDisks(Database& db, std::vector<DiskSummary>& disks, std::string& error);

// The disk a user's DISK names: its number, its label, its serial, its source or the file
// name of its source (case ignored for the label). False with `error` saying that none
// matches, or listing the candidates when several do.
bool ResolveDisk(Database& db, const std::string& name, int64_t& disk, std::string& error);

// Removes one generation of a disk (`generation` > 0), or the disk with all its generations
// (0), in one transaction. `removed` counts the generations removed; 0 when there was no such
// generation.
bool ForgetDisk(Database& db, int64_t disk, int64_t generation, int64_t& removed,
                std::string& error);

}  // namespace store
