// SPDX-License-Identifier: GPL-3.0-or-later
// UDF file systems (DVD images, UDF-only CDs), read and listed through libudf.
#pragma once

#include "sectors/sector_disk.h"

namespace sectors {

// Looks into the file open as `fd` for a UDF file system, found by its volume recognition
// sequence (an NSR02 or NSR03 descriptor among the 2048-byte sectors from 16 on).
FoundDisk OpenUdfVolume(int fd);

}  // namespace sectors
