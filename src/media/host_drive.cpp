// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/host_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/dos_errors.h"
#include "base/host_threads.h"
#include "base/host_time.h"
#include "base/short_names.h"
#include "base/unique_fd.h"
#include "media/host_dir.h"

namespace dos {

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY;
constexpr int kDirPathFlags = O_PATH | O_DIRECTORY;
// Entries of a range worth a descriptor of its own (ExamineItems).
constexpr size_t kOwnHandleItems = 256;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// udev writes unsafe characters of a label as \xHH.
std::string DecodeLabelName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    bool escape = name.compare(i, 2, "\\x") == 0 && i + 3 < name.size() &&
                  IsHexDigit(name[i + 2]) && IsHexDigit(name[i + 3]);
    if (!escape) {
      out += name[i];
      continue;
    }
    out += static_cast<char>(std::strtol(name.substr(i + 2, 2).c_str(), nullptr, 16));
    i += 3;
  }
  return out;
}

// The label of the filesystem whose mount point is the directory `rootFd`, from
// /dev/disk/by-label.
std::string HostFilesystemLabel(int rootFd) {
  struct stat rootSt, parentSt;
  if (fstat(rootFd, &rootSt) != 0 || fstatat(rootFd, "..", &parentSt, 0) != 0) return "";
  bool mountPoint = rootSt.st_dev != parentSt.st_dev || rootSt.st_ino == parentSt.st_ino;
  if (!mountPoint) return "";
  static const char kByLabel[] = "/dev/disk/by-label";
  DIR* dir = opendir(kByLabel);
  if (!dir) return "";
  std::string label;
  while (struct dirent* d = readdir(dir)) {
    struct stat dev;
    if (d->d_name[0] == '.' || fstatat(dirfd(dir), d->d_name, &dev, 0) != 0) continue;
    if (!S_ISBLK(dev.st_mode) || dev.st_rdev != rootSt.st_dev) continue;
    label = DecodeLabelName(d->d_name);
    break;
  }
  closedir(dir);
  return label;
}

int64_t Bytes(uint64_t blocks, uint64_t blockSize) {
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(blocks, blockSize, &bytes) || bytes > INT64_MAX) return INT64_MAX;
  return static_cast<int64_t>(bytes);
}

// A directory that may not be read is still opened, for its descriptor alone.
DosError OpenDirBeneath(int at, const std::string& relPath, DirHandle& out) {
  UniqueFd fd = OpenBeneath(at, relPath, kDirFlags);
  if (!fd.IsOpen() && errno == EACCES) fd = OpenBeneath(at, relPath, kDirPathFlags);
  if (!fd.IsOpen()) return errno == EACCES ? kAccessDenied : kPathNotFound;
  out = DirHandle(HostDirState{std::move(fd)});
  return kOk;
}

int OpenFlags(FileAccess access, bool create) {
  int flags = O_NONBLOCK | O_NOCTTY;
  if (access == FileAccess::Read) return flags | O_RDONLY;
  flags |= access == FileAccess::ReadWrite ? O_RDWR : O_WRONLY;
  return create ? flags | O_CREAT : flags;
}

// Only a regular file is opened, and one that is read-only is not written, as on DOS.
DosError CheckOpened(int fd, bool existed, FileAccess access) {
  struct stat st;
  bool writing = access != FileAccess::Read;
  if (fstat(fd, &st) != 0) return ErrorFromErrno(errno, writing);
  if (!S_ISREG(st.st_mode)) return kAccessDenied;
  if (writing && existed && (st.st_mode & S_IWUSR) == 0) return kAccessDenied;
  return kOk;
}

DosError OpenFileError(int err, bool writing) {
  // A symbolic link is never followed, and a pipe without a reader is no file either.
  if (err == ELOOP || err == ENXIO || err == EXDEV) return kAccessDenied;
  return ErrorFromErrno(err, writing);
}

// Why a drive's folder cannot be reached, in plain words.
std::string FolderErrorWords(int err) {
  return err == ENOENT || err == ENOTDIR ? "no such folder" : HostErrorWords(err);
}

class HostDrive : public Medium, public ParallelListing {
 public:
  explicit HostDrive(std::string root) : root_(std::move(root)) {}
  HostDrive(const HostDrive&) = delete;
  HostDrive& operator=(const HostDrive&) = delete;

  const std::string& Source() const override { return root_; }
  bool Writable() const override { return true; }

  DosError Check() override {
    struct stat st;
    if (stat(root_.c_str(), &st) != 0) return NoDisk(FolderErrorWords(errno));
    if (!S_ISDIR(st.st_mode)) return NoDisk("not a folder");
    if (rootFd_.IsOpen() && st.st_dev == dev_ && st.st_ino == ino_) return kOk;
    rootFd_.reset(open(root_.c_str(), kDirPathFlags | O_CLOEXEC));
    if (!rootFd_.IsOpen() || fstat(rootFd_.get(), &st) != 0) return NoDisk(FolderErrorWords(errno));
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return kOk;
  }

  MediumState State() override {
    MediumState state;
    state.What = "folder";
    if (!rootFd_.IsOpen()) state.NotReady = notReady_;
    return state;
  }

  DosError OpenDir(const std::string& relPath, DirHandle& out) override {
    if (!rootFd_.IsOpen()) return kDriveNotReady;
    return OpenDirBeneath(rootFd_.get(), relPath.empty() ? "." : relPath, out);
  }

