// SPDX-License-Identifier: GPL-3.0-or-later
// The read-ahead's walk as a tree of jobs, one a directory, that grows as directories are read:
// their walk order (depth-first pre-order), the jobs not yet started in that order, and the
// retiring of jobs the consumer is done with.
//
// Invariant: a job lives in the tree from the moment its parent's read attaches it until the
// consumer has taken it and every job below it has been retired; SubdirsLeft counts the
// sub-directories not yet retired. The set of unstarted jobs holds exactly the jobs in state
// kUnstarted, in walk order.
//
// Single-threaded: the caller runs every call under one lock. Only a job's State is read
// without it (by the consumer, which then reads the sub-directories of a job it finds ready).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <set>
#include <vector>

#include "scan/dir_parts.h"
#include "scan/read_ahead.h"
#include "scan/walk_spares.h"

// kGivenUp: its read was refused room and waits to be read again from the start; kConsumed:
// the consumer is done with it.
enum class JobState { kUnstarted, kGivenUp, kRunning, kReady, kConsumed };

struct ReadJob {
  std::unique_ptr<DirRead> Read;
  ReadJob* Parent = nullptr;
  size_t Index = 0;  // among the parent's sub-directories
  size_t Depth = 0;
  std::vector<std::unique_ptr<ReadJob>> Subdirs;
  size_t SubdirsLeft = 0;
  // Published with a release store, so that everything the job held by then goes with it.
  std::atomic<JobState> State{JobState::kUnstarted};
  size_t Charged = 0;  // entries reserved in the window
  DirParts Parts;
};

// Makes `job` as a new one is, for use again, keeping the room of its list of sub-directories;
// beside the record so that a field added to it is reset with the others.
void ResetJob(ReadJob& job);

// True when `a` comes before `b` in walk order: the first differing ancestors decide, and an
// ancestor comes before everything below it.
bool Before(const ReadJob* a, const ReadJob* b);

// Started and not given up: running, ready or consumed.
bool HasStarted(const ReadJob* job);

// The job after `job` in walk order once `job` has been read; null at the end of the walk.
ReadJob* NextInWalk(ReadJob* job);

struct WalkOrder {
  bool operator()(const ReadJob* a, const ReadJob* b) const { return Before(a, b); }
};

// A set of jobs of one tree in walk order whose nodes come from `pool`.
using JobSet = std::pmr::set<ReadJob*, WalkOrder>;

class WalkTree {
 public:
  // The tree of one job, the start directory's, unstarted; its jobs are made from `spares`
  // and retired into them, which must outlive it.
  WalkTree(std::unique_ptr<DirRead> start, WalkSpares& spares);
  ~WalkTree();
  WalkTree(const WalkTree&) = delete;
  WalkTree& operator=(const WalkTree&) = delete;

  ReadJob* Root() const { return root_.get(); }
  const JobSet& Unstarted() const { return unstarted_; }

  // Adds jobs for `reads` (emptied) after the sub-directories `job` has, unstarted.
  void Attach(ReadJob* job, std::vector<std::unique_ptr<DirRead>>& reads);
  // An unstarted or given-up job starts running.
  void Start(ReadJob* job);
  // A running job's read was given up: it waits, outside the unstarted set, to start again.
  void GiveUp(ReadJob* job) { job->State = JobState::kGivenUp; }
  // The consumer is done with `job`: hands back its read, and retires it and every ancestor
  // thereby done with. Retired jobs go to the spares; those they have no room for are appended
  // to `freed`, for the caller to free once its lock is let go.
  std::unique_ptr<DirRead> Consume(ReadJob* job, std::vector<std::unique_ptr<ReadJob>>& freed);
  // Frees the whole tree without recursion.
  void Clear();

 private:
  std::unique_ptr<ReadJob> NewJob();

  std::unique_ptr<ReadJob> root_;
  // The set's nodes, used again as jobs come and go.
  std::pmr::unsynchronized_pool_resource nodes_;
  JobSet unstarted_{&nodes_};
  WalkSpares& spares_;
};
