// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/read_window.h"

#include <algorithm>

size_t ReadWindow::EntriesAhead(const ReadJob* head) const {
  return charged_ - (head ? head->Charged : 0);
}

size_t ReadWindow::DirsAhead(const ReadJob* head) const {
  // A head not yet started isn't in the count, and taking it off regardless could wrap zero round.
  return started_ - (head && HasStarted(head) ? 1 : 0);
}

bool ReadWindow::Room(const ReadJob* head) const {
  return EntriesAhead(head) < limits_.EntryCap && DirsAhead(head) < limits_.DirCap;
}

bool ReadWindow::RoomForBatch(const ReadJob* head) const {
  // A DirCap of 100 gives min(64, 26), so at most 74 directories may be ahead; the added one keeps
  // a tiny cap's batch from being zero.
  size_t dirs = std::min<size_t>(64, limits_.DirCap / 4 + 1);
  size_t entries = std::min<size_t>(4096, limits_.EntryCap / 4 + 1);
  return DirsAhead(head) + dirs <= limits_.DirCap &&
         EntriesAhead(head) + entries <= limits_.EntryCap;
}

bool ReadWindow::Reserve(ReadJob* job, size_t count, const ReadJob* head) {
  if (job != head && EntriesAhead(head) + count > limits_.EntryCap) return false;
  job->Charged += count;
  charged_ += count;
  // The head's own charge cancels out here, so its reserves never raise the peak.
  peakAhead_ = std::max(peakAhead_, EntriesAhead(head));
  return true;
}

void ReadWindow::Release(ReadJob* job) {
  charged_ -= job->Charged;
  job->Charged = 0;
  // Unsigned: a Release without its own Start would wrap at zero.
  --started_;
}
