#include "scan/traversal.h"

#include <utility>

#include "platform/dos_errors.h"
#include "platform/dos_paths.h"
#include "platform/drive_kind.h"
#include "platform/program_stop.h"
#include "platform/short_names.h"
#include "scan/entry_sort.h"
#include "scan/scan_state.h"

namespace {

// One run of the walk.
struct Walk {
  dos::Dos& Dos;
  const Settings& Set;
  ScanState& Scan;
  dos::ListingSink& Sink;
  std::string StartPath;
  bool StartFound = false;
  int Drive = 0;
  dos::DriveKind* Kind = nullptr;
  // The start directory's medium path below the root, and its DOS path as the 8.3 names give it.
  std::string StartMedium = std::string();
  std::string StartDos = std::string();
  std::string LastEntered = std::string();  // the last directory opened, "" for none yet
  dos::DirTable Table = dos::DirTable();    // the directory being read, its storage reused
};

void StartWalk(Walk& w) {
  dos::Resolved r;
  if (dos::ResolvePath(w.Dos, w.StartPath, true, r) != dos::kOk || !r.IsDirectory) return;
  w.StartFound = true;
  w.Drive = r.Drive;
  w.Kind = &dos::KindOf(w.Dos, r.Drive);
  w.StartMedium = dos::JoinMedium(r.Dir, r.Name);
  w.StartDos = r.DosPath;
}

// Opens the directory `node` about to be listed: the start path by its resolved place, any
// other relative to its parent, which its group holds open (or opens again from the root).
bool OpenListed(Walk& w, const DirNode& node, dos::DirHandle& dir, std::string& medium) {
  if (!w.StartFound) return false;
  DirGroup& group = TopGroup(w.Scan.Queue);
  if (group.Parent.empty()) {
    medium = w.StartMedium;
    return w.Kind->OpenDir(medium, dir) == dos::kOk;
  }
  medium = dos::JoinMedium(group.ParentMedium, node.HostName);
  if (!group.ParentDir.IsOpen()) {
    dos::DirHandle parent;
    if (w.Kind->OpenDir(group.ParentMedium, parent) != dos::kOk) return false;
    HoldParentDir(w.Scan.Queue, group.Parent, std::move(parent), group.ParentMedium);
  }
  return w.Kind->OpenSubdir(group.ParentDir, node.HostName, dir) == dos::kOk;
}

// One sub-directory entry: "." and ".." are skipped; layouts A, C, D, E queue it, layout B
// stores it as an entry of the section.
void DiscoverSubdir(Walk& w, const std::string& dir, dos::DirItem& item) {
  dos::FileEntry& entry = item.Entry;
  if (!entry.Name.empty() && entry.Name[0] == '.') return;
  char layout = w.Set.ListingType;
  if (layout == 'A' || layout == 'C' || layout == 'D' || layout == 'E') {
    AppendDirNode(w.Scan.Queue, dir, dir + "\\" + entry.Name, item.HostName);
  } else if (layout == 'B') {
    AddEntry(w.Set.IncludeList, w.Scan.Table, std::move(entry));
  }
}

// The rows of the section straight from the directory's table, as a search for "*.*" with
// every attribute would give them.
void CollectEntries(Walk& w, const std::string& dir, dos::DirTable& table) {
  w.Scan.Table.Rows.reserve(table.Items.size());
  for (dos::DirItem& item : table.Items) {
    if (item.Entry.Attr & dos::kAttrVolume) continue;
    if (item.Entry.Attr & dos::kAttrDirectory) {
      DiscoverSubdir(w, dir, item);
    } else {
      AddEntry(w.Set.IncludeList, w.Scan.Table, std::move(item.Entry));
    }
  }
}

void SortTable(FileTable& table, char option) {
  if (option == 'A' || table.EntryCount < 2) return;
  SortEntries(table, 0, static_cast<std::ptrdiff_t>(table.EntryCount) - 1, option);
}

// The table's rows become the listing's; the table starts the next directory empty.
std::vector<dos::FileEntry> TakeRows(FileTable& table) {
  std::vector<dos::FileEntry> rows = std::move(table.Rows);
  rows.resize(table.EntryCount);
  table.Rows.clear();
  ClearFileTable(table);
  return rows;
}

void ListDirectory(Walk& w, const std::string& dir) {
  // A directory may take long and write nothing (the tree layout, a filter that drops all).
  dos::CheckInterrupts();
  dos::DirListing listing;
  listing.Path = dir;
  dos::DirHandle handle;
  std::string medium;
  listing.Readable = OpenListed(w, *SelectNextDir(w.Scan.Queue, dir), handle, medium);
  if (listing.Readable) {
    w.LastEntered = dir;
    listing.Readable = w.Kind->ListDir(handle, w.Table) == dos::kOk && w.Table.Readable;
    if (listing.Readable) CollectEntries(w, dir, w.Table);
  }
  SortTable(w.Scan.Table, w.Set.SortOption);
  listing.Entries = TakeRows(w.Scan.Table);
  w.Sink.TakeListing(std::move(listing));
  RemoveDirNode(w.Scan.Queue, dir);
  HoldParentDir(w.Scan.Queue, dir, std::move(handle), medium);
}

// The DOS current directory ends where the walk entered last, as if it had changed into
// every directory; the walk itself never needs it.
void LeaveCurrentDir(Walk& w) {
  if (w.LastEntered.empty()) return;
  std::string below = w.StartDos + w.LastEntered.substr(w.StartPath.size());
  if (!below.empty() && below[0] == '\\') below.erase(0, 1);
  w.Dos.CurrentDrive = w.Drive;
  w.Dos.Drives[w.Drive].CurrentDir = below;
}

}  // namespace

void AscendPath(std::string& path) {
  size_t cut = path.rfind('\\');
  if (cut != std::string::npos) path.resize(cut);
}

void TraverseTree(dos::Dos& dos, const Settings& set, ScanState& scan, const std::string& startPath,
                  dos::ListingSink& sink) {
  Walk w{dos, set, scan, sink, startPath};
  StartWalk(w);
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
  LeaveCurrentDir(w);
}
