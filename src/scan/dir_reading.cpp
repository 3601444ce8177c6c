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
  SortEntries(table, 0, static_cast<std::ptrdiff_t>(table.EntryCount) - 1, option);
}

// Storage too large for any spare (table_spares.h) is let go as soon as its table is done with
// it, rather than with the table: a huge directory then never holds its name index, items, rows
// and sort keys all at once.
template <typename T>
void LetGoWhenHuge(std::vector<T>& storage, size_t spareMaxBytes) {
  if (storage.capacity() * sizeof(T) > spareMaxBytes) std::vector<T>().swap(storage);
}

// The table's rows are handed on; the table starts the next directory empty.
// True for an entry of a listed directory that its section shows as a row, the include
// list aside (AddEntry applies it): every file, and in layout B the sub-directories.
bool SectionShows(char layout, const dos::FileEntry& entry) {
  if (entry.Attr & dos::kAttrVolume) return false;
  if (!(entry.Attr & dos::kAttrDirectory)) return true;
  return ListsSubdirEntries(layout) && (entry.Name.empty() || entry.Name[0] != '.');
}

std::vector<dos::FileEntry> TakeRows(FileTable& table) {
  std::vector<dos::FileEntry> rows = std::move(table.Rows);
  rows.resize(table.EntryCount);
  table.Rows.clear();
  ClearFileTable(table);
  return rows;
}

}  // namespace

WalkStart ResolveWalkStart(dos::Dos& dos, const std::string& startPath) {
  WalkStart start;
  start.StartPath = startPath;
  dos::Resolved r;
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
  LetGoWhenHuge(table.Slots, dos::kSpareSlotsMaxBytes);
  if (table.Spares) table.Spares->TakeRows(scratch.Rows, table.Items.size());
  scratch.Rows.reserve(table.Items.size());
  for (dos::DirItem& item : table.Items) {
    dos::FileEntry& entry = item.Entry;
    bool subdirEntry =
        (entry.Attr & (dos::kAttrDirectory | dos::kAttrVolume)) == dos::kAttrDirectory &&
        (entry.Name.empty() || entry.Name[0] != '.');
    if (subdirEntry && DescendsIntoSubdirs(layout)) subdir(item);
    if (SectionShows(layout, entry)) AddEntry(set.IncludeList, scratch, std::move(entry));
  }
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
    if (!SectionShows(set.ListingType, item.Entry) ||
        !PassesIncludeFilter(set.IncludeList, item.Entry.Name)) {
      continue;
    }
    bool hasLong = i < longNames.size() && !longNames[i].empty();
    sink.PackRow(packed, item.Entry,
                 hasLong ? std::string_view(longNames[i]) : item.MediumName.view());
  }
  sink.EndPackedRows(packed, listing.Path);
}

void LeaveCurrentDir(dos::Dos& dos, const WalkStart& start, const std::string& lastEntered) {
  if (lastEntered.empty()) return;
  std::string below = start.DosBelow + lastEntered.substr(start.StartPath.size());
  if (!below.empty() && below[0] == '\\') below.erase(0, 1);
  dos.CurrentDrive = start.Drive;
  dos.Drives[start.Drive].CurrentDir = below;
}
