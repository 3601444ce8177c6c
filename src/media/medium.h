// SPDX-License-Identifier: GPL-3.0-or-later
// The medium behind a drive letter, as every DOS service reaches it.
//
// A drive holds one of several media: a host directory (host_drive.h) or a disk image with
// its own file system (image_drive.h). Path resolution, find first / find next, the text
// channels, rename, delete, disk space, the volume label and the directory walk all go through
// the operations below and never ask which medium they hold, so a new medium is one new
// implementation of Medium and nothing else.
//
// Names. Below the drive's root everything is named by the medium's own names of entries
// ("medium names": host names on a host directory, the names stored in an image), as ListDir
// gives them in DirItem::MediumName, one name at a time or joined by "/" as a path from the
// root. A medium name never holds "/" and is never "." or "..". DOS 8.3 names belong to
// the DOS side: ListDir assigns them, and the services map them back to medium names through
// the listed tables, so what a search shows is what an open reaches.
//
// Directories are held open: a walk keeps the handle of the directory it lists and opens each
// child relative to it, so nothing is resolved twice and nothing swapped in meanwhile (a
// symbolic link on a host drive) can lead outside the drive.
//
// Threads: Check may reopen the medium and is called while no other operation of the drive
// runs (once per run, before a walk starts). OpenDir and the operations on handles
// (OpenSubdir, ListDir, DirSelf, StatEntry, and a ParallelListing's ListNames and
// ExamineItems) may then be called from several threads at once, each on its own handles
// (ExamineItems on ranges of one table), as the workers reading directories ahead do; a medium
// must allow that.
//
// Results are DOS codes (dos_errors.h): 0 for success. What each operation returns besides is
// said at the operation. Every operation may be called on a drive whose medium has gone (an
// unmounted directory, an image deleted); it then fails with a code, never crashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/dos_errors.h"
#include "base/file_entry.h"
#include "base/unique_fd.h"

namespace dos {

struct DirTable;

// What a host directory's handle holds: its open directory descriptor.
struct HostDirState {
  UniqueFd Fd;
};

// The image drive's own record of a directory it opened (image_drive.cpp).
struct ImageOpenDir;

// What an image directory's handle holds: the image drive's number for the directory, never 0,
// and the drive's record of it, kept for as long as the handle.
struct ImageDirState {
  explicit ImageDirState(uint64_t node = 0, std::shared_ptr<const ImageOpenDir> dir = nullptr)
      : Node(node), Dir(std::move(dir)) {}
  uint64_t Node;
  std::shared_ptr<const ImageOpenDir> Dir;
};

// An open directory of a drive. It owns what it holds: it is never copied, a move hands it on
// (and leaves the source closed), and the destructor releases it. Each medium keeps its own
// record in it and reads only that one; the DOS services never look inside.
class DirHandle {
 public:
  DirHandle() = default;
  explicit DirHandle(HostDirState host) : state_(std::move(host)) {}
  explicit DirHandle(ImageDirState image) : state_(image) {}
  DirHandle(DirHandle&& other) noexcept;
  DirHandle& operator=(DirHandle&& other) noexcept;
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  ~DirHandle() = default;

  // True once a medium has opened the directory.
  bool IsOpen() const { return Fd() >= 0 || Node() != 0; }
  // A host directory's descriptor, -1 for any other handle.
  int Fd() const {
    const HostDirState* host = std::get_if<HostDirState>(&state_);
    return host ? host->Fd.get() : -1;
  }
  // An image directory's number, 0 for any other handle.
  uint64_t Node() const {
    const ImageDirState* image = std::get_if<ImageDirState>(&state_);
    return image ? image->Node : 0;
  }
  // An image directory's state, null for any other handle.
  const ImageDirState* Image() const { return std::get_if<ImageDirState>(&state_); }
  // Releases what the handle holds; it is closed afterwards.
  void Close() { state_ = std::monostate(); }

