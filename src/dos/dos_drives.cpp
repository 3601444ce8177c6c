// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/dos_drives.h"

#include "base/ascii.h"
#include "base/dos_errors.h"
#include "base/short_names.h"
#include "dos/dos_files.h"
#include "media/host_drive.h"
#include "media/medium.h"
#include "media/name_cache.h"

namespace dos {

namespace {

using TablePtr = std::shared_ptr<const DirTable>;

constexpr int kDriveCount = 26;
constexpr int kDriveA = 0;
constexpr int kDriveB = 1;
constexpr int kDriveC = 2;
constexpr int kDriveZ = 25;

// Where a walk over the name tables of one drive stands.
struct Walk {
  int Drive = 0;
  std::string Path;                 // medium path below the root
  std::vector<std::string> Names;   // 8.3 names below the root
  std::vector<size_t> PathLengths;  // Path's length before each name, to go back up
  const DirItem* Last = nullptr;    // the entry the walk stands on; null for a directory reached
                                    // as the root, "." or ".."
  std::vector<TablePtr> Tables;     // every table used, held while `Last` points into one
};

// An existing drive without a mapping holds no disk (A: and B: by default).
bool HasMapping(const Drive& d) {
  return d.Ready && (!d.Source.empty() || d.Mounted);
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) continue;
    if (i > start) parts.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

std::string CleanHostDir(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

NameCache& Cache(Dos& dos) {
  if (!dos.Names) dos.Names = std::make_shared<NameCache>();
  return *dos.Names;
}

std::string CacheKey(const Dos& dos, int drive, const std::string& path) {
  return dos.Drives[drive].Source + "//" + path;
}

// The name table of directory `path` of a drive, listed through its medium when it is not
// cached or `fresh` is set.
TablePtr TableOf(Dos& dos, int drive, const std::string& path, bool fresh, DosError& err) {
  Medium& medium = MediumOf(dos, drive);
  auto list = [&medium, &path](DirTable& t) {
    DirHandle dir;
    DosError code = medium.OpenDir(path, dir);
    if (code == kOk) code = medium.DirSelf(dir, t.Self);
    return code == kOk ? medium.ListDir(dir, t) : kPathNotFound;
  };
  return GetDirTable(Cache(dos), CacheKey(dos, drive, path), fresh, list, err);
}

// The item called `canon` in the directory the walk stands in. A miss lists the directory
// once more, unless it was listed just now, so an entry made since the last listing is found.
const DirItem* Lookup(Dos& dos, Walk& w, const std::string& canon, DosError& err) {
  NameCache& cache = Cache(dos);
  for (int attempt = 0; attempt < 2; ++attempt) {
    long listings = cache.Listings;
    TablePtr t = TableOf(dos, w.Drive, w.Path, attempt > 0, err);
    if (!t) return nullptr;
    w.Tables.push_back(t);
    if (const DirItem* item = FindShortName(*t, canon)) return item;
    if (cache.Listings != listings) break;
  }
  return nullptr;
}

void Down(Walk& w, const DirItem& item) {
  w.PathLengths.push_back(w.Path.size());
  w.Path = JoinMedium(w.Path, item.MediumName);
  w.Names.push_back(item.Entry.Name);
  w.Last = &item;
}

// ".." at the root stays at the root, so no path leaves its drive.
void Up(Walk& w) {
  w.Last = nullptr;
  if (w.Names.empty()) return;
  w.Path.resize(w.PathLengths.back());
  w.PathLengths.pop_back();
  w.Names.pop_back();
}

// Moves onto the named component: 0, or kFileNotFound for a missing last component and
// kPathNotFound for a missing or non-directory one on the way.
DosError Step(Dos& dos, Walk& w, std::string_view comp, bool last) {
  DosError missing = last ? kFileNotFound : kPathNotFound;
  std::string canon = CanonicalDosName(comp);
  if (canon.empty()) return missing;
  DosError err = kOk;
  const DirItem* item = Lookup(dos, w, canon, err);
  if (err != kOk) return kPathNotFound;
  if (!item) return missing;
  if (!last && (item->Entry.Attr & kAttrDirectory) == 0) return kPathNotFound;
  Down(w, *item);
  return kOk;
}

DosError Follow(Dos& dos, Walk& w, const std::vector<std::string_view>& comps, bool lastIsName) {
  for (size_t i = 0; i < comps.size(); ++i) {
    if (comps[i] == ".") {
      w.Last = nullptr;
    } else if (comps[i] == "..") {
      Up(w);
    } else if (DosError err = Step(dos, w, comps[i], lastIsName && i + 1 == comps.size())) {
      return err;
    }
  }
  return kOk;
}

// Sets the walk on the drive of `path`, at its root or (for a relative path) at the drive's
// current directory; `rest` is what is left to follow.
DosError StartWalk(Dos& dos, std::string_view path, Walk& w, std::string_view& rest) {
  DosError err = SplitDrive(dos, path, w.Drive, rest);
  if (err == kOk) err = CheckDrive(dos, w.Drive);
  if (err != kOk) return err;
  w.Path.clear();
  if (!rest.empty() && IsSeparator(rest[0])) return kOk;
  // The current directory may have gone from the host since it was entered.
  err = Follow(dos, w, SplitComponents(dos.Drives[w.Drive].CurrentDir), false);
  return err == kOk ? kOk : kPathNotFound;
}

std::string JoinDos(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& n : names) path += (path.empty() ? "" : "\\") + n;
  return path;
}

std::string HostPathOf(const Dos& dos, int drive, const std::string& path) {
  const std::string& root = dos.Drives[drive].Source;
  return path.empty() ? root : root + (root == "/" ? "" : "/") + path;
}

// Splits the walk's medium path into the directory that holds the entry and its name.
void SetPlace(const Dos& dos, const Walk& w, Resolved& out) {
  size_t slash = w.Path.rfind('/');
  out.Dir = slash == std::string::npos ? "" : w.Path.substr(0, slash);
  out.Name = slash == std::string::npos ? w.Path : w.Path.substr(slash + 1);
  out.HostPath = HostPathOf(dos, w.Drive, w.Path);
}

void Finish(const Dos& dos, const Walk& w, Resolved& out) {
  out.Drive = w.Drive;
  SetPlace(dos, w, out);
  out.Exists = true;
  out.Attr = w.Last ? w.Last->Entry.Attr : static_cast<uint8_t>(kAttrDirectory);
  out.IsDirectory = (out.Attr & kAttrDirectory) != 0;
  out.DosPath = JoinDos(w.Names);
}

DosError WalkPath(Dos& dos, std::string_view path, bool mustExist, Walk& w, Resolved& out) {
  std::string_view rest;
  DosError err = StartWalk(dos, path, w, rest);
  if (err != kOk) return err;
  std::vector<std::string_view> comps = SplitComponents(rest);
  err = Follow(dos, w, comps, true);
  if (err == kFileNotFound && !mustExist) {
    std::string host = HostNameForNew(comps.back());
    if (host.empty()) return kPathNotFound;
    out = Resolved{};
    out.Drive = w.Drive;
    out.Dir = w.Path;
    out.Name = host;
    out.HostPath = HostPathOf(dos, w.Drive, JoinMedium(w.Path, host));
    out.DosPath = JoinDos(w.Names);
    return kOk;
  }
  if (err == kOk) Finish(dos, w, out);
  return err;
}

}  // namespace

DosError SplitDrive(const Dos& dos, std::string_view path, int& drive, std::string_view& rest) {
  bool named = path.size() >= 2 && path[1] == ':';
  rest = named ? path.substr(2) : path;
  drive = dos.CurrentDrive;
  if (!named) return kOk;
  char letter = UpperAscii(path[0]);
  if (letter < 'A' || letter > 'Z') return kInvalidDrive;
  drive = letter - 'A';
  return kOk;
}

DosError CheckDrive(Dos& dos, int drive) {
  if (drive < 0 || drive >= kDriveCount || !dos.Drives[drive].Exists) return kInvalidDrive;
  if (!HasMapping(dos.Drives[drive])) return kDriveNotReady;
  // A mapped drive whose directory is gone (an unmounted medium) has no disk in it.
  return MediumOf(dos, drive).Check();
}

Medium& MediumOf(Dos& dos, int drive) {
  Drive& d = dos.Drives[drive];
  if (!d.Mounted || d.Mounted->Source() != d.Source) d.Mounted = MakeHostDrive(d.Source);
  return *d.Mounted;
}

MediumState DriveState(Dos& dos, int drive) {
  MediumState state;
  DosError err = CheckDrive(dos, drive);
  if (err == kInvalidDrive) {
    state.NotReady = "no such drive";
  } else if (!HasMapping(dos.Drives[drive])) {
    state.NotReady = "not mapped";
  } else {
    state = MediumOf(dos, drive).State();
  }
  return state;
}

std::string JoinMedium(const std::string& dir, const std::string& name) {
  std::string joined;
  JoinMediumInto(joined, dir, name);
  return joined;
}

void JoinMediumInto(std::string& out, const std::string& dir, const std::string& name) {
  out.assign(dir);
  if (!dir.empty()) out += '/';
  out += name;
}

DosError OpenResolvedDir(Dos& dos, const Resolved& r, bool itself, DirHandle& out) {
  DosError err = CheckDrive(dos, r.Drive);
  if (err != kOk) return err;
  return MediumOf(dos, r.Drive).OpenDir(itself ? JoinMedium(r.Dir, r.Name) : r.Dir, out);
}

DosError SearchTable(Dos& dos, std::string_view dirPath, bool list,
                     std::shared_ptr<const DirTable>& table, bool& atRoot, int& drive) {
  Walk w;
  Resolved r;
  DosError err = WalkPath(dos, dirPath, true, w, r);
  if (err == kFileNotFound || (err == kOk && !r.IsDirectory)) err = kPathNotFound;
  if (err == kOk && list) table = TableOf(dos, w.Drive, w.Path, true, err);
  Cache(dos).Pinned = std::move(w.Tables);
  atRoot = w.Names.empty();
  drive = w.Drive;
  return err;
}

std::string_view LastComponent(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

void NoteHostChange(Dos& dos, const Resolved& r) {
  DropDirTable(Cache(dos), CacheKey(dos, r.Drive, r.Dir));
}

void NoteHostFolderChange(Dos& dos, const std::string& hostDir) {
  DropDirTable(Cache(dos), hostDir + "//");
}

namespace {

// The 8.3 name of the program file in its drive's root, or its basis with ~1 when the root
// cannot be listed or does not hold it.
std::string ProgramShortName(Dos& dos, int drive, const std::string& hostName) {
  Medium& medium = MediumOf(dos, drive);
  DirHandle root;
  DirTable table;
  if (medium.Check() == kOk && medium.OpenDir("", root) == kOk &&
      medium.ListDir(root, table) == kOk) {
    for (const DirItem& item : table.Items) {
      if (item.MediumName == hostName) return item.Entry.Name;
    }
  }
  ShortBasis b = MakeBasis(hostName);
  std::string base = b.NeedsTail ? b.Base.substr(0, 6) + "~1" : b.Base;
  return b.Ext.empty() ? base : base + "." + b.Ext;
}

}  // namespace

void InitDefaultDrives(Dos& dos, const std::string& startDir, const std::string& programDir,
                       const std::string& programFile) {
  for (Drive& d : dos.Drives) d = Drive{};
  dos.Drives[kDriveA].Exists = dos.Drives[kDriveB].Exists = true;
  dos.Drives[kDriveC] = Drive{true, true, CleanHostDir(startDir), "", ""};
  dos.Drives[kDriveZ] = Drive{true, true, CleanHostDir(programDir), "", ""};
  dos.CurrentDrive = kDriveC;
  dos.Ports.clear();
  dos.Names = std::make_shared<NameCache>();
  dos.ProgramPath = "Z:\\" + ProgramShortName(dos, kDriveZ, programFile);
  dos.SettingsDir = CleanHostDir(programDir);
}

std::string GetCurrentDir(const Dos& dos) {
  std::string dir = std::string(1, static_cast<char>('A' + dos.CurrentDrive)) + ":\\";
  if (dos.CurrentDrive >= 0 && dos.CurrentDrive < kDriveCount) {
    dir += dos.Drives[dos.CurrentDrive].CurrentDir;
  }
  return dir;
}

DosError ChangeDir(Dos& dos, const std::string& path) {
  if (path.empty()) return kOk;
  int drive = 0;
  std::string_view rest;
  DosError err = SplitDrive(dos, path, drive, rest);
  if (err != kOk) return err;
  if (rest.empty()) {
    err = CheckDrive(dos, drive);
    if (err == kOk) dos.CurrentDrive = drive;
    return err;
  }
  // ResolvePath checks the drive itself; checking it here as well would look at the drive's
  // root twice for every directory a walk enters.
  Resolved r;
  err = ResolvePath(dos, path, true, r);
  if (err == kInvalidDrive || err == kDriveNotReady) return err;
  if (err != kOk || !r.IsDirectory) return kPathNotFound;
  dos.Drives[drive].CurrentDir = r.DosPath;
  dos.CurrentDrive = drive;
  return kOk;
}

DosError ResolvePath(Dos& dos, const std::string& path, bool mustExist, Resolved& out) {
  Walk w;
  DosError err = WalkPath(dos, path, mustExist, w, out);
  Cache(dos).Pinned = std::move(w.Tables);
  return err;
}

DosError GetFileAttr(Dos& dos, const std::string& path, uint8_t& attr) {
  attr = 0;
  if (path.empty()) return kFileNotFound;
  // A device is present in every directory, as DOS has it.
  if (!DeviceOf(path).empty()) return kOk;
  Resolved r;
  DosError err = ResolvePath(dos, path, true, r);
  if (err != kOk) return err;
  if (r.DosPath.empty()) {
    attr = kAttrDirectory;
    return kOk;
  }
  // The table may be older than the entry's present state: ask the medium again.
  DirHandle dir;
  EntryState state;
  err = OpenResolvedDir(dos, r, false, dir);
  if (err == kOk) err = MediumOf(dos, r.Drive).StatEntry(dir, r.Name, state);
  if (err != kOk) return err;
  if (!state.Exists) return kFileNotFound;
  attr = state.Entry.Attr;
  return kOk;
}

DosError DiskFree(Dos& dos, int drive, int64_t& freeBytes, int64_t& totalBytes) {
  freeBytes = totalBytes = 0;
  int index = drive == 0 ? dos.CurrentDrive : drive - 1;
  DosError err = CheckDrive(dos, index);
  if (err != kOk) return err;
  return MediumOf(dos, index).DiskSpace(freeBytes, totalBytes);
}

std::string VolumeLabelOf(Dos& dos, int drive) {
  if (CheckDrive(dos, drive) != kOk) return "";
  const Drive& d = dos.Drives[drive];
  return DosLabel(d.Label.empty() ? MediumOf(dos, drive).Label() : d.Label);
}

void DiskInserted(Dos& dos, int drive) {
  if (drive < 0 || drive >= kDriveCount || !dos.Drives[drive].Exists) return;
  Drive& d = dos.Drives[drive];
  if (d.Mounted) d.Mounted->ChangeDisk();
  d.CurrentDir.clear();
  ForgetNames(dos);
}

void ForgetNames(Dos& dos) {
  ClearNameCache(Cache(dos));
}

}  // namespace dos
