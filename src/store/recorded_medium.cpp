// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/recorded_medium.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "base/cp437.h"
#include "base/short_names.h"
#include "store/entry_blob.h"

namespace store {

namespace {

// One recorded directory: its medium path (its 8.3 names joined by "/") and its entries.
struct RecordedDir {
  // The key this directory has in `Recording::ByPath`, "" for the root.
  std::string Path;
  dos::FileEntry Self;
  std::vector<dos::DirItem> Items;
};

// All that the medium answers from, filled by LoadRecordedMedium before the medium is made.
// `ByPath` holds positions rather than pointers, so `Dirs` can grow while it is being read.
struct Recording {
  std::vector<RecordedDir> Dirs;                   // Dirs[0] is the root
  std::unordered_map<std::string, size_t> ByPath;  // medium path -> index in Dirs
  std::string Source, Label;
  int64_t FreeBytes = 0, TotalBytes = 0;
};

// "C:\W\B" as the medium path "W/B"; "C:" is the root, "".
std::string MediumPathOf(const std::string& dosPath) {
  // The first three characters are the drive, the colon and the root's backslash, so "C:\" gives
  // "" just as "C:" does.
  std::string rest = dosPath.size() > 3 ? dosPath.substr(3) : "";
  for (char& c : rest) c = c == '\\' ? '/' : c;
  return rest;
}

// Answers a drive's calls from the loaded recording alone, without going back to the database. No
// method changes `r_`, so directory numbers and the pointers from DirOf hold for the medium's
// whole life.
class RecordedMedium : public dos::Medium {
 public:
  explicit RecordedMedium(Recording r) : r_(std::move(r)) {}

  const std::string& Source() const override { return r_.Source; }
  dos::DosError Check() override { return dos::kOk; }
  bool Writable() const override { return false; }

  dos::MediumState State() override {
    dos::MediumState state;
    state.What = "recorded disk";
    return state;
  }

  dos::DosError OpenDir(const std::string& relPath, dos::DirHandle& out) override {
    auto it = r_.ByPath.find(relPath);
    if (it == r_.ByPath.end()) return dos::kPathNotFound;
    // The handle carries the directory's index plus one, which leaves 0 to mean no directory.
    // DirOf takes the one off again.
    out = dos::DirHandle(dos::ImageDirState{it->second + 1});
    return dos::kOk;
  }

  dos::DosError OpenSubdir(const dos::DirHandle& dir, const std::string& name,
                           dos::DirHandle& out) override {
    const RecordedDir* d = DirOf(dir);
    if (!d) return dos::kPathNotFound;
    // The child is looked up by its full path, so a sub-directory that its parent lists but the
    // recording has no directory for gives kPathNotFound.
    return OpenDir(dos::JoinMedium(d->Path, name), out);
  }

  // A handle that names no recorded directory is reported through `Readable`, not through the
  // result, which is kOk either way. The short names are indexed last because the index has to
  // describe the items just put in the table.
  dos::DosError ListDir(const dos::DirHandle& dir, dos::DirTable& table) override {
    const RecordedDir* d = DirOf(dir);
    table.Items.clear();
    table.Readable = d != nullptr;
    if (d) table.Items = d->Items;
    dos::IndexShortNames(table);
    return dos::kOk;
  }

  bool NamesItsEntries() const override { return true; }

  dos::DosError DirSelf(const dos::DirHandle& dir, dos::FileEntry& self) override {
    const RecordedDir* d = DirOf(dir);
    if (!d) return dos::kPathNotFound;
    self = d->Self;
    return dos::kOk;
  }

  // A name the directory does not list is no error: the result is kOk and `state` stays as it was
  // reset. Names are compared exactly, case included, and if two items share a name the later one
  // is reported.
  dos::DosError StatEntry(const dos::DirHandle& dir, const std::string& name,
                          dos::EntryState& state) override {
    state = dos::EntryState();
    const RecordedDir* d = DirOf(dir);
    if (!d) return dos::kPathNotFound;
    for (const dos::DirItem& item : d->Items) {
      if (item.MediumName != name) continue;
      state.Exists = true;
      state.Regular = !(item.Entry.Attr & dos::kAttrDirectory);
      state.Entry = item.Entry;
      state.Entry.Name.clear();
    }
    return dos::kOk;
  }

  dos::DosError OpenFile(const dos::DirHandle&, const std::string&, dos::FileAccess access, bool,
                         dos::UniqueFd&, bool&) override {
    // A recording holds no file's bytes.
    return access == dos::FileAccess::Read ? dos::kAccessDenied : dos::kWriteProtected;
  }
  dos::DosError Rename(const dos::DirHandle&, const std::string&, const dos::DirHandle&,
                       const std::string&) override {
    return dos::kWriteProtected;
  }
  dos::DosError Delete(const dos::DirHandle&, const std::string&) override {
    return dos::kWriteProtected;
  }

  dos::DosError DiskSpace(int64_t& freeBytes, int64_t& totalBytes) override {
    freeBytes = r_.FreeBytes;
    totalBytes = r_.TotalBytes;
    return dos::kOk;
  }

  std::string Label() override {
    std::string utf8;
    // The label is kept as code page 437 bytes, one per character. The cast keeps bytes of 0x80
    // and above from turning negative before they are converted.
    for (char c : r_.Label) utf8 += dos::Cp437ToUtf8(static_cast<uint8_t>(c));
    return utf8;
  }
  uint32_t LabelTime() override { return 0; }