 private:
  std::variant<std::monostate, HostDirState, ImageDirState> state_;
};

// How OpenFile opens a regular file.
enum class FileAccess {
  Read,       // existing file, for reading
  ReadWrite,  // existing file, for reading and writing (appending)
  Write,      // existing file, or a new one when `create` is set, for writing
};

// One entry of a directory as it is now.
struct EntryState {
  bool Exists = false;
  bool Regular = false;  // a regular file: the only kind of entry that is ever opened
  FileEntry Entry;       // DOS attributes, time and size (Entry.Name is left empty)
};

// What a medium is and holds, in the words the drive check (`torviks drives`) gives the user,
// as the medium's last Check found it.
struct MediumState {
  // "folder", "FAT12 image", "FAT16 image", "FAT32 image", "ISO 9660 image", "NTFS image" and
  // the like, "VHD image holding NTFS" for a container's disk, or "disk image" for an image in
  // which no file system was found (or none was opened yet).
  std::string What;
  bool Series = false;      // a series of images, which the next three tell of
  size_t SeriesImages = 0;  // how many images it has
  size_t SeriesAt = 0;      // the number (from 1) of the image in the drive, 0 for none
  std::string InDrive;      // that image's host path
  std::string NotReady;     // why Check found no disk, in plain words; "" when it found one
};

// A host error (an errno) in plain words, as the drive check shows it: "permission denied".
std::string HostErrorWords(int err);

// ListDir in parts, so that several threads can share a large directory: a capability of a
// medium that examines its entries one at a time (a host directory), reached through
// Medium::AsParallel. ListNames fills `table.Items` with the entries' medium names in the
// medium's order and whatever of their DOS form the listing itself tells, calling `admit` with
// the number of names of each batch it reads and `stable`, the number of leading items that the
// listing leaves where they are and untouched until its next call of `admit` (for good, at the
// last call), so that their ranges may be examined while it goes on; when `admit` says no it
// stops with `admitted` false and no items (and returns 0). A listing that fails is not
// Readable and leaves what it had read, for the caller to drop once no range of it is being
// examined. ExamineItems then completes items [first, last); calls for different ranges of one
// table may run at once on different threads (and beside the listing, within `stable`), a long
// range without sharing the handle's descriptor. A host drive leaves the sub-directories
// unexamined, in ListDir too, when the table asks for no SubdirDetails. An entry gone since it
// was listed is marked gone (MarkGone), for the caller to drop. Neither assigns 8.3 names, and
// ExamineItems leaves MediumName and Entry.Name alone, so that AssignShortNames may name the
// table while its ranges are examined. ListNames returns as ListDir; ExamineItems returns the
// number of entries it marked gone.
class ParallelListing {
 public:
  virtual ~ParallelListing() = default;

  virtual DosError ListNames(const DirHandle& dir, DirTable& table,
                             const std::function<bool(size_t count, size_t stable)>& admit,
                             bool& admitted) = 0;
  virtual size_t ExamineItems(const DirHandle& dir, DirTable& table, size_t first, size_t last) = 0;
};

class Medium {
 public:
  virtual ~Medium() = default;

  // What the drive was made from: the host directory or the image file, as configured.
  virtual const std::string& Source() const = 0;

  // 0 when the medium is there and usable now; kDriveNotReady when it is gone (a directory
  // unmounted or removed, an image that cannot be read; see image_drive.h for one damaged
  // while in the drive). Cheap enough to call once per service call, and a walk calls it once
  // per run. A medium may reopen its folder or image here.
  virtual DosError Check() = 0;

  // False for read-only media (images): OpenFile for writing, Rename and Delete then fail
  // with kWriteProtected.
  virtual bool Writable() const = 0;

  // Opens the directory `relPath` below the root: medium names joined by "/", "" for the root
  // itself. Never through a link. 0; kPathNotFound when something on the way is missing, no
  // directory, or a link; kDriveNotReady when the medium has gone. A directory that exists
  // but may not be read is opened all the same: ListDir then says so.
  virtual DosError OpenDir(const std::string& relPath, DirHandle& out) = 0;

  // Opens the sub-directory `name` of the open directory `dir`, one medium name, as the walk
  // does for every directory it lists. The same results as OpenDir; a sub-directory that has
  // turned into a link since it was listed is kPathNotFound, never followed.
  virtual DosError OpenSubdir(const DirHandle& dir, const std::string& name, DirHandle& out) = 0;

