// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/disk_image.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "base/dos_errors.h"
#include "base/short_names.h"
#include "base/whole_io.h"
#include "media/compressed_image.h"
#include "media/helper_source.h"
#include "media/medium.h"
#include "media/split_raw.h"
#include "media/tsk_fs_refusal.h"

namespace dos {

namespace {

// Directory tables kept per image, counted in entries, as the host drives' name tables are.
constexpr size_t kCachedEntryLimit = 65536;

bool OpenVolume(DiskImage& image) {
  SectorSource& source = *image.Source;
  if ((image.Fat = OpenFatVolume(source, false))) {
    image.Kind = FatKind(*image.Fat);
  } else if ((image.Iso = OpenIsoVolume(source))) {
    image.Kind = ImageKind::Iso9660;
  } else if ((image.Fat = OpenFatVolume(source, true))) {
    image.Kind = FatKind(*image.Fat);
  } else if ((image.Tsk = OpenTskFsVolume(source, false)) ||
             (image.Tsk = OpenTskFsVolume(source, true))) {
    image.Kind = TskFsKind(*image.Tsk);
  }
  return image.Fat || image.Iso || image.Tsk;
}

// The bytes of an image's start shown when it holds no file system the program reads: enough
// to tell the usual container formats by their signatures ("IMD ", "TD", "CQ", "conectix").
constexpr size_t kShownBytes = 4;

// Why the image open as `fd` holds no file system the program reads: what it starts with, so
// that the user can tell what it is.
std::string NoFileSystemReason(int fd) {
  unsigned char head[kShownBytes];
  errno = 0;
  size_t n = ReadWholeAt(fd, 0, head, sizeof head);
  if (n < sizeof head && errno != 0) return "cannot be read: " + HostErrorWords(errno);
  std::string reason = "not a FAT or ISO 9660 image: ";
  if (n == 0) return reason + "the file is empty";
  std::string hex, text;
  for (size_t i = 0; i < n; ++i) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%s%02X", i ? " " : "", head[i]);
    hex += digits;
    text += head[i] >= 0x20 && head[i] < 0x7F ? static_cast<char>(head[i]) : '.';
  }
  return reason + "starts with the bytes " + hex + " ('" + text + "')";
}

// The file system of the disk the sector helper finds in a file none of the program's own
// readers knows (a floppy container, a CD image), open as `fd`. `why` tells of a container that
// gave no disk or no file system, or that the helper is missing.
bool OpenHelperAndVolume(DiskImage& image, int fd, const std::string& hostPath, std::string* why) {
  std::string helper = SectorHelperPath();
  if (helper.empty()) {
    *why = NoFileSystemReason(fd) + "; the sector helper " + kSectorHelperName +
           ", which reads floppy containers and CD images, is missing";
    return false;
  }
  image.Source = OpenHelperSource(helper, fd, hostPath, why);
  if (!image.Source) return false;
  if (OpenVolume(image)) return true;
  *why = std::string(image.Source->Container()) + " image holding no file system the program reads";
  image.Source.reset();
  return false;
}

// The file systems of the disk in the container the file open as `fd` is, else of the split
// raw image it starts, else of the file itself: a fixed-size VHD is its disk followed by its
// footer, and shows as the container it is. `why` tells of a container or a series found that
// gave no file system.
bool OpenSourceAndVolume(DiskImage& image, int fd, int64_t size, const std::string& hostPath,
                         std::string* why) {
  image.Source = OpenContainerSource(fd, hostPath, why);
  if (!image.Source && why->empty()) {
    image.Source = OpenSplitRawSource(fd, size, hostPath, *why);
    // Its first segment alone is not the disk.
    if (!image.Source && !why->empty()) return false;
  }
  if (image.Source) {
    if (OpenVolume(image)) return true;
    std::string refusal = TskFsRefusal(*image.Source);
    *why = std::string(image.Source->Container()) + " image holding " +
           (refusal.empty() ? "no file system the program reads" : refusal);
    image.Source.reset();
  }
  image.Source = RawFileSource(fd, size);
  if (OpenVolume(image)) return true;
  if (why->empty()) *why = TskFsRefusal(*image.Source);
  if (!why->empty()) return false;
  return OpenHelperAndVolume(image, fd, hostPath, why);
}

// The path through which a container's library may open the decompressed disk again: its own
// descriptor's, which nothing outside this process can put another file in.
std::string DescriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// As OpenSourceAndVolume, for the file the drive holds or the disk it holds compressed.
bool OpenDisk(DiskImage& image, int64_t size, const std::string& hostPath, std::string* why) {
  image.Compression = CompressionOf(image.Fd.get());
  if (!image.Compression) return OpenSourceAndVolume(image, image.Fd.get(), size, hostPath, why);
  image.Decompressed = DecompressImage(image.Fd.get(), image.Compression, *why);
  struct stat st;
  if (!image.Decompressed.IsOpen()) return false;
  if (fstat(image.Decompressed.get(), &st) != 0) {
    *why = std::string(image.Compression) + "-compressed image: " + HostErrorWords(errno);
    return false;
  }
  int fd = image.Decompressed.get();
  if (OpenSourceAndVolume(image, fd, st.st_size, DescriptorPath(fd), why)) return true;
  if (why->empty())
    *why = std::string(image.Compression) + "-compressed image, " + NoFileSystemReason(fd);
  return false;
}

void SetWhy(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

// Forgets every listing kept. Those of each part are freed after its lock is let go, so that
// no thread waits for their memory to be returned.
void DropListings(DiskImage& image) {
  for (ImageDirShard& shard : image.DirShards) {
    std::unordered_map<uint64_t, std::shared_ptr<const ImageDir>> dropped;
    std::lock_guard<std::mutex> hold(shard.Lock);
    dropped.swap(shard.Dirs);
    image.CachedEntries -= shard.Entries;
    shard.Entries = 0;
  }
}

const ImageItem* FindSubdir(const ImageDir& dir, const std::string& component) {
  std::string key = CanonicalDosName(component);
  for (const ImageItem& item : dir.Items) {
    if ((item.Entry.Attr & kAttrDirectory) && !key.empty() && item.Entry.Name == key) return &item;
  }
  return nullptr;
}

}  // namespace

DiskImage::~DiskImage() {
  for (ImageDirShard& shard : DirShards) shard.Dirs.clear();
  Fat.reset();
  Iso.reset();
  Tsk.reset();
  Source.reset();  // the descriptors they read through close after them
}

const char* ImageKindName(ImageKind kind) {
  switch (kind) {
    case ImageKind::Fat12:
      return "FAT12";
    case ImageKind::Fat16:
      return "FAT16";
    case ImageKind::Fat32:
      return "FAT32";
    case ImageKind::Iso9660:
      return "ISO 9660";
    case ImageKind::Exfat:
      return "exFAT";
    case ImageKind::Ntfs:
      return "NTFS";
    case ImageKind::HfsPlus:
      return "HFS+";
    case ImageKind::Ext2:
      return "ext2";
    case ImageKind::Ext3:
      return "ext3";
    case ImageKind::Ext4:
      break;
  }
  return "ext4";
}

std::string ImageWhat(const DiskImage& image) {
  std::string kind = ImageKindName(image.Kind);
  std::string container = image.Source ? image.Source->Container() : "";
  if (image.Compression) {
    std::string compressed = std::string(image.Compression) + "-compressed ";
    return compressed + (container.empty() ? "" : container + " ") + "image holding " + kind;
  }
  return container.empty() ? kind + " image" : container + " image holding " + kind;
}

ImageItem ImageRoot(const DiskImage& image) {
  if (image.Tsk) return TskFsRoot(*image.Tsk);
  return image.Fat ? FatRoot(*image.Fat) : IsoRoot(*image.Iso);
}

std::shared_ptr<const ImageDir> ImageDirOf(DiskImage& image, const ImageItem& dir) {
  ImageDirShard& shard = image.DirShards[dir.Start % DiskImage::kDirShards];
  {
    std::lock_guard<std::mutex> hold(shard.Lock);
    auto found = shard.Dirs.find(dir.Start);
    if (found != shard.Dirs.end()) return found->second;
  }
  auto listed = std::make_shared<ImageDir>();
  if (image.Fat) {
    ListFatDir(*image.Fat, dir, *listed);
  } else if (image.Tsk) {
    std::lock_guard<std::mutex> turn(image.TskLock);
    ListTskFsDir(*image.Tsk, dir, *listed);
  } else {
    ListIsoDir(*image.Iso, dir, *listed);
  }
  size_t entries = listed->Items.size();
  if (image.CachedEntries.load() + entries > kCachedEntryLimit) DropListings(image);
  std::lock_guard<std::mutex> hold(shard.Lock);
  auto kept = shard.Dirs.emplace(dir.Start, listed);
  if (!kept.second) return kept.first->second;  // another thread listed it meanwhile
  shard.Entries += entries;
  image.CachedEntries += entries;
  return listed;
}

std::unique_ptr<DiskImage> OpenDiskImage(UniqueFd fd, std::string* why,
                                         const std::string& hostPath) {
  auto image = std::make_unique<DiskImage>();
  image->Fd = std::move(fd);
  struct stat st;
  if (!image->Fd.IsOpen() || fstat(image->Fd.get(), &st) != 0) {
    SetWhy(why, "cannot be read: " + HostErrorWords(image->Fd.IsOpen() ? errno : EBADF));
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    SetWhy(why, "not a regular file");
    return nullptr;
  }
  std::string containerWhy;
  if (!OpenDisk(*image, st.st_size, hostPath, &containerWhy)) {
    if (why) *why = containerWhy.empty() ? NoFileSystemReason(image->Fd.get()) : containerWhy;
    return nullptr;
  }
  return image;
}

std::unique_ptr<DiskImage> OpenDiskImageFile(const std::string& hostPath, std::string* why) {
  UniqueFd fd(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.IsOpen()) {
    SetWhy(why, errno == ENOENT ? "image file missing" : HostErrorWords(errno));
    return nullptr;
  }
  return OpenDiskImage(std::move(fd), why, hostPath);
}

DosError ListImageDir(DiskImage& image, const std::string& dosPath,
                      std::shared_ptr<const ImageDir>& out) {
  ImageItem at = ImageRoot(image);
  std::shared_ptr<const ImageDir> dir = ImageDirOf(image, at);
  size_t start = 0;
  while (start < dosPath.size()) {
    size_t end = dosPath.find('\\', start);
    if (end == std::string::npos) end = dosPath.size();
    const ImageItem* sub = FindSubdir(*dir, dosPath.substr(start, end - start));
    if (!sub) return kPathNotFound;
    at = *sub;
    dir = ImageDirOf(image, at);
    start = end + 1;
  }
  out = dir;
  return kOk;
}

std::string ImageVolumeLabel(DiskImage& image) {
  if (image.Tsk) return DosLabel(TskFsLabel(*image.Tsk));
  if (image.Iso) return DosLabel(IsoVolumeId(*image.Iso));
  std::shared_ptr<const ImageDir> root;
  if (ListImageDir(image, "", root) == kOk && !root->Label.empty()) return root->Label;
  return FatBootLabel(*image.Fat);
}

uint32_t ImageLabelTime(DiskImage& image) {
  if (image.Tsk) return 0;
  if (image.Iso) return ImageRoot(image).Entry.Time;
  return ImageDirOf(image, ImageRoot(image))->LabelTime;
}

void ImageDiskSpace(DiskImage& image, int64_t& freeBytes, int64_t& totalBytes) {
  if (image.Fat) {
    FatDiskSpace(*image.Fat, freeBytes, totalBytes);
    return;
  }
  if (image.Tsk) {
    TskFsDiskSpace(*image.Tsk, freeBytes, totalBytes);
    return;
  }
  freeBytes = 0;
  totalBytes = IsoTotalBytes(*image.Iso);
}

}  // namespace dos
