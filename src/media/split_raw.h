// SPDX-License-Identifier: GPL-3.0-or-later
// Raw disk images split into numbered segments ("disk.001", "disk.002", ...), as imaging tools
// write them to fit their media: read as one disk when the first segment's file system says it
// is larger than the segment.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/sector_source.h"

namespace dos {

// The size in bytes the disk open as `fd` says it has, from the first of these it holds: a FAT
// boot sector, an NTFS or exFAT boot sector, an ext superblock, an ISO 9660 primary volume
// descriptor, else the end of the last partition of an MBR partition table; 0 when it holds none.
uint64_t RecordedDiskBytes(int fd);

// The segment after `path` in its series ("disk.001" -> "disk.002", "x.099" -> "x.100"); ""
// when `path` does not end in "." and digits.
std::string NextSegmentPath(const std::string& path);

// The disk split into segments, `fd` (`size` bytes) the first of them, held open by the caller
// while the source lives, and `hostPath` its name, ending in ".001": taken when the disk's own
// record says more than `size` bytes and the second segment is there. Every later segment that
// is there is opened once, here. Null when it is no split image; then `why` is set when it is
// one without all its segments ("split raw image: segment .003 missing").
std::unique_ptr<SectorSource> OpenSplitRawSource(int fd, int64_t size, const std::string& hostPath,
                                                 std::string& why);

}  // namespace dos