  DosError OpenSubdir(const DirHandle& dir, const std::string& name, DirHandle& out) override {
    if (name.empty() || name.find('/') != std::string::npos) return kPathNotFound;
    return OpenDirBeneath(dir.Fd(), name, out);
  }

  DosError ListDir(const DirHandle& dir, DirTable& table) override {
    table.Items.clear();
    table.Readable = ReadHostDir(dir.Fd(), table.Items, table.SubdirDetails) == 0;
    if (!table.Readable) table.Items.clear();
    AssignShortNames(table);
    return kOk;
  }

  ParallelListing* AsParallel() override { return this; }

  DosError ListNames(const DirHandle& dir, DirTable& table,
                     const std::function<bool(size_t count, size_t stable)>& admit,
                     bool& admitted) override {
    table.Items.clear();
    table.Readable = ReadHostNames(dir.Fd(), table.Items, admit, admitted, table.Spares) == 0;
    if (!admitted) table.Items.clear();
    return kOk;
  }

  // A long range stats from a helper thread's own working directory, or else through a
  // descriptor of its own: threads sharing one would contend for the reference count of its
  // open file on every call. The table's size is not looked at: a listing may be adding to it
  // meanwhile.
  size_t ExamineItems(const DirHandle& dir, DirTable& table, size_t first, size_t last) override {
    bool longRange = last - first >= kOwnHandleItems;
    if (longRange && EnterThreadDir(dir.Fd())) {
      return ExamineHostItems(AT_FDCWD, table.Items, first, last, table.SubdirDetails);
    }
    UniqueFd own = longRange ? OpenBeneath(dir.Fd(), ".", kDirPathFlags) : UniqueFd();
    return ExamineHostItems(own.IsOpen() ? own.get() : dir.Fd(), table.Items, first, last,
                            table.SubdirDetails);
  }

  DosError DirSelf(const DirHandle& dir, FileEntry& self) override {
    struct stat st;
    if (fstat(dir.Fd(), &st) != 0) return ErrorFromErrno(errno, false);
    self = HostEntry(st, "");
    return kOk;
  }

  DosError StatEntry(const DirHandle& dir, const std::string& name, EntryState& state) override {
    state = EntryState{};
    struct stat st;
    if (fstatat(dir.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT ? kOk : ErrorFromErrno(errno, false);
    }
    state.Exists = true;
    state.Regular = S_ISREG(st.st_mode);
    state.Entry = HostEntry(st, name);
    return kOk;
  }

  DosError OpenFile(const DirHandle& dir, const std::string& name, FileAccess access, bool create,
                    UniqueFd& fd, bool& createdNew) override {
    bool writing = access != FileAccess::Read;
    // Pipes, sockets, devices and links are listed but never opened.
    struct stat st;
    if (fstatat(dir.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
      return kAccessDenied;
    }
    // A file made here is new; one that appeared since the caller looked is opened as it is.
    fd = create ? OpenBeneath(dir.Fd(), name, OpenFlags(access, true) | O_EXCL, 0666) : UniqueFd();
    createdNew = fd.IsOpen();
    if (!fd.IsOpen() && (!create || errno == EEXIST)) {
      fd = OpenBeneath(dir.Fd(), name, OpenFlags(access, false));
    }
    if (!fd.IsOpen()) {
      return errno == ENOENT && !create ? kFileNotFound : OpenFileError(errno, writing);
    }
    DosError err = CheckOpened(fd.get(), !createdNew, access);
    if (err != kOk) fd.reset();
    return err;
  }

  DosError Rename(const DirHandle& fromDir, const std::string& from, const DirHandle& toDir,
                  const std::string& to) override {
    if (renameat(fromDir.Fd(), from.c_str(), toDir.Fd(), to.c_str()) != 0) {
      return ErrorFromErrno(errno, true);
    }
    return kOk;
  }

  DosError Delete(const DirHandle& dir, const std::string& name) override {
    if (unlinkat(dir.Fd(), name.c_str(), 0) != 0) return ErrorFromErrno(errno, true);
    return kOk;
  }

  DosError DiskSpace(int64_t& freeBytes, int64_t& totalBytes) override {
    struct statvfs fs;
    if (!rootFd_.IsOpen() || fstatvfs(rootFd_.get(), &fs) != 0) return kDriveNotReady;
    uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    freeBytes = Bytes(fs.f_bavail, unit);
    totalBytes = Bytes(fs.f_blocks, unit);
    return kOk;
  }

  std::string Label() override {
    return rootFd_.IsOpen() ? HostFilesystemLabel(rootFd_.get()) : "";
  }

  uint32_t LabelTime() override {
    struct stat st;
    if (!rootFd_.IsOpen() || fstat(rootFd_.get(), &st) != 0) return 0;
    return PackHostTime(st.st_mtime);
  }

 private:
  DosError NoDisk(std::string why) {
    rootFd_.reset();
    notReady_ = std::move(why);
    return kDriveNotReady;
  }

  std::string root_;
  UniqueFd rootFd_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::string notReady_;  // why the last Check found no folder, for State
};

}  // namespace

std::shared_ptr<Medium> MakeHostDrive(const std::string& hostRoot) {
  return std::make_shared<HostDrive>(hostRoot);
}

}  // namespace dos
