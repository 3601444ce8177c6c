// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/host_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/dos_errors.h"
#include "base/file_entry.h"
#include "base/table_spares.h"

namespace dos {

namespace {

constexpr size_t kDirBufferBytes = 64 * 1024;

// The record getdents64 fills; the C library declares none of its own on every version.
struct HostDirent64 {
  uint64_t Ino;
  int64_t Off;
  unsigned short Reclen;
  unsigned char Type;
  char Name[1];
};

thread_local HostCallCounts gCalls;

bool ProbeOpenat2() {
  struct open_how how;
  std::memset(&how, 0, sizeof how);
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  UniqueFd fd(static_cast<int>(syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how)));
  return fd.IsOpen();
}

BeneathMethod& Method() {
  static BeneathMethod method =
      ProbeOpenat2() ? BeneathMethod::Openat2 : BeneathMethod::PerComponent;
  return method;
}

// Only plain host names joined by "/" may be opened beneath a directory: nothing that names
// the directory above or the host's root.
bool StaysBeneath(std::string_view relPath) {
  if (relPath == ".") return true;
  size_t start = 0;
  for (size_t i = 0; i <= relPath.size(); ++i) {
    if (i < relPath.size() && relPath[i] != '/') continue;
    std::string_view part = relPath.substr(start, i - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = i + 1;
  }
  return true;
}

int Openat2(int dirFd, const std::string& relPath, int flags, mode_t mode) {
  struct open_how how;
  std::memset(&how, 0, sizeof how);
  how.flags = static_cast<uint64_t>(flags);
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  ++gCalls.Opens;
  long fd;
  do {
    fd = syscall(SYS_openat2, dirFd, relPath.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EINTR);
  return static_cast<int>(fd);
}

int OpenOne(int dirFd, const char* name, int flags, mode_t mode) {
  ++gCalls.Opens;
  int fd;
  do {
    fd = openat(dirFd, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Every directory on the way is opened on its own, so a link among them is met as a link.
UniqueFd OpenPerComponent(int dirFd, const std::string& relPath, int flags, mode_t mode) {
  UniqueFd way;  // the directory reached so far, once it is not `dirFd`
  size_t start = 0;
  for (size_t slash; (slash = relPath.find('/', start)) != std::string::npos; start = slash + 1) {
    std::string part = relPath.substr(start, slash - start);
    int at = way.IsOpen() ? way.get() : dirFd;
    way.reset(OpenOne(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!way.IsOpen()) return UniqueFd();
  }
  return UniqueFd(OpenOne(way.IsOpen() ? way.get() : dirFd, relPath.c_str() + start, flags, mode));
}

FileEntry EntryFromType(unsigned char type, const char* name) {
  static const uint32_t kEpoch = PackDateTime(DosDateTime{});
  FileEntry e;
  if (type == DT_DIR) e.Attr = kAttrDirectory;
  if (type == DT_REG) e.Attr = kAttrArchive;
  if (name[0] == '.') e.Attr |= kAttrHidden;
  e.Time = kEpoch;
  return e;
}

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

enum class Examined { kDone, kGone, kFailed };

// The DOS form of entry `name` from its fstatat.
Examined ExamineEntry(int dirFd, const char* name, FileEntry& entry) {
  struct stat st;
  ++gCalls.Stats;
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // The name is another thread's to give meanwhile.
    FileEntry examined = HostEntry(st, name);
    entry.Attr = examined.Attr;
    entry.Time = examined.Time;
    entry.Size = examined.Size;
    return Examined::kDone;
  }
  return errno == ENOENT ? Examined::kGone : Examined::kFailed;
}

void AddListedName(const HostDirent64& d, std::vector<DirItem>& items) {
  if (IsDotEntry(d.Name)) return;
  DirItem& item = items.emplace_back();
  item.MediumName = d.Name;
  item.Entry = EntryFromType(d.Type, d.Name);
}

// One entry of a directory read: an entry gone since the read is left out, one that cannot
// be examined keeps what its directory entry told.
void AddHostEntry(int dirFd, const HostDirent64& d, bool subdirDetails,
                  std::vector<DirItem>& items) {
  if (IsDotEntry(d.Name)) return;
  if (!subdirDetails && d.Type == DT_DIR) {
    AddListedName(d, items);
    return;
  }
  struct stat st;
  ++gCalls.Stats;
  bool examined = fstatat(dirFd, d.Name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!examined && errno == ENOENT) return;
  DirItem& item = items.emplace_back();
  item.MediumName = d.Name;
  item.Entry = examined ? HostEntry(st, d.Name) : EntryFromType(d.Type, d.Name);
}

// A directory whose first read fills most of the buffer is a large one: room for all of its
// entries is guessed from its size (most file systems give a few dozen bytes an entry) rather
// than grown by doubling, which copies the table again and again and, while it copies, holds
// both the old table and the new: for a directory of millions that is the peak of its memory.
// Room reserved and never filled costs address space only, as its pages are never touched; the
// guess is still held to 4,096 times the first read (some four million entries), so a
// directory that was once huge and has shrunk reserves no more than that.
constexpr size_t kLargeListingBytes = kDirBufferBytes / 2;
constexpr size_t kGuessBytesPerEntry = 24;
constexpr size_t kGuessFirstReads = 4096;

size_t GuessEntries(int dirFd, size_t most) {
  struct stat st;
  if (fstat(dirFd, &st) != 0 || st.st_size <= 0) return 0;
  return std::min(static_cast<size_t>(st.st_size) / kGuessBytesPerEntry, most);
}

// Room in `items` for the `n` bytes of records in `buffer`, made once for the lot rather than
// by doubling as they are added, and growing geometrically over many buffers.
void ReserveForDirents(int dirFd, const std::vector<char>& buffer, long n,
                       std::vector<DirItem>& items, TableSpares* spares) {
  size_t count = 0;
  for (long at = 0; at < n; ++count) {
    at += reinterpret_cast<const HostDirent64*>(buffer.data() + at)->Reclen;
  }
  size_t needed = items.size() + count;
  if (items.empty() && static_cast<size_t>(n) >= kLargeListingBytes) {
    needed = std::max(needed, GuessEntries(dirFd, count * kGuessFirstReads));
  }
  // A listing that outgrows that guess is of a directory that is large now: its room is
  // guessed again from its size, unbounded, instead of doubled again and again (each time
  // every item moves, and the offered parts must end first).
  if (needed > items.capacity() && !items.empty()) {
    needed = std::max(needed, GuessEntries(dirFd, SIZE_MAX));
  }
  if (spares) spares->TakeItems(items, needed);
  if (needed > items.capacity()) items.reserve(std::max(needed, 2 * items.capacity()));
}

// The items that the next buffer cannot move: all of them while the table has room for a
// buffer's worth more (a record takes 24 bytes at the least), else none.
constexpr size_t kMostDirentsPerBuffer = kDirBufferBytes / 24;

size_t StableItems(const std::vector<DirItem>& items) {
  return items.capacity() - items.size() >= kMostDirentsPerBuffer ? items.size() : 0;
}

// One getdents64 call into the thread's buffer: the bytes read, 0 at the end, -1 on failure.
long ReadDirents(int dirFd, std::vector<char>& buffer) {
  long n;
  do {
    ++gCalls.Reads;
    n = syscall(SYS_getdents64, dirFd, buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  return n;
}

std::vector<char>& DirentBuffer() {
  thread_local std::vector<char> buffer(kDirBufferBytes);
  return buffer;
}

// A directory that exists but may not be read is an empty one that cannot be searched.
DosError UnreadableTable(const std::string& hostDir, bool followRoot, DirTable& t) {
  UniqueFd fd(
      open(hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (followRoot ? 0 : O_NOFOLLOW)));
  struct stat st;
  bool isDir = fd.IsOpen() && fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode);
  if (!isDir) return kPathNotFound;
  t.Self = HostEntry(st, "");
  t.Readable = false;
  return kOk;
}

}  // namespace

BeneathMethod ChosenBeneathMethod() {
  return Method();
}

void UseBeneathMethod(BeneathMethod method) {
  Method() = method;
}

HostCallCounts& HostCalls() {
  return gCalls;
}

UniqueFd OpenBeneath(int dirFd, std::string_view relPath, int flags, mode_t mode) {
  if (!StaysBeneath(relPath)) {
    errno = EXDEV;
    return UniqueFd();
  }
  std::string path(relPath);
  flags |= O_CLOEXEC | O_NOFOLLOW;
  if (Method() == BeneathMethod::Openat2) {
    UniqueFd fd(Openat2(dirFd, path, flags, mode));
    // The kernel takes no path of PATH_MAX bytes or more, but a walk reaches such depths.
    if (fd.IsOpen() || errno != ENAMETOOLONG) return fd;
  }
  return OpenPerComponent(dirFd, path, flags, mode);
}

int ReadHostDir(int dirFd, std::vector<DirItem>& items, bool subdirDetails) {
  std::vector<char>& buffer = DirentBuffer();
  for (;;) {
    long n = ReadDirents(dirFd, buffer);
    if (n < 0) return errno;
    if (n == 0) return 0;
    ReserveForDirents(dirFd, buffer, n, items, nullptr);
    for (long at = 0; at < n;) {
      const auto* d = reinterpret_cast<const HostDirent64*>(buffer.data() + at);
      AddHostEntry(dirFd, *d, subdirDetails, items);
      at += d->Reclen;
    }
  }
}

int ReadHostNames(int dirFd, std::vector<DirItem>& items,
                  const std::function<bool(size_t count, size_t stable)>& admit, bool& admitted,
                  TableSpares* spares) {
  std::vector<char>& buffer = DirentBuffer();
  admitted = true;
  for (;;) {
    long n = ReadDirents(dirFd, buffer);
    if (n < 0) return errno;
    if (n == 0) return 0;
    size_t before = items.size();
    ReserveForDirents(dirFd, buffer, n, items, spares);
    for (long at = 0; at < n;) {
      const auto* d = reinterpret_cast<const HostDirent64*>(buffer.data() + at);
      AddListedName(*d, items);
      at += d->Reclen;
    }
    if (!admit(items.size() - before, StableItems(items))) {
      admitted = false;
      return 0;
    }
  }
}

size_t ExamineHostItems(int dirFd, std::vector<DirItem>& items, size_t first, size_t last,
                        bool subdirDetails) {
  size_t gone = 0;
  for (size_t i = first; i < last; ++i) {
    DirItem& item = items[i];
    if (!subdirDetails && (item.Entry.Attr & kAttrDirectory)) continue;
    if (ExamineEntry(dirFd, item.MediumName.c_str(), item.Entry) == Examined::kGone) {
      MarkGone(item);
      ++gone;
    }
  }
  return gone;
}

DosError BuildDirTable(const std::string& hostDir, bool followRoot,
                       std::shared_ptr<DirTable>& out) {
  auto t = std::make_shared<DirTable>();
  t->HostDir = hostDir;
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followRoot ? 0 : O_NOFOLLOW);
  UniqueFd fd(open(hostDir.c_str(), flags));
  struct stat st;
  if (!fd.IsOpen() || fstat(fd.get(), &st) != 0) {
    int err = errno;
    fd.reset();
    if (err != EACCES || UnreadableTable(hostDir, followRoot, *t) != kOk) return kPathNotFound;
  } else {
    t->Self = HostEntry(st, "");
    if (ReadHostDir(fd.get(), t->Items) != 0) t->Readable = false;
    fd.reset();
  }
  AssignShortNames(*t);
  out = t;
  return kOk;
}

}  // namespace dos
