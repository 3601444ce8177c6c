// SPDX-License-Identifier: GPL-3.0-or-later
// Entries of any name, attributes, date-time and size, under any include list, split over two
// directories: the table holds exactly the entries that pass, in the order they came, and each
// sort option turns the rows into a permutation of them in which no row sorts before the one
// above it, the same every time for the same rows.
#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/settings.h"
#include "fuzz_support.h"
#include "scan/entry_sort.h"
#include "scan/file_table.h"

namespace {

using fuzzing::Require;

constexpr size_t kMostEntries = 400;
const char kNameBytes[] = "ABCEXZ019_~$-!.";

// A name the platform could give (1..8 characters, then "." and 1..3) or any bytes at all.
std::string TakeName(fuzzing::ByteReader& in) {
  uint8_t shape = fuzzing::TakeByte(in);
  if ((shape & 1) == 0) return fuzzing::TakeText(in, 13);
  size_t base = 1 + (shape >> 1) % 8;
  size_t ext = (shape >> 4) % 4;
  std::string name;
  for (size_t i = 0; i < base + ext; ++i) {
    if (i == base) name += '.';
    name += kNameBytes[fuzzing::TakeByte(in) % (sizeof kNameBytes - 2)];
  }
  return name;
}

dos::FileEntry TakeEntry(fuzzing::ByteReader& in) {
  dos::FileEntry e;
  e.Attr = fuzzing::TakeByte(in);
  for (int i = 0; i < 4; ++i) e.Time = (e.Time << 8) | fuzzing::TakeByte(in);
  for (int i = 0; i < 5; ++i) e.Size = (e.Size << 8) | fuzzing::TakeByte(in);
  e.Name = TakeName(in);
  return e;
}

bool SameEntry(const dos::FileEntry& a, const dos::FileEntry& b) {
  return a.Attr == b.Attr && a.Time == b.Time && a.Size == b.Size && a.Name == b.Name;
}

bool ByFields(const dos::FileEntry& a, const dos::FileEntry& b) {
  return std::tie(a.Attr, a.Time, a.Size, a.Name) < std::tie(b.Attr, b.Time, b.Size, b.Name);
}

// The text after the first "." must be there and occur somewhere in the list.
bool ShouldPass(const std::string& list, const std::string& name) {
  if (list.empty()) return true;
  size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  return !ext.empty() && list.find(ext) != std::string::npos;
}

std::vector<dos::FileEntry> InUse(const FileTable& table) {
  return std::vector<dos::FileEntry>(table.Rows.begin(), table.Rows.begin() + table.EntryCount);
}

void CheckSorted(const FileTable& table, const std::vector<dos::FileEntry>& stored, char option) {
  std::vector<dos::FileEntry> rows = InUse(table);
  std::vector<dos::FileEntry> a = rows, b = stored;
  std::sort(a.begin(), a.end(), ByFields);
  std::sort(b.begin(), b.end(), ByFields);
  Require(std::equal(a.begin(), a.end(), b.begin(), b.end(), SameEntry),
          "sorting gives a permutation of the stored rows");
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    Require(!EntryLess(rows[i + 1], rows[i], option), "no row sorts before the row above it");
  }
  for (const dos::FileEntry& row : rows) {
    Require(!EntryLess(row, row, option), "no row sorts before itself");
  }
}

void SortEveryWay(const FileTable& stored) {
  for (char option = 'B'; option <= 'G'; ++option) {
    FileTable table = stored;
    FileTable again = stored;
    auto last = static_cast<std::ptrdiff_t>(stored.EntryCount) - 1;
    SortEntries(table, 0, last, option);
    SortEntries(again, 0, last, option);
    CheckSorted(table, InUse(stored), option);
    Require(std::equal(table.Rows.begin() + stored.EntryCount, table.Rows.end(),
                       stored.Rows.begin() + stored.EntryCount, stored.Rows.end(), SameEntry),
            "rows past the ones in use are left alone");
    Require(std::equal(table.Rows.begin(), table.Rows.end(), again.Rows.begin(), again.Rows.end(),
                       SameEntry),
            "the same rows sort the same way every time");
  }
}

// One directory's entries through the filter into the table, then every sort of them.
// Returns the number of rows stored.
size_t ListDirectory(const Settings& set, FileTable& table,
                     const std::vector<dos::FileEntry>& entries) {
  ClearFileTable(table);
  std::vector<dos::FileEntry> passed;
  for (const dos::FileEntry& e : entries) {
    AddEntry(set.IncludeList, table, e);
    if (ShouldPass(set.IncludeList, e.Name)) passed.push_back(e);
  }
  Require(table.EntryCount == passed.size(), "every entry that passes is stored");
  std::vector<dos::FileEntry> rows = InUse(table);
  Require(std::equal(rows.begin(), rows.end(), passed.begin(), passed.end(), SameEntry),
          "the table holds the entries that pass, in the order they came");
  SortEveryWay(table);
  return table.EntryCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ByteReader in = fuzzing::ReadBytes(data, size);
  Settings set;
  set.IncludeList = fuzzing::TakeText(in, 64);
  size_t split = fuzzing::TakeByte(in);
  std::vector<dos::FileEntry> entries;
  while (!fuzzing::AtEnd(in) && entries.size() < kMostEntries) entries.push_back(TakeEntry(in));

  FileTable table;
  split = std::min(split, entries.size());
  size_t listed = ListDirectory(
      set, table, std::vector<dos::FileEntry>(entries.begin(), entries.begin() + split));
  listed += ListDirectory(set, table,
                          std::vector<dos::FileEntry>(entries.begin() + split, entries.end()));
  int64_t passing = std::count_if(entries.begin(), entries.end(), [&set](const dos::FileEntry& e) {
    return ShouldPass(set.IncludeList, e.Name);
  });
  Require(static_cast<int64_t>(listed) == passing, "the rows add up over the directories");
  return 0;
}
