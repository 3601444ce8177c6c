// SPDX-License-Identifier: GPL-3.0-or-later
// The storage of the largest tables a walk makes, kept for the next large directory.
//
// A directory of many thousand entries needs tables of several MiB: its items, the index of
// its 8.3 names and its rows. Storage that large comes fresh from the system each time, and
// every fresh page costs a fault and its clearing, a large part of the cost of such a
// directory. One table of each kind is kept instead, within a fixed bound, whichever thread
// freed it, for whichever thread lists the next large directory, in this run or the next: the
// program owns one (inside its walk spares, scan/walk_spares.h), and a table being filled
// reaches it through DirTable::Spares. Storage a table already has is never given up for a
// spare, and a spare that is too small is let go, so spares add to a walk's memory only what
// they hold while no large directory is being read.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "base/file_entry.h"
#include "base/short_names.h"

namespace dos {

// What the spares hold at most, a kind each: enough for a directory of some 250,000 entries.
constexpr size_t kSpareItemsMaxBytes = size_t{16} << 20;
constexpr size_t kSpareSlotsMaxBytes = size_t{8} << 20;
constexpr size_t kSpareRowsMaxBytes = size_t{8} << 20;

class TableSpares {
 public:
  // Gives the empty `table` the kept storage for at least `count` elements, when it has less,
  // `count` makes a large table and the spare is large enough; a spare that is too small is
  // freed. A table that holds anything is left alone. On any thread.
  void TakeItems(std::vector<DirItem>& table, size_t count);
  void TakeSlots(std::vector<NameSlot>& table, size_t count);
  void TakeRows(std::vector<FileEntry>& table, size_t count);

  // Empties `table` and keeps its storage when it is large, within the bound and larger than
  // the spare kept, leaving `table` without storage; otherwise `table` keeps its storage, empty.
  // On any thread.
  void KeepItems(std::vector<DirItem>& table);
  void KeepSlots(std::vector<NameSlot>& table);
  void KeepRows(std::vector<FileEntry>& table);

  // For tests: the bytes of storage kept now, and how many tables were given kept storage.
  size_t HeldBytes();
  size_t TimesServed();

 private:
  template <typename T>
  void Take(std::vector<T>& spare, std::vector<T>& table, size_t count);
  template <typename T>
  void Keep(std::vector<T>& spare, std::vector<T>& table, size_t maxBytes);

  std::mutex mutex_;
  std::vector<DirItem> items_;
  std::vector<NameSlot> slots_;
  std::vector<FileEntry> rows_;
  size_t served_ = 0;
};

}  // namespace dos
