// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/dir_reading.h"

#include <cstddef>
#include <utility>

#include "base/dos_errors.h"
#include "base/table_spares.h"
#include "dos/dos_drives.h"
#include "media/medium.h"
#include "scan/entry_sort.h"
#include "scan/file_table.h"

namespace {

void SortTable(FileTable& table, char option) {
  if (option == kSortNone || table.EntryCount < 2) return;
  // SortEntries takes an inclusive last row, hence the - 1.
  SortEntries(table, 0, static_cast<std::ptrdiff_t>(table.EntryCount) - 1, option);
}

// Storage too large for any spare (table_spares.h) is let go as soon as its table is done with
// it, rather than with the table: a huge directory then never holds its name index, items, rows
// and sort keys all at once.
template <typename T>
void LetGoWhenHuge(std::vector<T>& storage, size_t spareMaxBytes) {
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  // The test is on capacity, since that is what the storage costs whatever its size.
  if (storage.capacity() * sizeof(T) > spareMaxBytes) std::vector<T>().swap(storage);
}

bool IsSubdir(const dos::FileEntry& entry) {
  // A directory with an empty name counts as a sub-directory; testing for that first also keeps
  // Name[0] from being looked at.
  return (entry.Attr & dos::kAttrDirectory) && (entry.Name.empty() || entry.Name[0] != '.');
}

// True when the section lists `entry` if it passes the include list.
bool Listed(char layout, const dos::FileEntry& entry) {
  if (entry.Attr & dos::kAttrVolume) return false;
  if (!(entry.Attr & dos::kAttrDirectory)) return true;
  return IsSubdir(entry) && ListsSubdirEntries(layout);
}

bool IsRow(const Settings& set, const dos::FileEntry& entry) {
  return Listed(set.ListingType, entry) && PassesIncludeFilter(set.IncludeList, entry.Name);
}

bool Descended(char layout, const dos::FileEntry& entry) {
  return !(entry.Attr & dos::kAttrVolume) && IsSubdir(entry) && DescendsIntoSubdirs(layout);
}

// The table's rows are handed on; the table starts the next directory empty.
std::vector<dos::FileEntry> TakeRows(FileTable& table) {
  std::vector<dos::FileEntry> rows = std::move(table.Rows);
  // Trims the rows to those in use, and has to read EntryCount before the table is cleared below.
  rows.resize(table.EntryCount);
  table.Rows.clear();
  ClearFileTable(table);
  return rows;
}

}  // namespace

void LetGoOfHugeIndex(dos::DirTable& table) {
  LetGoWhenHuge(table.Slots, dos::kSpareSlotsMaxBytes);
}

WalkStart ResolveWalkStart(dos::Dos& dos, const std::string& startPath) {
  WalkStart start;
  start.StartPath = startPath;
  dos::Resolved r;
  // On this return only StartPath is set: Mounted stays null, so callers check Found before using
  // the rest.
  if (dos::ResolvePath(dos, startPath, true, r) != dos::kOk || !r.IsDirectory) return start;
  start.Found = true;
  start.Drive = r.Drive;
  start.Mounted = &dos::MediumOf(dos, r.Drive);
  start.Medium = dos::JoinMedium(r.Dir, r.Name);
  start.DosBelow = r.DosPath;
  return start;
}

std::vector<dos::FileEntry> SectionRows(const Settings& set, dos::DirTable& table,
                                        FileTable& scratch,
                                        const std::function<void(dos::DirItem&)>& subdir) {
  char layout = set.ListingType;
  LetGoOfHugeIndex(table);
  if (table.Spares) table.Spares->TakeRows(scratch.Rows, table.Items.size());
  // An item gives at most one row, so the item count is room enough and the rows need not be
  // reallocated while they are added.
  scratch.Rows.reserve(table.Items.size());
  for (dos::DirItem& item : table.Items) {
    dos::FileEntry& entry = item.Entry;
    // The sub-directory is handed on before the entry is offered as a row, because AddEntry is
    // given it by move and its name may be gone afterwards.
    if (Descended(layout, entry)) subdir(item);
    if (Listed(layout, entry)) AddEntry(set.IncludeList, scratch, std::move(entry));
  }
  // Done with before sorting, so that a huge directory's items do not lie beside the sort keys.
  LetGoWhenHuge(table.Items, dos::kSpareItemsMaxBytes);
  SortTable(scratch, set.SortOption);
  return TakeRows(scratch);
}

