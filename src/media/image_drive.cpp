// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/image_drive.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "base/cp437.h"
#include "base/dos_errors.h"
#include "base/short_names.h"
#include "media/disk_image.h"

namespace dos {

// An open directory of an image: its item, its listing as read when it was opened, and the disk
// it was opened on (a handle of a disk since taken out of the drive names nothing). Unchanged
// once the handle holds it, but for where the search for the next sub-directory starts.
struct ImageOpenDir {
  ImageItem Item;
  std::shared_ptr<const ImageDir> Listing;
  uint64_t Disk = 0;
  // A walk opens the sub-directories in listing order: a search starts after the last found.
  mutable std::atomic<size_t> NextSearch{0};
};

namespace {

// What an image file was when it was opened: a file put in its place is another disk.
struct FileStamp {
  dev_t Dev = 0;
  ino_t Ino = 0;
  off_t Size = -1;
  struct timespec Modified = {};
  bool operator==(const FileStamp& o) const {
    return Dev == o.Dev && Ino == o.Ino && Size == o.Size && Modified.tv_sec == o.Modified.tv_sec &&
           Modified.tv_nsec == o.Modified.tv_nsec;
  }
};

FileStamp StampOf(const struct stat& st) {
  return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::string Utf8FromCp437(const std::string& text) {
  std::string out;
  for (char c : text) out += Cp437ToUtf8(static_cast<uint8_t>(c));
  return out;
}

const ImageItem* FindStored(const ImageDir& dir, const std::string& name) {
  for (const ImageItem& item : dir.Items) {
    if (item.Stored == name) return &item;
  }
  return nullptr;
}

// The sub-directory `name` of an open directory; its names are unique, so the first found is
// the one. The search goes out both ways from where the last one ended: the walk's threads
// open sub-directories near each other in listing order, though not one after the other.
const ImageItem* FindSubdir(const ImageOpenDir& dir, const std::string& name) {
  const std::vector<ImageItem>& items = dir.Listing->Items;
  size_t count = items.size();
  size_t from = std::min(dir.NextSearch.load(std::memory_order_relaxed), count);
  for (size_t d = 0; d < std::max(from, count - from); ++d) {
    for (size_t i : {from + d, from - 1 - d}) {
      if (i >= count || items[i].Stored != name) continue;  // from - 1 - d wraps past 0
      if (!(items[i].Entry.Attr & kAttrDirectory)) return nullptr;
      dir.NextSearch.store(i + 1, std::memory_order_relaxed);
      return &items[i];
    }
  }
  return nullptr;
}

class ImageDrive : public Medium {
 public:
  ImageDrive(std::string source, std::vector<std::string> images, bool series)
      : source_(std::move(source)), images_(std::move(images)), series_(series) {}

  const std::string& Source() const override { return source_; }
  bool Writable() const override { return false; }

  DosError Check() override {
    std::unique_lock<std::shared_mutex> hold(lock_);
    struct stat st;
    if (position_ >= images_.size()) {
      return NoDisk(images_.empty() ? "no file matches the pattern"
                                    : "no image left in the series");
    }
    if (stat(images_[position_].c_str(), &st) != 0) {
      return NoDisk(errno == ENOENT ? "image file missing" : HostErrorWords(errno));
    }
    if (!S_ISREG(st.st_mode)) return NoDisk("not a regular file");
    if (tried_ && StampOf(st) == stamp_) return HasDisk() ? kOk : kDriveNotReady;
    bool changedInPlace = tried_ && HasDisk() && st.st_dev == stamp_.Dev && st.st_ino == stamp_.Ino;
    Eject();
    tried_ = true;
    stamp_ = StampOf(st);
    image_ = OpenDiskImageFile(images_[position_], &notReady_);
    damaged_ = !image_ && changedInPlace;
    return HasDisk() ? kOk : kDriveNotReady;
  }

  MediumState State() override {
    std::unique_lock<std::shared_mutex> hold(lock_);
    MediumState state;
    state.What = image_ ? ImageWhat(*image_) : damaged_ ? "damaged disk image" : "disk image";
    state.Series = series_;
    if (series_) {
      state.SeriesImages = images_.size();
      bool inDrive = position_ < images_.size();
      state.SeriesAt = inDrive ? position_ + 1 : 0;
      if (inDrive) state.InDrive = images_[position_];
    }
    if (!HasDisk()) state.NotReady = notReady_;
    return state;
  }

  DosError OpenDir(const std::string& relPath, DirHandle& out) override {
    std::shared_lock<std::shared_mutex> hold(lock_);
    if (!image_) return kDriveNotReady;
    ImageItem at = ImageRoot(*image_);
    size_t start = 0;
    while (start < relPath.size()) {
      size_t end = relPath.find('/', start);
      if (end == std::string::npos) end = relPath.size();
      if (!Subdir(at, relPath.substr(start, end - start), at)) return kPathNotFound;
      start = end + 1;
    }
    out = HandleOf(at, ImageDirOf(*image_, at));
    return kOk;
  }

  // A walk lists each directory once, through its parent: its listing is read afresh, and
  // kept by its handle alone.
  DosError OpenSubdir(const DirHandle& dir, const std::string& name, DirHandle& out) override {
    std::shared_lock<std::shared_mutex> hold(lock_);
    const ImageOpenDir* at = OpenOf(dir);
    if (!at) return image_ ? kPathNotFound : kDriveNotReady;
    const ImageItem* sub = FindSubdir(*at, name);
    if (!sub) return kPathNotFound;
    out = HandleOf(*sub, ReadImageDir(*image_, *sub));
    return kOk;
  }

  DosError ListDir(const DirHandle& dir, DirTable& table) override {
    std::shared_lock<std::shared_mutex> hold(lock_);
    const ImageOpenDir* at = OpenOf(dir);
    if (!at) return kDriveNotReady;
    const std::shared_ptr<const ImageDir>& listing = at->Listing;
    table.Items.clear();
    table.Items.reserve(listing->Items.size());
    table.Readable = listing->Readable;
    for (const ImageItem& item : listing->Items)
      table.Items.push_back(DirItem{item.Stored, item.Entry});
    IndexShortNames(table);
    return kOk;
  }

  void LongNames(const DirHandle& dir, std::vector<std::string>& names) override {
    std::shared_lock<std::shared_mutex> hold(lock_);
    names.clear();
    const ImageOpenDir* at = OpenOf(dir);
    if (!at) return;
    for (const ImageItem& item : at->Listing->Items) names.push_back(item.LongName);
  }

  bool DirPlace(const DirHandle& dir, uint64_t& place) override {
    std::shared_lock<std::shared_mutex> hold(lock_);
    const ImageOpenDir* at = OpenOf(dir);
    if (!at) return false;
    place = at->Item.Place;
    return true;
  }

  bool NamesItsEntries() const override { return true; }

  DosError DirSelf(const DirHandle& dir, FileEntry& self) override {
    std::shared_lock<std::shared_mutex> hold(lock_);
    const ImageOpenDir* at = OpenOf(dir);
    if (!at) return kDriveNotReady;
    self = at->Item.Entry;
    return kOk;
  }

  DosError StatEntry(const DirHandle& dir, const std::string& name, EntryState& state) override {
    std::shared_lock<std::shared_mutex> hold(lock_);
    state = EntryState{};
    const ImageOpenDir* at = OpenOf(dir);
    if (!at) return kDriveNotReady;
    const ImageItem* item = FindStored(*at->Listing, name);
    if (!item) return kOk;
    state.Exists = true;
    state.Regular = !(item->Entry.Attr & kAttrDirectory);
    state.Entry = item->Entry;
    state.Entry.Name.clear();
    return kOk;
  }

  // The program writes no file to a disk image and reads none from it: its files are only
  // listed.
  DosError OpenFile(const DirHandle&, const std::string&, FileAccess access, bool create,
                    UniqueFd& fd, bool& createdNew) override {
    fd.reset();
    createdNew = false;
    return access == FileAccess::Read && !create ? kAccessDenied : kWriteProtected;
  }

  DosError Rename(const DirHandle&, const std::string&, const DirHandle&,
                  const std::string&) override {
    return kWriteProtected;
  }

  DosError Delete(const DirHandle&, const std::string&) override { return kWriteProtected; }

  DosError DiskSpace(int64_t& freeBytes, int64_t& totalBytes) override {
    std::unique_lock<std::shared_mutex> hold(lock_);
    freeBytes = totalBytes = 0;
    if (!HasDisk()) return kDriveNotReady;
    if (image_) ImageDiskSpace(*image_, freeBytes, totalBytes);
    return kOk;
  }

  std::string Label() override {
    std::unique_lock<std::shared_mutex> hold(lock_);
    return image_ ? Utf8FromCp437(ImageVolumeLabel(*image_)) : "";
  }

  uint32_t LabelTime() override {
    std::unique_lock<std::shared_mutex> hold(lock_);
    return image_ ? ImageLabelTime(*image_) : 0;
  }

  void ChangeDisk() override {
    std::unique_lock<std::shared_mutex> hold(lock_);
    if (!series_) return;
    if (asked_ && position_ < images_.size()) ++position_;
    asked_ = true;
    Eject();
  }

 private:
  void Eject() {
    image_.reset();
    damaged_ = false;
    ++disk_;
    tried_ = false;
  }

  bool HasDisk() const { return image_ || damaged_; }

  DosError NoDisk(std::string why) {
    Eject();
    notReady_ = std::move(why);
    return kDriveNotReady;
  }

  // A handle names a directory by a number of its own, never 0 (which means "not open"), and
  // holds the drive's record of it.
  DirHandle HandleOf(const ImageItem& dir, std::shared_ptr<const ImageDir> listing) {
    auto open = std::make_shared<ImageOpenDir>();
    open->Item = dir;
    open->Listing = std::move(listing);
    open->Disk = disk_;
    return DirHandle(ImageDirState{dir.Start + 1, std::move(open)});
  }

  // The record of an open directory of the disk in the drive; null for any other handle.
  const ImageOpenDir* OpenOf(const DirHandle& dir) const {
    const ImageDirState* state = dir.Image();
    if (!image_ || !state || !state->Dir || state->Dir->Disk != disk_) return nullptr;
    return state->Dir.get();
  }

  bool Subdir(const ImageItem& dir, const std::string& name, ImageItem& out) {
    std::shared_ptr<const ImageDir> listing = ImageDirOf(*image_, dir);
    const ImageItem* sub = FindStored(*listing, name);
    if (!sub || !(sub->Entry.Attr & kAttrDirectory)) return false;
    out = *sub;
    return true;
  }

  // The workers reading ahead list the image at once, sharing it: what puts an image in the
  // drive or takes it out waits until none is reading.
  std::shared_mutex lock_;
  std::string source_;
  std::vector<std::string> images_;
  bool series_ = false;
  size_t position_ = 0;
  bool asked_ = false;  // the user has been asked for a disk before
  bool tried_ = false;  // the image at `position_` was opened (or found to hold no disk)
  FileStamp stamp_;
  std::unique_ptr<DiskImage> image_;
  // The image in the drive was changed in place (truncated, say) and holds no file system now:
  // a damaged disk, still in the drive until the file is replaced, whose directories cannot be
  // read and whose space is unknown, so that a run under way when it happened can end.
  bool damaged_ = false;
  std::string notReady_;  // why the last Check found no disk, for State
  uint64_t disk_ = 0;     // counts the disks taken out, so that their handles name nothing
};

}  // namespace

std::shared_ptr<Medium> MakeImageDrive(const std::string& source,
                                       const std::vector<std::string>& images, bool series) {
  return std::make_shared<ImageDrive>(source, images, series);
}

}  // namespace dos
