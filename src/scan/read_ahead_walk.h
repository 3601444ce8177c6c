// SPDX-License-Identifier: GPL-3.0-or-later
// The directory walk: every directory below the start path once, depth-first pre-order, the
// sub-directories of a directory in the order the directory search returned them. Each
// directory is handed to a sink as one listing: its path, then its entries filtered and
// sorted, or word that it could not be read.
//
// The walk resolves the start path once and opens each child relative to its parent, which it
// holds open meanwhile (at most kHeldDirsMax at once): nothing is resolved again, and a
// directory that has turned into a link since its parent was read is "cannot be read", never
// followed. On a medium whose directories have places (a disk image), each place is listed
// once, at the first directory in walk order that holds it.
//
// Worker threads may read ahead (read_ahead.h): they open the directories that come next, list
// them, stat their entries, give them 8.3 names, filter and sort them and let the sink prepare
// their rows, while the calling thread hands the listings to the sink strictly in the walk's
// order. With none, the calling thread reads each directory itself as it comes to it. The sink
// sees the same listings either way, and everything that depends on order (line counts,
// pages, pauses, totals, the output and its errors) stays with it on the calling thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "catalogue/dir_listing.h"
#include "catalogue/settings.h"
#include "dos/dos_drives.h"
#include "scan/read_ahead.h"
#include "scan/walk_spares.h"

// Directories the walk holds open at most for their sub-directories to be opened from: a tree
// can be deeper, and a window wider, than the host lets a process hold descriptors. Past it a
// sub-directory is opened from the drive's root by its medium path.
constexpr size_t kHeldDirsMax = 256;

struct AheadWalkOptions {
  int Workers = 0;  // 0: the calling thread reads every directory itself
  ReadAheadLimits Limits = ReadAheadLimits{};
  // For tests: runs on the thread that reads each directory, before it is opened.
  std::function<void(const std::string& dir)> BeforeRead = nullptr;
  // For tests: runs on the thread that reads the details of each range of names, before it
  // does.
  std::function<void(const std::string& dir)> BeforeStat = nullptr;
  // Hands the allocator's free memory back to the system once the workers are done: their
  // arenas otherwise keep what they once held (host_threads.h). The program decides it.
  bool ReturnMemoryAfter = false;
  // What the walk keeps to make again (walk_spares.h), the program's to hand from one walk to
  // the next; null: the walk keeps spares of its own.
  WalkSpares* Spares = nullptr;
  // For tests and benchmarks: the read-ahead's figures at the end of the walk.
  ReadAheadStats* Stats = nullptr;
};

// Sets the allocator up for `workers` walk workers beside the writer (an arena each, large
// tables mapped on their own: host_threads.h), for the whole run of the program, at its
// start. True when there are workers: the walks should then hand back the free memory their
// arenas keep as each ends (ReturnMemoryAfter).
bool TuneAllocatorForWalks(int workers);

// Lists `startPath` and, for the layouts that descend (Settings.ListingType A, C, D, E), every
// directory below it; layout B lists the sub-directories of the start path as its entries.
// Entries pass Settings.IncludeList and are sorted by Settings.SortOption. Afterwards the DOS
// current directory is the last directory that was entered, as if each had been made current
// in turn. `options.Workers` threads read ahead. A pending Ctrl-Break or termination stops it
// before the next directory and while it waits for one; every worker has been joined when it
// returns or throws.
void TraverseTreeAhead(dos::Dos& dos, const Settings& set, const std::string& startPath,
                       dos::ListingSink& sink, const AheadWalkOptions& options);