void PackSectionRows(const Settings& set, const dos::DirTable& table,
                     const std::vector<std::string>& longNames, const dos::ListingSink& sink,
                     dos::DirListing& listing) {
  std::string& packed = listing.PackedRows;
  packed.clear();
  sink.BeginPackedRows(packed, listing.Path, table.Items.size());
  for (size_t i = 0; i < table.Items.size(); ++i) {
    const dos::DirItem& item = table.Items[i];
    if (!IsRow(set, item.Entry)) continue;
    // longNames runs parallel to the items by index, but may be shorter or hold empty strings; in
    // both cases the medium name is packed.
    bool hasLong = i < longNames.size() && !longNames[i].empty();
    sink.PackRow(packed, item.Entry,
                 hasLong ? std::string_view(longNames[i]) : item.MediumName.view());
  }
  sink.EndPackedRows(packed, listing.Path);
}

// The counts give each range its `at`: if items [0, 4) give 3 rows and [4, 8) give 2, the second
// range starts at row 3 and 5 rows are needed in all. It must run before the rows are moved, as
// IsRow looks at the entry's name.
size_t RowsInRange(const Settings& set, const dos::DirTable& table, size_t first, size_t last) {
  size_t rows = 0;
  for (size_t i = first; i < last; ++i) rows += IsRow(set, table.Items[i].Entry) ? 1 : 0;
  return rows;
}

// An entry that is also walked into is copied: its sub-directory needs its name afterwards.
void MoveRowsInRange(const Settings& set, dos::DirTable& table, size_t first, size_t last,
                     std::vector<dos::FileEntry>& rows, size_t at) {
  for (size_t i = first; i < last; ++i) {
    dos::FileEntry& entry = table.Items[i].Entry;
    if (!IsRow(set, entry)) continue;
    if (Descended(set.ListingType, entry)) {
      // `rows` must already have its full size, as rows are assigned by index and not appended;
      // ranges whose `at` values come from the counts then write to separate rows.
      rows[at++] = entry;
    } else {
      rows[at++] = std::move(entry);
    }
  }
}

void FinishSectionRows(const Settings& set, dos::DirTable& table, std::vector<dos::FileEntry>& rows,
                       const std::function<void(dos::DirItem&)>& subdir) {
  if (DescendsIntoSubdirs(set.ListingType)) {
    // Runs over the items in table order, as SectionRows does, and before they are let go, since
    // `subdir` is handed a reference into them.
    for (dos::DirItem& item : table.Items) {
      if (Descended(set.ListingType, item.Entry)) subdir(item);
    }
  }
  LetGoWhenHuge(table.Items, dos::kSpareItemsMaxBytes);
  if (set.SortOption == kSortNone || rows.size() < 2) return;
  // A table made only to pass the rows to SortTable: they are moved in and out again, so no second
  // copy of them is made.
  FileTable sorted;
  sorted.Rows = std::move(rows);
  sorted.EntryCount = sorted.Rows.size();
  SortTable(sorted, set.SortOption);
  rows = std::move(sorted.Rows);
}

void LeaveCurrentDir(dos::Dos& dos, const WalkStart& start, const std::string& lastEntered) {
  if (lastEntered.empty()) return;
  // Swaps the start path's text for its DOS path below the root: with StartPath C:\W, DosBelow W
  // and lastEntered C:\W\A, the result is W\A. lastEntered must be at least as long as StartPath,
  // or substr throws.
  std::string below = start.DosBelow + lastEntered.substr(start.StartPath.size());
  // When DosBelow is empty the rest may begin with the separator, which is dropped: \A becomes A.
  if (!below.empty() && below[0] == '\\') below.erase(0, 1);
  dos.CurrentDrive = start.Drive;
  dos.Drives[start.Drive].CurrentDir = below;
}
