// SPDX-License-Identifier: GPL-3.0-or-later
// The storage of the largest tables a walk makes, kept for the next large directory.
//
// A directory of many thousand entries needs tables of several MiB: its items, the index of
// its 8.3 names and its rows. Storage that large comes fresh from the system each time, and
// every fresh page costs a fault and its clearing, a large part of the cost of such a
// directory. One table of each kind is kept instead, within a fixed bound, whichever thread
// freed it, for whichever thread lists the next large directory. Storage a table already has
// is never given up for a spare, and a spare that is too small is let go, so spares add to a
// walk's memory only what they hold while no large directory is being read.
#pragma once

#include <cstddef>
#include <vector>

#include "base/file_entry.h"
#include "base/short_names.h"

namespace dos {

// Gives the empty `table` the kept storage for at least `count` elements, when it has less,
// `count` makes a large table and the spare is large enough; a spare that is too small is
// freed. A table that holds anything is left alone.
void TakeSpareItems(std::vector<DirItem>& table, size_t count);
void TakeSpareSlots(std::vector<NameSlot>& table, size_t count);
void TakeSpareRows(std::vector<FileEntry>& table, size_t count);

// Empties `table` and keeps its storage when it is large, within the bound and larger than the
// spare kept, leaving `table` without storage; otherwise `table` keeps its storage, empty.
void KeepSpareItems(std::vector<DirItem>& table);
void KeepSpareSlots(std::vector<NameSlot>& table);
void KeepSpareRows(std::vector<FileEntry>& table);

}  // namespace dos
