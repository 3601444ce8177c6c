// SPDX-License-Identifier: GPL-3.0-or-later
// A walk bound to a test platform whose listings a recording sink keeps, the plain list walk
// that the queue must agree with, and directory entries made by hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "base/dos_errors.h"
#include "base/file_entry.h"
#include "catalogue/dir_listing.h"
#include "catalogue/settings.h"
#include "dos/dos_drives.h"
#include "dos/dos_find.h"
#include "scan/scan_state.h"
#include "scan/traversal.h"
#include "support/entry_builders.h"
#include "support/test_platform.h"

namespace scan_testing {

using testing_support::Entry;
using testing_support::Packed;

// Keeps every listing the walk hands on; `OnListing`, when set, runs as each one arrives
// (between two directories of the walk), before it is kept.
struct RecordingSink : dos::ListingSink {
  void TakeListing(dos::DirListing&& listing) override {
    if (OnListing) OnListing(listing);
    Listings.push_back(std::move(listing));
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const dos::DirListing& l : Listings) paths.push_back(l.Path);
    return paths;
  }
  // The entry names of the listing of `path`; "(cannot be read)" for an unreadable one.
  std::vector<std::string> NamesIn(const std::string& path) const {
    std::vector<std::string> names;
    for (const dos::DirListing& l : Listings) {
      if (l.Path != path) continue;
      if (!l.Readable) return {"(cannot be read)"};
      for (const dos::FileEntry& e : l.Entries) names.push_back(e.Name);
    }
    return names;
  }

  std::vector<dos::DirListing> Listings;
  std::function<void(const dos::DirListing&)> OnListing;
};

struct WalkFixture {
  // Walks `startPath` in `layout` into the sink.
  void Walk(const std::string& startPath, char layout = 'A') {
    Set.ListingType = layout;
    Set.StartPath = startPath;
    TraverseTree(tp.Plat.dos, Set, Scan, startPath, Sink);
  }

  testing_support::TestPlatform tp;
  Settings Set;
  ScanState Scan;
  RecordingSink Sink;
};

// The sub-directory names of DOS directory `dir` in the order the directory search returns
// them, "." and ".." left out.
inline std::vector<std::string> SearchedSubdirs(dos::Dos& dos, const std::string& dir) {
  std::vector<std::string> names;
  dos::DirSearch search;
  dos::FileEntry e;
  for (int code = dos::FindFirst(dos, dir + "\\*.*", 63, search, e); code == dos::kOk;
       code = dos::FindNext(dos, search, e)) {
    if ((e.Attr & dos::kAttrDirectory) && e.Name[0] != '.') names.push_back(e.Name);
  }
  return names;
}

// The walk over one list in discovery order, searched from its first node for every
// selection and removal: the directories in the order they are listed, and in `queues` (when
// given) the list as it stood after each of them.
inline std::vector<std::string> ReferenceWalk(
    const std::string& startPath,
    const std::function<std::vector<std::string>(const std::string&)>& childrenOf,
    std::vector<std::vector<std::string>>* queues = nullptr) {
  std::list<std::string> queue{startPath};
  std::string cursor = startPath;
  std::vector<std::string> listed;
  auto atOrBelow = [&cursor](const std::string& p) {
    return p.compare(0, cursor.size(), cursor) == 0 &&
           (p.size() == cursor.size() || p[cursor.size()] == '\\');
  };
  do {
    auto it = std::find_if(queue.begin(), queue.end(), atOrBelow);
    if (it == queue.end()) {
      cursor.resize(cursor.rfind('\\'));
      continue;
    }
    cursor = *it;
    listed.push_back(cursor);
    for (const std::string& name : childrenOf(cursor)) queue.push_back(cursor + "\\" + name);
    queue.erase(std::find(queue.begin(), queue.end(), cursor));
    if (queues) queues->emplace_back(queue.begin(), queue.end());
  } while (!queue.empty());
  return listed;
}

}  // namespace scan_testing
