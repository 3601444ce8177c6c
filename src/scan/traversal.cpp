// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/traversal.h"

#include <unordered_set>
#include <utility>

#include "base/dos_errors.h"
#include "base/program_stop.h"
#include "base/short_names.h"
#include "dos/dos_drives.h"
#include "media/medium.h"
#include "scan/dir_reading.h"
#include "scan/scan_state.h"

namespace {

// One run of the walk.
struct Walk {
  dos::Dos& Dos;
  const Settings& Set;
  ScanState& Scan;
  dos::ListingSink& Sink;
  WalkStart Start;
  std::string LastEntered = std::string();  // the last directory opened, "" for none yet
  dos::DirTable Table = dos::DirTable();    // the directory being read, its storage reused
  // The places (Medium::DirPlace) of the directories listed so far, on a medium that has
  // them: a damaged image may hold a directory inside itself, or two entries of one directory.
  std::unordered_set<uint64_t> Places = std::unordered_set<uint64_t>();
  std::vector<std::string> LongNames = std::vector<std::string>();  // the listed directory's
};

// False for a directory whose records were listed before in this walk (a cycle, or a second
// entry of one directory): it is not entered again, so every walk of an image ends, and
// costs no more than the image holds.
bool FirstAtItsPlace(Walk& w, const dos::DirHandle& dir) {
  uint64_t place;
  return !w.Start.Mounted->DirPlace(dir, place) || w.Places.insert(place).second;
}

// Opens the directory `node` about to be listed: the start path by its resolved place, any
// other relative to its parent when its group holds that open, else from the drive's root.
bool OpenListed(Walk& w, const DirNode& node, dos::DirHandle& dir, std::string& medium) {
  if (!w.Start.Found) return false;
  DirGroup& group = TopGroup(w.Scan.Queue);
  dos::Medium* mounted = w.Start.Mounted;
  if (group.Parent.empty()) {
    medium = w.Start.Medium;
    return mounted->OpenDir(medium, dir) == dos::kOk;
  }
  medium = dos::JoinMedium(group.ParentMedium, node.MediumName);
  if (!group.ParentDir.IsOpen()) return mounted->OpenDir(medium, dir) == dos::kOk;
  return mounted->OpenSubdir(group.ParentDir, node.MediumName, dir) == dos::kOk;
}

// The section's rows; the sub-directories wait in the queue.
std::vector<dos::FileEntry> CollectEntries(Walk& w, const std::string& dir, dos::DirTable& table) {
  return SectionRows(w.Set, table, w.Scan.Table, [&](dos::DirItem& item) {
    AppendDirNode(w.Scan.Queue, dir, dir + "\\" + item.Entry.Name, item.MediumName);
  });
}

void ListDirectory(Walk& w, const std::string& dir) {
  // A directory may take long and write nothing (the tree layout, a filter that drops all).
  dos::CheckInterrupts();
  dos::DirListing listing;
  listing.Path = dir;
  dos::DirHandle handle;
  std::string medium;
  listing.Readable = OpenListed(w, *SelectNextDir(w.Scan.Queue, dir), handle, medium) &&
                     FirstAtItsPlace(w, handle);
  if (listing.Readable) {
    w.LastEntered = dir;
    listing.Readable = w.Start.Mounted->ListDir(handle, w.Table) == dos::kOk && w.Table.Readable;
  }
  if (!listing.Readable) w.Table.Items.clear();
  if (w.Sink.PacksRows()) {
    w.LongNames.clear();
    if (listing.Readable) w.Start.Mounted->LongNames(handle, w.LongNames);
    PackSectionRows(w.Set, w.Table, w.LongNames, w.Sink, listing);
  }
  listing.Entries = CollectEntries(w, dir, w.Table);
  w.Sink.TakeListing(std::move(listing));
  RemoveDirNode(w.Scan.Queue, dir);
  HoldParentDir(w.Scan.Queue, dir, std::move(handle), medium);
}

}  // namespace

void AscendPath(std::string& path) {
  size_t cut = path.rfind('\\');
  if (cut != std::string::npos) path.resize(cut);
}

void TraverseTree(dos::Dos& dos, const Settings& set, ScanState& scan, const std::string& startPath,
                  dos::ListingSink& sink) {
  Walk w{dos, set, scan, sink, ResolveWalkStart(dos, startPath)};
  w.Table.SubdirDetails = ListsSubdirEntries(set.ListingType);
  std::string cursor = startPath;
  AppendDirNode(scan.Queue, "", startPath);
  do {
    const DirNode* next = SelectNextDir(scan.Queue, cursor);
    if (next) {
      cursor = next->Path;
      ListDirectory(w, cursor);
    } else {
      AscendPath(cursor);
    }
  } while (!DirQueueEmpty(scan.Queue));
  LeaveCurrentDir(dos, w.Start, w.LastEntered);
}
