// SPDX-License-Identifier: GPL-3.0-or-later
// The directories of a file system the sector helper lists itself (UDF), in DOS form: shown as
// a host drive is shown, 8.3 names made as for host names and the file system's own names kept
// beside them as long names, modification times in local time.
#pragma once

#include "media/image_dir.h"

namespace dos {

class HelperVolume;

// The root directory, as the item a listing starts from.
ImageItem ListedRoot();

// Lists the directory `dir` (ListedRoot or an item of a listing with the directory bit);
// Readable false when the helper cannot read it or is gone.
void ListListedDir(HelperVolume& volume, const ImageItem& dir, ImageDir& out);

}  // namespace dos
