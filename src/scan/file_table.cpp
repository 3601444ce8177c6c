// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/file_table.h"

// Filters entries into a reused table: clearing resets only the count, and adding overwrites
// leftover rows before growing the vector.
void ClearFileTable(FileTable& table) {
  table.EntryCount = 0;
}

bool PassesIncludeFilter(const std::string& includeList, std::string_view name) {
  if (includeList.empty()) return true;
  size_t dot = name.find('.');
  // A name ending in its first dot, like "README.", must fail here: an empty substring is found in
  // any list.
  if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
  return includeList.find(name.data() + dot + 1, 0, name.size() - dot - 1) != std::string::npos;
}

void AddEntry(const std::string& includeList, FileTable& table, dos::FileEntry entry) {
  if (!PassesIncludeFilter(includeList, entry.Name)) return;
  if (table.EntryCount < table.Rows.size()) {
    table.Rows[table.EntryCount] = std::move(entry);
  } else {
    table.Rows.push_back(std::move(entry));
  }
  ++table.EntryCount;
}
