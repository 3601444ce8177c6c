// SPDX-License-Identifier: GPL-3.0-or-later
// The read-ahead's window: what the directories started and not yet released hold, counted
// against the caps (ReadAheadLimits). The consumer's next directory (the head) is never
// refused room and does not count as ahead; everything after it does.
//
// Invariant: Held() is the sum of Charged over the jobs started and not yet released or given
// up, and Started() their number. Entries ahead of the head pass EntryCap only by a reserve
// made for the head itself; directories ahead pass DirCap never, as none starts without Room.
//
// Plain record, no lock: the engine calls it under its own.
#pragma once

#include <cstddef>

#include "scan/read_ahead.h"
#include "scan/walk_tree.h"

class ReadWindow {
 public:
  explicit ReadWindow(const ReadAheadLimits& limits) : limits_(limits) {}

  size_t EntriesAhead(const ReadJob* head) const;
  size_t DirsAhead(const ReadJob* head) const;
  // Room to start one more directory ahead of `head`.
  bool Room(const ReadJob* head) const;
  // Room enough for a batch of directories, for a release to wake the workers waiting for
  // room: waking one for every directory written would cost the writer a system call each
  // time.
  bool RoomForBatch(const ReadJob* head) const;

  // A directory starts.
  void Start() { ++started_; }
  // Reserves `count` more entries for `job`: always for the head, else only while the entries
  // ahead keep within the cap. False, and nothing reserved, when refused.
  bool Reserve(ReadJob* job, size_t count, const ReadJob* head);
  // A started directory leaves the window, given up or released, with all it reserved.
  void Release(ReadJob* job);

  size_t Held() const { return charged_; }
  size_t Started() const { return started_; }
  // The most entries held at once ahead of the head.
  size_t PeakAhead() const { return peakAhead_; }

 private:
  ReadAheadLimits limits_;
  size_t charged_ = 0;
  size_t started_ = 0;
  size_t peakAhead_ = 0;
};
