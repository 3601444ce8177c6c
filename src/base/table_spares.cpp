// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/table_spares.h"

#include <mutex>

namespace dos {

namespace {

// Smaller storage is cheap to make and is recycled by the allocator anyway.
constexpr size_t kSpareMinBytes = size_t{1} << 20;
// What the spares hold at most: enough for a directory of some 150,000 entries.
constexpr size_t kSpareItemsMaxBytes = size_t{16} << 20;
constexpr size_t kSpareSlotsMaxBytes = size_t{8} << 20;
constexpr size_t kSpareRowsMaxBytes = size_t{8} << 20;

std::mutex& SparesMutex() {
  static std::mutex mutex;
  return mutex;
}

struct Spares {
  std::vector<DirItem> Items;
  std::vector<NameSlot> Slots;
  std::vector<FileEntry> Rows;
};

Spares& TheSpares() {
  static Spares spares;
  return spares;
}

// The spare is moved out under the lock and freed, when it is of no use, outside it.
template <typename T>
void Take(std::vector<T>& spare, std::vector<T>& table, size_t count) {
  // A small table is left to the allocator: it would only hold back a large one's storage.
  if (!table.empty() || table.capacity() >= count || count < kSpareMinBytes / sizeof(T)) return;
  std::vector<T> kept;
  {
    std::lock_guard<std::mutex> guard(SparesMutex());
    if (spare.capacity() == 0) return;
    kept.swap(spare);
  }
  if (kept.capacity() >= count) table.swap(kept);
}

template <typename T>
void Keep(std::vector<T>& spare, std::vector<T>& table, size_t maxBytes) {
  table.clear();
  size_t bytes = table.capacity() * sizeof(T);
  if (bytes < kSpareMinBytes || bytes > maxBytes) return;
  std::vector<T> old;
  {
    std::lock_guard<std::mutex> guard(SparesMutex());
    if (spare.capacity() >= table.capacity()) return;
    old.swap(spare);
    spare.swap(table);
  }
}

}  // namespace

void TakeSpareItems(std::vector<DirItem>& table, size_t count) {
  Take(TheSpares().Items, table, count);
}
void TakeSpareSlots(std::vector<NameSlot>& table, size_t count) {
  Take(TheSpares().Slots, table, count);
}
void TakeSpareRows(std::vector<FileEntry>& table, size_t count) {
  Take(TheSpares().Rows, table, count);
}

void KeepSpareItems(std::vector<DirItem>& table) {
  Keep(TheSpares().Items, table, kSpareItemsMaxBytes);
}
void KeepSpareSlots(std::vector<NameSlot>& table) {
  Keep(TheSpares().Slots, table, kSpareSlotsMaxBytes);
}
void KeepSpareRows(std::vector<FileEntry>& table) {
  Keep(TheSpares().Rows, table, kSpareRowsMaxBytes);
}

}  // namespace dos
