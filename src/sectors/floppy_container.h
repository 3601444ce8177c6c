// SPDX-License-Identifier: GPL-3.0-or-later
// Floppy disk containers read through libdsk: ImageDisk, Teledisk, CopyQM, CPCEMU and extended
// DSK, APRIDISK and the others it reads by their own signatures, with the geometry the
// container records and the sectors in logical order (cylinder by cylinder, head 0 first).
#pragma once

#include "sectors/sector_disk.h"

namespace sectors {

// Looks into the file open as `fd` for a floppy container. The file is copied into memory
// first (a floppy container is small; a file larger than 64 MiB is none), so that the library,
// which opens by name and may open for writing, only ever sees the copy. A container whose
// sector 0 cannot be read, or whose geometry is no floppy's, gives no disk, with its reason.
FoundDisk OpenFloppyContainer(int fd);

}  // namespace sectors
