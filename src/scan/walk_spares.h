// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the walks keep to use again instead of freeing it and allocating anew, in one
// object that the program owns and hands to each walk in turn, so that a run starts with what
// the last one left:
// - the jobs of directories the walk tree retired (walk_tree.h), under the walk's lock;
// - the reader's records of directories the writer is done with, on any thread: a walk makes
//   one of each for every directory and frees it later, mostly on another thread than the one
//   that made it, which costs the allocator far more than using one again; the records are of
//   the one kind of reader those walks use, which alone keeps and takes them;
// - the storage of small name tables (a table lives from a directory's listing to its
//   settling, mostly on one thread), in lanes: a thread lends from and keeps into the lane its
//   id picks, and passes over one that another thread holds just then rather than wait, so
//   that lending never makes the workers queue;
// - the storage of the largest tables (table_spares.h), which the listings take from.
//
// Invariant: it holds at most kSpareJobsMax jobs, each as a new one but for the room of its
// list of sub-directories; at most kSpareDirsMax records, which their taker makes fresh (on
// the thread that fills them, so that their storage is in the right cache); at most one small
// table's storage a lane, of at most kSpareTableItems items and 4 * kSpareTableItems slots;
// and the largest tables within the bounds of table_spares.h. Storage lent is in one table
// only, so no two threads ever use it at once.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "base/file_entry.h"
#include "base/short_names.h"
#include "base/table_spares.h"
#include "scan/read_ahead.h"

struct ReadJob;

constexpr size_t kSpareJobsMax = 1024;
constexpr size_t kSpareDirsMax = 256;
// Room for the threads of a walk (a consumer and at most 16 workers) with few sharing a lane.
constexpr int kTableLaneBits = 5;
constexpr size_t kTableLanes = size_t{1} << kTableLaneBits;
// The most items of a small table a lane keeps the storage of (with four times as many slots).
constexpr size_t kSpareTableItems = 256;

// What the spares hold now and what they have handed out, for tests and benchmarks.
struct SparesHeld {
  size_t Jobs = 0;
  size_t Dirs = 0;
  size_t Tables = 0;       // lanes holding a small table's storage
  size_t LargeBytes = 0;   // storage of the largest tables
  size_t LargeServed = 0;  // large tables given kept storage so far
};

class WalkSpares {
 public:
  WalkSpares();
  ~WalkSpares();
  WalkSpares(const WalkSpares&) = delete;
  WalkSpares& operator=(const WalkSpares&) = delete;

  // The jobs, for the one walk using them, under its lock. A kept job, or null when none.
  std::unique_ptr<ReadJob> TakeJob();
  // Keeps `job` (emptied, made like new) when there is room; else leaves it to its owner.
  void KeepJob(std::unique_ptr<ReadJob>& job);

  // The records, on any thread. A kept record, or null when none (or another thread is at
  // them just then).
  std::unique_ptr<DirRead> TakeDir();
  // Keeps `dir` when there is room and no other thread is at them; else leaves it to its
  // owner. Never allocates, so that it may run while a release unwinds.
  void KeepDir(std::unique_ptr<DirRead>& dir);

  // Readies the empty `table` of a directory about to be listed, on any thread: the storage
  // of the calling thread's lane, where `table` has none, and the largest tables' spares to
  // take from.
  void LendTable(dos::DirTable& table);
  // Takes back the storage of a table done with, on any thread, leaving `table` as a new one:
  // a small table's to the calling thread's lane when it is empty, a large table's to the
  // largest tables' spares; what has no room is freed.
  void KeepTable(dos::DirTable& table);
  // Empties `rows` and keeps their storage among the largest tables' when it is large.
  void KeepRows(std::vector<dos::FileEntry>& rows) { large_.KeepRows(rows); }

  // Not while a walk uses the jobs.
  SparesHeld Held();

 private:
  struct alignas(64) TableLane {
    std::mutex Mutex;
    std::vector<dos::DirItem> Items;
    std::vector<dos::NameSlot> Slots;
  };

  TableLane& ThisThreadsLane();

  std::vector<std::unique_ptr<ReadJob>> jobs_;
  std::mutex dirsMutex_;
  std::vector<std::unique_ptr<DirRead>> dirs_;
  std::array<TableLane, kTableLanes> lanes_;
  dos::TableSpares large_;
};
