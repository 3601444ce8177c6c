// SPDX-License-Identifier: GPL-3.0-or-later
// The entries of the directory being listed, after the include filter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_entry.h"

// Rows 0 .. EntryCount-1 hold the entries in the order the directory search returned them
// until they are sorted. The rows are kept from one directory to the next, so a directory no
// larger than one already listed allocates nothing; the table grows to the largest directory.
struct FileTable {
  std::vector<dos::FileEntry> Rows;
  size_t EntryCount = 0;
};

// Empties the table for the next directory.
void ClearFileTable(FileTable& table);

// True when an entry named `name` passes the include list: always for an empty list; otherwise
// the text after the first "." of the name must be non-empty and occur in the list as written
// (a plain substring test, so "EX" passes "BAT EXE COM").
bool PassesIncludeFilter(const std::string& includeList, std::string_view name);

// Applies the include filter (Settings.IncludeList); an entry that passes is stored as the next
// row. The run's ListedFiles counts the rows of every section when they are written.
void AddEntry(const std::string& includeList, FileTable& table, dos::FileEntry entry);