 private:
  // Turns a handle's number back into its directory: 1 is Dirs[0], and 0 or a number past the end
  // gives null, which each caller has to test.
  const RecordedDir* DirOf(const dos::DirHandle& dir) const {
    uint64_t n = dir.Node();
    return n >= 1 && n <= r_.Dirs.size() ? &r_.Dirs[n - 1] : nullptr;
  }

  Recording r_;
};

// Picks one generation of disk ?1: number ?2 when it is above 0, else the disk's highest. A disk
// without generations has no maximum, so no row comes back. LoadRecordedMedium reads the columns
// by position, so their order here must match its calls.
const char kGenerationSql[] =
    "SELECT id, label, source, free_bytes, total_bytes, run_time, start_path, layout,"
    " include_list FROM generations WHERE disk = ?1"
    " AND (CASE WHEN ?2 > 0 THEN number = ?2 ELSE"
    "  number = (SELECT max(number) FROM generations WHERE disk = ?1) END)";

// Reads text such as "1994-05-12 10:30:00". Where the text stops fitting the format, the fields
// not yet read keep the values DosDateTime starts with.
dos::DosDateTime ParseRunTime(const std::string& text) {
  dos::DosDateTime t;
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.Year, &t.Month, &t.Day, &t.Hour, &t.Minute,
              &t.Second);
  return t;
}

// Unpacks three levels: each row holds a run of packed directories, and each of those its packed
// entries. The blob is only valid until the next step, so paths are copied into strings before the
// loop moves on.
bool ReadDirs(Database& db, int64_t generation, Recording& r, std::string& error) {
  Statement st;
  if (!st.Prepare(db, "SELECT dirs FROM dir_runs WHERE generation = ?1 ORDER BY id", error)) {
    return false;
  }
  st.Bind(1, generation);
  StepResult s;
  while ((s = st.Step()) == StepResult::Row) {
    PackedDirReader run(st.Blob(0));
    std::string_view path, packed;
    while (run.Next(path, packed)) {
      RecordedDir d;
      d.Path = MediumPathOf(std::string(path));
      // Stands for the directory's own entry until NoteDirSelves finds a better one; the root,
      // which no parent lists, keeps it.
      d.Self.Attr = dos::kAttrDirectory;
      PackedEntryReader entries(packed);
      dos::DirItem item;
      std::string_view longName;
      while (entries.Next(item.Entry, longName)) {
        // The 8.3 name serves as the medium name too, so the paths joined from it match the keys
        // of `ByPath`. The long name is read past and not kept.
        item.MediumName = item.Entry.Name;
        d.Items.push_back(item);
      }
      // The size before the push is the index the directory is about to get, and the path must be
      // used before `d` is moved away. If a path comes twice, emplace keeps the first directory's
      // index.
      r.ByPath.emplace(d.Path, r.Dirs.size());
      r.Dirs.push_back(std::move(d));
    }
  }
  if (s == StepResult::Done) return true;
  error = db.LastError();
  return false;
}

// A directory's own entry, for "." and "..", is the one its parent lists for it.
void NoteDirSelves(Recording& r) {
  // Needs every directory loaded, since a child may be stored before its parent. Only `Self` is
  // written, so the items being walked stay put.
  for (const RecordedDir& d : r.Dirs) {
    for (const dos::DirItem& item : d.Items) {
      if (!(item.Entry.Attr & dos::kAttrDirectory)) continue;
      auto it = r.ByPath.find(dos::JoinMedium(d.Path, item.MediumName));
      if (it != r.ByPath.end()) r.Dirs[it->second].Self = item.Entry;
    }
  }
  // Names are cleared in a second pass, which also covers directories that no parent listed.
  for (RecordedDir& d : r.Dirs) d.Self.Name.clear();
}

}  // namespace

bool HoldsWholeDisk(const RecordedRun& run) {
  return run.Layout.empty();
}

std::shared_ptr<dos::Medium> LoadRecordedMedium(Database& db, int64_t disk, int64_t generation,
                                                RecordedRun& run, std::string& error) {
  // This statement stays on its row until the end: ReadDirs steps a statement of its own, so
  // column 0 can still be read after the others.
  Statement st;
  if (!st.Prepare(db, kGenerationSql, error)) return nullptr;
  st.Bind(1, disk);
  st.Bind(2, generation);
  if (st.Step() != StepResult::Row) {
    error = "disk " + std::to_string(disk) + " has no generation " + std::to_string(generation);
    return nullptr;
  }
  Recording r;
  r.Label = st.Text(1);
  r.Source = st.Text(2);
  r.FreeBytes = st.Int(3);
  r.TotalBytes = st.Int(4);
  run.RunTime = ParseRunTime(st.Text(5));
  run.StartPath = st.Text(6);
  run.Layout = st.Text(7);
  run.Source = r.Source;
  run.IncludeList = st.Text(8);
  // Clearing bit 0x20 makes the letter a capital: 'c' (0x63) becomes 'C' (0x43), and 'C' - 'A' is
  // 2. An empty start path also gives 2, drive C:.
  run.Drive = run.StartPath.empty() ? 2 : (run.StartPath[0] & ~0x20) - 'A';
  if (!ReadDirs(db, st.Int(0), r, error)) return nullptr;
  // Every walk of the medium starts by opening "", so a recording without that path could not be
  // used as a disk.
  if (r.ByPath.find("") == r.ByPath.end()) {
    error = "the recording holds no root directory";
    return nullptr;
  }
  NoteDirSelves(r);
  return std::make_shared<RecordedMedium>(std::move(r));
}

}  // namespace store