  // Lists the open directory into `table.Items` (emptied first; its storage may be reused
  // from the last call), in the medium's own order, every entry but "." and "..": its medium
  // name, and its DOS form (attributes, packed local time, size, and the 8.3 name, which must
  // be unique in the directory), and builds the table's index of 8.3 names (table.Slots), which
  // path resolution looks names up in. AssignShortNames does both for a medium without names
  // of its own. table.Readable false (and no items) when the directory may not be read. Fills
  // nothing else. Returns 0, or kDriveNotReady when the medium has gone.
  virtual DosError ListDir(const DirHandle& dir, DirTable& table) = 0;

  // Listing in parts (ParallelListing below), or null for a medium that lists each directory
  // whole: one whose directories are read at once from a few blocks (an image).
  virtual ParallelListing* AsParallel() { return nullptr; }

  // Where the medium keeps the records of the open directory `dir`, so that a walk can list
  // each directory once: two directories have one place exactly when they list the same
  // records (on a disk image, its first cluster or extent). False for a medium on which a walk
  // cannot meet a directory twice (a host drive: links are never followed).
  virtual bool DirPlace(const DirHandle& /*dir*/, uint64_t& /*place*/) { return false; }

  // True for a medium that stores its entries' 8.3 names (a FAT image, or an ISO 9660 image,
  // which names its entries in listing them): ListNames gives the items their names and builds
  // the index, and no caller names them again.
  virtual bool NamesItsEntries() const { return false; }

  // The long names of the entries ListDir gives for `dir`, in its order, for a medium whose own
  // names are short (a FAT image's VFAT names), "" for an entry without one; left empty by a
  // medium that keeps none beside its names. Only the catalogue database asks for them.
  virtual void LongNames(const DirHandle& /*dir*/, std::vector<std::string>& names) {
    names.clear();
  }

  // The DOS form of the open directory itself (for "." and ".." of a search).
  virtual DosError DirSelf(const DirHandle& dir, FileEntry& self) = 0;

  // The state of entry `name` of `dir` now, without following a link. 0 with Exists false for
  // a name that is not there.
  virtual DosError StatEntry(const DirHandle& dir, const std::string& name, EntryState& state) = 0;

  // Opens the regular file `name` of `dir` and hands its host descriptor to `fd`, none on
  // failure (an image drive opens none: its files are only listed). With
  // `create` a missing file is made (and an existing one opened as it is); `createdNew` tells
  // which. Never opens a link, pipe, socket or device: kAccessDenied. A read-only file is
  // kAccessDenied for writing. kFileNotFound for a missing file without `create`.
  virtual DosError OpenFile(const DirHandle& dir, const std::string& name, FileAccess access,
                            bool create, UniqueFd& fd, bool& createdNew) = 0;

  // Renames `from` in `fromDir` to `to` in `toDir`, replacing an existing `to`.
  virtual DosError Rename(const DirHandle& fromDir, const std::string& from, const DirHandle& toDir,
                          const std::string& to) = 0;

  // Deletes the file `name` of `dir`.
  virtual DosError Delete(const DirHandle& dir, const std::string& name) = 0;

  // Free bytes (available to the user) and total bytes of the medium.
  virtual DosError DiskSpace(int64_t& freeBytes, int64_t& totalBytes) = 0;

  // The medium's own volume label as host text (UTF-8), "" for none; the DOS form is made by
  // the caller. A configured label= takes precedence and is never asked for here.
  virtual std::string Label() = 0;

  // The packed DOS date-time that a search shows for the volume label.
  virtual uint32_t LabelTime() = 0;

  // What the medium is and holds, as its last Check found it: that Check's reason for a drive
  // without a disk included, which no service asks for (they answer kDriveNotReady alone).
  virtual MediumState State() = 0;

  // The user was asked to put the disk to process in the drive and said it is there. A medium
  // that holds a series of disks has the next one in it from now on; others stay as they are.
  virtual void ChangeDisk() {}
};

// ParallelListing::ListNames where `medium` offers it; else the whole directory through ListDir,
// admitted at once with nothing stable until it is all there, so that a reader in parts reads
// every medium alike.
DosError ListNamesInParts(Medium& medium, const DirHandle& dir, DirTable& table,
                          const std::function<bool(size_t count, size_t stable)>& admit,
                          bool& admitted);

}  // namespace dos
