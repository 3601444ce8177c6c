// SPDX-License-Identifier: GPL-3.0-or-later
// FAT12, FAT16 and FAT32 file systems inside an image file, found and read with The Sleuth
// Kit: the directories, read from their own records through the FAT, with their stored short
// names, attributes and times, the label and the space.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/image_dir.h"

namespace dos {

class SectorSource;
struct FatVolume;
struct FatVolumeCloser {
  void operator()(FatVolume* volume) const;
};
using FatVolumePtr = std::unique_ptr<FatVolume, FatVolumeCloser>;

// The FAT file system at the start of the disk `source` reads (the caller keeps the source
// while the volume lives), or with `searchPartitions` the first FAT
// partition of its MBR partition table. Null when there is none or its boot sector cannot be
// made sense of.
FatVolumePtr OpenFatVolume(SectorSource& source, bool searchPartitions);

ImageKind FatKind(const FatVolume& volume);

// The root directory, as the item a listing starts from.
ImageItem FatRoot(const FatVolume& volume);

// Lists the directory `dir` (FatRoot or an item of a listing with the directory bit): its
// entries up to the first free one, with their stored 8.3 names, upper-cased, attributes and
// date-times, whatever their first cluster, each with the VFAT long name its long-name entries
// give (when they are whole and their checksum matches); deleted and long-name entries are
// left out as entries. A
// directory's cluster chain is followed until it ends, leaves the data area or runs into
// itself. Readable false when its records cannot be read: its first cluster lies outside the
// data area, a sector cannot be read, or a sub-directory's records do not begin with its "."
// entry (a file flagged as a directory).
void ListFatDir(FatVolume& volume, const ImageItem& dir, ImageDir& out);

// The label of the boot sector (trailing blanks dropped), "" when it has none or "NO NAME".
std::string FatBootLabel(const FatVolume& volume);

// Free bytes (free clusters times the cluster size) and total bytes (all clusters of the data
// area). Free is 0, not known, when the FAT cannot be read to its end (an image cut short).
void FatDiskSpace(FatVolume& volume, int64_t& freeBytes, int64_t& totalBytes);

}  // namespace dos
