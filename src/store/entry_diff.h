// SPDX-License-Identifier: GPL-3.0-or-later
// What changed between two recordings of a disk, or between two disks: entries added, removed
// and changed, matched by their DOS path below the drive.
#pragma once

#include <vector>

#include "store/catalogue_queries.h"

namespace store {

enum class ChangeKind { Added, Removed, Changed };

struct EntryChange {
  ChangeKind Kind = ChangeKind::Added;
  FoundEntry Before;  // Removed and Changed: the entry as it was
  FoundEntry After;   // Added and Changed: the entry as it is
};

// The changes from `before` to `after`: an entry is the same one in both when its path below
// the drive (without the drive letter, so two drives compare) is the same; it has changed when
// its size, date-time or attributes differ. In the order of `after`'s entries, the removed
// ones after them in the order of `before`.
std::vector<EntryChange> DiffEntries(const std::vector<FoundEntry>& before,
                                     const std::vector<FoundEntry>& after);

}  // namespace store
