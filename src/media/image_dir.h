// SPDX-License-Identifier: GPL-3.0-or-later
// The records a disk image's file system is read into: one directory of the image in DOS form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_entry.h"

namespace dos {

// The file systems an image drive can hold, found from the image's content.
enum class ImageKind { Fat12, Fat16, Fat32, Iso9660, Exfat, Ntfs, HfsPlus, Ext2, Ext3, Ext4 };

// One entry of an image directory.
struct ImageItem {
  std::string Stored;    // its name as the image holds it: FAT the 8.3 name, ISO without ";N"
  std::string LongName;  // a FAT entry's VFAT long name (UTF-8), an ISO one's Rock Ridge or
                         // Joliet name; "" for none
  FileEntry Entry;       // 8.3 name, attribute bits, stored date-time, size (0 for a directory)
  uint64_t Start = 0;    // names the item in its image: a FAT entry address, an ISO extent
  // Where a directory's records begin: FAT its first cluster (the root's own, also for a stored
  // 0, which names the root), ISO its extent. Two directories list the same records exactly
  // when their places are equal; on a sound image no two share one.
  uint64_t Place = 0;
  uint32_t Length = 0;  // bytes of an ISO directory's records; unused for FAT
};

// The entries of one image directory, in the order the image stores them, without "." and
// ".." and without a volume-label entry; no two hold the same name.
struct ImageDir {
  bool Readable = true;  // false: the directory's records could not be read
  FileEntry Self;        // the directory's own attributes and time, for "." and ".."
  std::vector<ImageItem> Items;
  std::string Label;       // FAT root only: the volume-label entry's name, "" when there is none
  uint32_t LabelTime = 0;  // the volume-label entry's stored date-time
};

}  // namespace dos
