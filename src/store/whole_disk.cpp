// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/whole_disk.h"

#include <set>
#include <vector>

#include "base/short_names.h"
#include "dos/dos_drives.h"
#include "media/medium.h"

namespace store {

namespace {

// Directories deeper than this give their handle back while their children are walked and
// open it again by path, so a deep tree never holds more descriptors than this.
constexpr size_t kHeldDepth = 64;

struct Frame {
  dos::DirHandle Handle;
  dos::DirTable Table;
  size_t Next = 0;         // the next item to look at for a sub-directory
  std::string DosPath;     // "C:" at the root, "C:\W\B" below
  std::string MediumPath;  // "" at the root, "W/B" below
};

struct DiskWalk {
  dos::Medium& Mounted;
  GenerationWriter& Writer;
  const DirProgress& Progress;
  std::set<uint64_t> Places;  // where the directories listed so far keep their records
  std::vector<Frame> Stack;
  std::vector<std::string> LongNames;  // the listed directory's, where its medium keeps them
};

// Lists the top frame's directory and records it with its entries.
bool RecordTop(DiskWalk& w, std::string& error) {
  Frame& f = w.Stack.back();
  if (!w.Writer.AddDir(f.DosPath, error)) return false;
  if (w.Mounted.ListDir(f.Handle, f.Table) != dos::kOk) f.Table.Readable = false;
  if (!f.Table.Readable) f.Table.Items.clear();
  w.Mounted.LongNames(f.Handle, w.LongNames);
  for (size_t i = 0; i < f.Table.Items.size(); ++i) {
    const dos::DirItem& item = f.Table.Items[i];
    bool hasLong = i < w.LongNames.size() && !w.LongNames[i].empty();
    w.Writer.AddEntry(item.Entry,
                      hasLong ? std::string_view(w.LongNames[i]) : item.MediumName.view());
  }
  if (w.Progress) w.Progress(f.DosPath, f.Table.Items.size());
  return true;
}

// True for a directory to enter: not one whose records were listed already.
bool FirstVisit(DiskWalk& w, const dos::DirHandle& dir) {
  uint64_t place = 0;
  return !w.Mounted.DirPlace(dir, place) || w.Places.insert(place).second;
}

// Opens the next sub-directory of the top frame as a new frame; false when it has none left.
bool EnterNextChild(DiskWalk& w) {
  size_t depth = w.Stack.size();
  Frame& f = w.Stack.back();
  while (f.Next < f.Table.Items.size()) {
    const dos::DirItem& item = f.Table.Items[f.Next++];
    if (!(item.Entry.Attr & dos::kAttrDirectory)) continue;
    if (!f.Handle.IsOpen() && w.Mounted.OpenDir(f.MediumPath, f.Handle) != dos::kOk) return false;
    Frame child;
    if (w.Mounted.OpenSubdir(f.Handle, item.MediumName, child.Handle) != dos::kOk) continue;
    if (!FirstVisit(w, child.Handle)) continue;
    child.DosPath = f.DosPath + "\\" + item.Entry.Name;
    child.MediumPath = dos::JoinMedium(f.MediumPath, item.MediumName);
    if (depth > kHeldDepth) f.Handle.Close();
    w.Stack.push_back(std::move(child));
    return true;
  }
  return false;
}

}  // namespace

bool RecordWholeDisk(dos::Dos& dos, int drive, GenerationWriter& writer,
                     const DirProgress& progress, std::string& error) {
  DiskWalk w{dos::MediumOf(dos, drive), writer, progress, {}, {}, {}};
  Frame root;
  root.DosPath = std::string(1, static_cast<char>('A' + drive)) + ":";
  if (w.Mounted.Check() != dos::kOk || w.Mounted.OpenDir("", root.Handle) != dos::kOk) {
    error = root.DosPath + " cannot be read";
    return false;
  }
  FirstVisit(w, root.Handle);
  w.Stack.push_back(std::move(root));
  if (!RecordTop(w, error)) return false;
  while (!w.Stack.empty()) {
    if (!EnterNextChild(w)) {
      w.Stack.pop_back();
    } else if (!RecordTop(w, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace store
