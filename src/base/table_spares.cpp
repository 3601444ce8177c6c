// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/table_spares.h"

namespace dos {

namespace {

// Smaller storage is cheap to make and is recycled by the allocator anyway.
constexpr size_t kSpareMinBytes = size_t{1} << 20;

template <typename T>
size_t BytesOf(const std::vector<T>& table) {
  return table.capacity() * sizeof(T);
}

}  // namespace

// The spare is moved out under the lock and freed, when it is of no use, outside it.
template <typename T>
void TableSpares::Take(std::vector<T>& spare, std::vector<T>& table, size_t count) {
  // A small table is left to the allocator: it would only hold back a large one's storage.
  if (!table.empty() || table.capacity() >= count || count < kSpareMinBytes / sizeof(T)) return;
  std::vector<T> kept;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (spare.capacity() == 0) return;
    kept.swap(spare);
    if (kept.capacity() >= count) ++served_;
  }
  if (kept.capacity() >= count) table.swap(kept);
}

template <typename T>
void TableSpares::Keep(std::vector<T>& spare, std::vector<T>& table, size_t maxBytes) {
  table.clear();
  size_t bytes = BytesOf(table);
  if (bytes < kSpareMinBytes || bytes > maxBytes) return;
  std::vector<T> old;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (spare.capacity() >= table.capacity()) return;
    old.swap(spare);
    spare.swap(table);
  }
}

void TableSpares::TakeItems(std::vector<DirItem>& table, size_t count) {
  Take(items_, table, count);
}
void TableSpares::TakeSlots(std::vector<NameSlot>& table, size_t count) {
  Take(slots_, table, count);
}
void TableSpares::TakeRows(std::vector<FileEntry>& table, size_t count) {
  Take(rows_, table, count);
}

void TableSpares::KeepItems(std::vector<DirItem>& table) {
  Keep(items_, table, kSpareItemsMaxBytes);
}
void TableSpares::KeepSlots(std::vector<NameSlot>& table) {
  Keep(slots_, table, kSpareSlotsMaxBytes);
}
void TableSpares::KeepRows(std::vector<FileEntry>& table) {
  Keep(rows_, table, kSpareRowsMaxBytes);
}

size_t TableSpares::HeldBytes() {
  std::lock_guard<std::mutex> guard(mutex_);
  return BytesOf(items_) + BytesOf(slots_) + BytesOf(rows_);
}

size_t TableSpares::TimesServed() {
  std::lock_guard<std::mutex> guard(mutex_);
  return served_;
}

}  // namespace dos
