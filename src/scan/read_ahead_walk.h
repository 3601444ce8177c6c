// SPDX-License-Identifier: GPL-3.0-or-later
// The directory walk with worker threads reading ahead (read_ahead.h): they open the
// directories that come next beneath the drive, list them, stat their entries, give them 8.3
// names, filter and sort them and let the sink prepare their rows, while the calling thread
// hands the listings to the sink strictly in the walk's order. The sink therefore sees exactly
// what TraverseTree gives it, and everything that depends on order (line counts, pages,
// pauses, totals, the output and its errors) stays with it on the calling thread.
#pragma once

#include <functional>
#include <string>

#include "catalogue/dir_listing.h"
#include "catalogue/settings.h"
#include "dos/dos_drives.h"
#include "scan/read_ahead.h"
#include "scan/walk_spares.h"

struct ScanState;

struct AheadWalkOptions {
  int Workers = 0;  // 0: the single-threaded walk, TraverseTree itself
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

// TraverseTree's walk and results (the listings, the DOS current directory afterwards), with
// `options.Workers` threads reading ahead. A pending Ctrl-Break or termination stops it
// before the next directory and while it waits for one; every worker has been joined when it
// returns or throws.
void TraverseTreeAhead(dos::Dos& dos, const Settings& set, ScanState& scan,
                       const std::string& startPath, dos::ListingSink& sink,
                       const AheadWalkOptions& options);
