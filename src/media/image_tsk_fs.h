// SPDX-License-Identifier: GPL-3.0-or-later
// File systems DOS never read, inside an image, read with The Sleuth Kit: exFAT, NTFS, HFS+ and
// ext2/3/4, shown as DOS shows a host drive: 8.3 names made as for host names, the long names
// kept beside them, times in local time, the attribute bits the file system has, and the label
// and space as the file system records them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/image_dir.h"

namespace dos {

class SectorSource;
struct TskFsVolume;
struct TskFsVolumeCloser {
  void operator()(TskFsVolume* volume) const;
};
using TskFsVolumePtr = std::unique_ptr<TskFsVolume, TskFsVolumeCloser>;

// The exFAT, NTFS, HFS+ or ext file system at the start of the disk `source` reads (the caller
// keeps the source while the volume lives), or with `searchPartitions` in the first partition
// of its partition table (MBR or GPT) that holds one. Null when there is none.
TskFsVolumePtr OpenTskFsVolume(SectorSource& source, bool searchPartitions);

ImageKind TskFsKind(const TskFsVolume& volume);

// The root directory, as the item a listing starts from.
ImageItem TskFsRoot(const TskFsVolume& volume);

// Lists the directory `dir` (TskFsRoot or an item of a listing with the directory bit): its
// files and sub-directories in the file system's order, each with its own name as Stored and
// LongName and an 8.3 name made as for a host name. Links, devices, deleted names, the file
// system's own records (NTFS "$MFT", HFS+ "$CatalogFile" and its private folders, exFAT's
// label and bitmap entries) and the entries The Sleuth Kit makes up ("$OrphanFiles") are left
// out. NTFS and exFAT give their own R, H, S and A bits; HFS+ and ext the bits a host entry of
// the same mode gets. Readable false when it cannot be read. Listings of one volume must take
// turns: they load their entries into one record the volume keeps.
void ListTskFsDir(TskFsVolume& volume, const ImageItem& dir, ImageDir& out);

// The volume label as host text: NTFS the $Volume name, exFAT its label entry, ext the
// superblock's name; "" for none (and for HFS+, whose name is not read).
std::string TskFsLabel(TskFsVolume& volume);

// Free bytes (unallocated blocks, as the file system's bitmap has them) and total bytes (all
// its blocks; exFAT, as FAT, those of its cluster heap).
void TskFsDiskSpace(TskFsVolume& volume, int64_t& freeBytes, int64_t& totalBytes);

}  // namespace dos
