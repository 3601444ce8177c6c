// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a file system with The Sleuth Kit, at an image's start or in its first partition
// that holds one, for the readers that take only some kinds.
#pragma once

#include <tsk/libtsk.h>

namespace dos {

// A file system The Sleuth Kit found and the image record it reads through, closed together
// when the volume that holds them ends.
struct TskVolume {
  TSK_IMG_INFO* Img = nullptr;
  TSK_FS_INFO* Fs = nullptr;
  TskVolume() = default;
  TskVolume(const TskVolume&) = delete;
  TskVolume& operator=(const TskVolume&) = delete;
  ~TskVolume();
};

// Whether a reader takes file systems of `type`.
using FsKindTaken = bool (*)(TSK_FS_TYPE_ENUM type);

// The file system at `offset` of `img` among the kinds `detect` names, when `taken` takes it;
// null otherwise. The library's error is cleared either way.
TSK_FS_INFO* OpenFsAt(TSK_IMG_INFO* img, TSK_OFF_T offset, TSK_FS_TYPE_ENUM detect,
                      FsKindTaken taken);

// The first allocated partition of a partition table of the kinds `tables` names that holds such
// a file system; null when there is no table or no partition holds one.
TSK_FS_INFO* OpenFsInFirstPartition(TSK_IMG_INFO* img, TSK_VS_TYPE_ENUM tables,
                                    TSK_FS_TYPE_ENUM detect, FsKindTaken taken);

}  // namespace dos
