// SPDX-License-Identifier: GPL-3.0-or-later
// The bound on the directories a walk holds open, one rule for the walk on one thread and the
// walk whose workers read ahead: a directory that has sub-directories is held open, for them
// to be opened relative to it (nothing is resolved again), while fewer than kHeldDirsMax are
// held; past that it is closed once listed, and its sub-directories are opened from the
// drive's root by their medium paths, beneath the drive as always. A tree can be deeper, and
// the directories read ahead more, than the host lets a process hold descriptors.
//
// Invariant: Held() counts the holds taken and not yet given back, and never passes
// kHeldDirsMax. One record per walk, shared by its threads.
#pragma once

#include <atomic>
#include <cstddef>

constexpr size_t kHeldDirsMax = 256;

class HeldDirs {
 public:
  // Takes a hold for one more directory; false, and nothing taken, at the bound.
  bool TryHold();
  // Gives back a hold TryHold took.
  void Release();
  size_t Held() const { return held_.load(); }

 private:
  std::atomic<size_t> held_{0};
};
