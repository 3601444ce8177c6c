// SPDX-License-Identifier: GPL-3.0-or-later
// The name tables of recently used directories, so that resolving paths over a large tree
// does not list a directory more than once.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/dos_errors.h"
#include "base/short_names.h"

namespace dos {

// Tables bounded by their total number of entries. A table that someone still holds (a
// search, the path last resolved) is never dropped.
struct NameCache {
  using TablePtr = std::shared_ptr<const DirTable>;
  size_t EntryLimit = 65536;
  size_t Entries = 0;
  std::list<TablePtr> Recent;  // most recently used first
  std::unordered_map<std::string, std::list<TablePtr>::iterator> ByDir;
  std::vector<TablePtr> Pinned;  // the tables of the path resolved last
  long Listings = 0;             // directories listed so far
};

// Fills a new table of one directory: 0, or a code (and no table is kept).
using ListTable = std::function<DosError(DirTable& table)>;

// The table known by `key` (its drive's root and the path below it): the cached one, or (when
// there is none or `fresh` is set) a new listing made by `list` that replaces it. Null with
// `err` set when the directory cannot be listed.
std::shared_ptr<const DirTable> GetDirTable(NameCache& cache, const std::string& key, bool fresh,
                                            const ListTable& list, DosError& err);

// Forgets the table of one directory (after the program created an entry in it), or all.
void DropDirTable(NameCache& cache, const std::string& key);
void ClearNameCache(NameCache& cache);

}  // namespace dos
