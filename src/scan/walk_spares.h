// SPDX-License-Identifier: GPL-3.0-or-later
// What the read-ahead walk keeps to make again instead of freeing it and allocating anew: the
// jobs of directories the walk tree retired (walk_tree.h) and the reader's records of
// directories the writer is done with. A walk makes one of each for every directory and frees
// it later, mostly on another thread than the one that made it, which costs the allocator far
// more than using one again. The program owns one and hands it to each walk in turn; the
// records are of the one kind of reader those walks use, which alone keeps and takes them.
//
// Invariant: it holds at most kSpareJobsMax jobs, each as a new one but for the room of its
// list of sub-directories, and at most kSpareDirsMax records, which their taker makes fresh
// (on the thread that fills them, so that their storage is in the right cache).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "scan/read_ahead.h"

struct ReadJob;

constexpr size_t kSpareJobsMax = 1024;
constexpr size_t kSpareDirsMax = 256;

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

  // The records, on any thread. A kept record, or null when none.
  std::unique_ptr<DirRead> TakeDir();
  // Keeps `dir` when there is room; else leaves it to its owner. Never allocates, so that it
  // may run while a release unwinds.
  void KeepDir(std::unique_ptr<DirRead>& dir);

 private:
  std::vector<std::unique_ptr<ReadJob>> jobs_;
  std::mutex dirsMutex_;
  std::vector<std::unique_ptr<DirRead>> dirs_;
};
