// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/tsk_volumes.h"

namespace dos {

// Opens a file system at a given offset, or tries each allocated partition until one yields a kind
// the caller accepts. Rejected file systems are closed at once, and a volume closes its file
// system before the image beneath it.
TskVolume::~TskVolume() {
  if (Fs) tsk_fs_close(Fs);
  if (Img) tsk_img_close(Img);
}

TSK_FS_INFO* OpenFsAt(TSK_IMG_INFO* img, TSK_OFF_T offset, TSK_FS_TYPE_ENUM detect,
                      FsKindTaken taken) {
  TSK_FS_INFO* fs = tsk_fs_open_img(img, offset, detect);
  if (fs && !taken(fs->ftype)) {
    tsk_fs_close(fs);
    fs = nullptr;
  }
  tsk_error_reset();
  return fs;
}

TSK_FS_INFO* OpenFsInFirstPartition(TSK_IMG_INFO* img, TSK_VS_TYPE_ENUM tables,
                                    TSK_FS_TYPE_ENUM detect, FsKindTaken taken) {
  TSK_VS_INFO* vs = tsk_vs_open(img, 0, tables);
  tsk_error_reset();
  if (!vs) return nullptr;
  TSK_FS_INFO* fs = nullptr;
  for (TSK_PNUM_T i = 0; i < vs->part_count && !fs; ++i) {
    const TSK_VS_PART_INFO* part = tsk_vs_part_get(vs, i);
    if (!part || !(part->flags & TSK_VS_PART_FLAG_ALLOC)) continue;
    // Partition starts count blocks, so block 2048 of 512 bytes becomes byte offset 1048576.
    fs = OpenFsAt(img, static_cast<TSK_OFF_T>(part->start * vs->block_size), detect, taken);
  }
  tsk_vs_close(vs);
  return fs;
}

}  // namespace dos
