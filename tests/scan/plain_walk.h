// SPDX-License-Identifier: GPL-3.0-or-later
// The directory walk at its plainest, for tests to compare the program's walk against: one
// thread, recursion in walk order, each directory opened relative to its parent, which stays
// open while its sub-directories are walked, and each place of a disk image listed at the first
// directory that holds it. It holds as many directories open as the tree is deep: for the
// small trees of tests only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/dos_errors.h"
#include "base/program_stop.h"
#include "catalogue/dir_listing.h"
#include "catalogue/settings.h"
#include "dos/dos_drives.h"
#include "media/medium.h"
#include "scan/dir_reading.h"
#include "scan/file_table.h"

namespace scan_testing {

struct PlainWalker {
  const Settings& Set;
  dos::ListingSink& Sink;
  WalkStart Start;
  std::string LastEntered = std::string();
  std::unordered_set<uint64_t> Places = std::unordered_set<uint64_t>();  // listed so far
  FileTable Scratch = FileTable();

  // False for a directory whose place was listed before: it is not entered again.
  bool FirstAtItsPlace(const dos::DirHandle& dir) {
    uint64_t place;
    return !Start.Kind->DirPlace(dir, place) || Places.insert(place).second;
  }

  // Hands on the listing of `path` (open in `dir` when `opened`), then walks its
  // sub-directories.
  void Visit(const std::string& path, const dos::DirHandle& dir, bool opened) {
    bool entered = opened && FirstAtItsPlace(dir);
    if (entered) LastEntered = path;
    dos::DirTable table;
    table.SubdirDetails = ListsSubdirEntries(Set.ListingType);
    dos::DirListing listing;
    listing.Path = path;
    listing.Readable = entered && Start.Kind->ListDir(dir, table) == dos::kOk && table.Readable;
    if (!listing.Readable) table.Items.clear();
    std::vector<std::pair<std::string, std::string>> subdirs;  // path, medium name
    listing.Entries = SectionRows(Set, table, Scratch, [&](dos::DirItem& item) {
      subdirs.emplace_back(path + "\\" + item.Entry.Name, item.MediumName);
    });
    Sink.TakeListing(std::move(listing));
    for (const auto& [subPath, mediumName] : subdirs) {
      dos::CheckInterrupts();
      dos::DirHandle sub;
      Visit(subPath, sub, Start.Kind->OpenSubdir(dir, mediumName, sub) == dos::kOk);
    }
  }
};

// The listings the program's walk (TraverseTreeAhead) hands `sink`, and the DOS current
// directory it leaves.
inline void PlainWalk(dos::Dos& dos, const Settings& set, const std::string& startPath,
                      dos::ListingSink& sink) {
  PlainWalker w{set, sink, ResolveWalkStart(dos, startPath)};
  dos::CheckInterrupts();
  dos::DirHandle dir;
  w.Visit(startPath, dir, w.Start.Found && w.Start.Kind->OpenDir(w.Start.Medium, dir) == dos::kOk);
  LeaveCurrentDir(dos, w.Start, w.LastEntered);
}

}  // namespace scan_testing
