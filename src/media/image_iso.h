// SPDX-License-Identifier: GPL-3.0-or-later
// ISO 9660 CD images, read block by block from the image: the primary volume's directories,
// its volume identifier and size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/image_dir.h"

namespace dos {

class SectorSource;
struct IsoVolume;
struct IsoVolumeCloser {
  void operator()(IsoVolume* volume) const;
};
using IsoVolumePtr = std::unique_ptr<IsoVolume, IsoVolumeCloser>;

// The ISO 9660 primary volume of the disk `source` reads (the caller keeps the source while
// the volume lives). Null when it has none.
IsoVolumePtr OpenIsoVolume(SectorSource& source);

// The root directory, as the item a listing starts from.
ImageItem IsoRoot(const IsoVolume& volume);

// Lists the directory `dir` (IsoRoot or an item of a listing with the directory bit): names
// as stored without their ";N" version and a trailing ".", given an 8.3 name as host names
// are when they do not fit one; the recording time in local time; files read-only, hidden
// when the record says so; each with its Rock Ridge name (NM) as its long name where the record
// has one, else, on a volume whose root holds no Rock Ridge names, the name of its twin in the
// Joliet tree, where that can be told. Readable false when the records lie outside the image
// or cannot be read.
void ListIsoDir(IsoVolume& volume, const ImageItem& dir, ImageDir& out);

// The volume identifier, trailing blanks dropped.
std::string IsoVolumeId(const IsoVolume& volume);

// The volume's size in bytes (a CD has no free space).
int64_t IsoTotalBytes(const IsoVolume& volume);

}  // namespace dos
