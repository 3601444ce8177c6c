// SPDX-License-Identifier: GPL-3.0-or-later
// Disk image files as read-only disks: the file system found from the image's content (FAT12,
// FAT16, FAT32, ISO 9660), its directories by DOS path, its label and its space.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/dos_errors.h"
#include "base/unique_fd.h"
#include "media/image_dir.h"
#include "media/image_fat.h"
#include "media/image_iso.h"
#include "media/image_tsk_fs.h"
#include "media/sector_source.h"

namespace dos {

// Listings of an image kept by the ImageItem::Start of their directories: one part of them,
// under a lock of its own, held only to look up or keep a listing, never while one is read.
// The bound is on the entries of all parts together, so that a directory larger than a part's
// share stays kept while its sub-directories are opened.
struct ImageDirShard {
  std::mutex Lock;
  std::unordered_map<uint64_t, std::shared_ptr<const ImageDir>> Dirs;
  size_t Entries = 0;
};

// An open image and the directories read from it so far. It owns its descriptor. Its volume
// never changes once open, so several threads may list its directories at once.
struct DiskImage {
  static constexpr size_t kDirShards = 16;
  ImageKind Kind = ImageKind::Fat12;
  UniqueFd Fd;
  UniqueFd Decompressed;  // the disk a compressed image file holds, in memory; none otherwise
  const char* Compression = nullptr;     // "gzip" ... for a compressed image file
  std::unique_ptr<SectorSource> Source;  // the disk's bytes: the file's, or its container's
  FatVolumePtr Fat;                      // set for the FAT kinds
  IsoVolumePtr Iso;                      // set for ISO 9660
  TskFsVolumePtr Tsk;                    // set for exFAT, NTFS, HFS+ and ext
  // The Sleuth Kit's file system layer is not known to list one volume on several threads at
  // once, so its listings take turns.
  std::mutex TskLock;
  ImageDirShard DirShards[kDirShards];
  std::atomic<size_t> CachedEntries{0};  // of all the parts

  DiskImage() = default;
  DiskImage(const DiskImage&) = delete;
  DiskImage& operator=(const DiskImage&) = delete;
  ~DiskImage();
};

// Takes over `fd`, open for reading on a regular file, and finds the file system in it: FAT at
// its start, else ISO 9660, else FAT in the first FAT partition of an MBR partition table,
// else exFAT, NTFS, HFS+ or ext at its start or in a partition. A file that is none of them
// but a container (VHD, VMDK, E01: see sector_source.h, which reopens it by `hostPath` when
// one is given) is searched the same way for the disk it holds. A compressed file (see
// compressed_image.h) is decompressed first, and the disk it holds searched as a file is;
// the first segment of a split raw image (see split_raw.h, by `hostPath`) is read with its
// other segments.
// Null (with `fd` closed) when the image holds none of them or cannot be read: a drive with no
// disk in it. Then `why`, when given, says which in plain words: "not a regular file", "cannot
// be read: ...", or "not a FAT or ISO 9660 image: " and what the file starts with ("starts with
// the bytes 49 4D 44 20 ('IMD ')", "the file is empty"), or for a disk whose start names exFAT,
// NTFS, ext or HFS+ that cannot be opened what is damaged ("exFAT: allocation bitmap damaged").
std::unique_ptr<DiskImage> OpenDiskImage(UniqueFd fd, std::string* why = nullptr,
                                         const std::string& hostPath = "");

// Opens the image file at `hostPath` read-only; null as OpenDiskImage, or when it is missing
// ("image file missing"), may not be read ("permission denied") or is no regular file.
std::unique_ptr<DiskImage> OpenDiskImageFile(const std::string& hostPath,
                                             std::string* why = nullptr);

// The file system's name: "FAT12", "FAT16", "FAT32", "ISO 9660", "exFAT", "NTFS", "HFS+",
// "ext2", "ext3", "ext4".
const char* ImageKindName(ImageKind kind);

// What the drive check says the image is: "NTFS image", or with a container "VHD image
// holding NTFS", compressed "gzip-compressed image holding FAT12" ("gzip-compressed VHD image
// holding ext4").
std::string ImageWhat(const DiskImage& image);

// The root directory, as the item a listing starts from.
ImageItem ImageRoot(const DiskImage& image);

// The listing of directory `dir` (ImageRoot, or an item of a listing with the directory bit),
// read from the image once and kept. Two threads asking for one directory at once may both
// read it; either listing is kept.
std::shared_ptr<const ImageDir> ImageDirOf(DiskImage& image, const ImageItem& dir);

// The directory at `dosPath`: 8.3 names below the root joined by "\" ("" for the root), in
// any case. Returns 0 with `out` set (Readable false when its records cannot be read), or
// kPathNotFound when a component is missing, no directory or inside an unreadable directory.
DosError ListImageDir(DiskImage& image, const std::string& dosPath,
                      std::shared_ptr<const ImageDir>& out);

// The volume label, upper case, at most 11 characters; "" when the disk has none. FAT: the
// root's volume-label entry, else the boot sector's label unless it is "NO NAME". ISO 9660:
// the volume identifier.
std::string ImageVolumeLabel(DiskImage& image);

// The date-time a search shows for the label: FAT the volume-label entry's, ISO 9660 the root
// directory's; 0 when there is nothing to take it from.
uint32_t ImageLabelTime(DiskImage& image);

// Free and total bytes: FAT free clusters and all clusters times the cluster size; ISO 9660
// no free bytes and the volume's size.
void ImageDiskSpace(DiskImage& image, int64_t& freeBytes, int64_t& totalBytes);

}  // namespace dos
