// SPDX-License-Identifier: GPL-3.0-or-later
// CD images read through libcdio's image drivers: a cue sheet or a cdrdao TOC file with the BIN
// file it names, and Nero's NRG images. The disk is the first data track's 2048-byte user
// data, sector 0 at the track's start.
#pragma once

#include <string>

#include "sectors/sector_disk.h"

namespace sectors {

// Looks into the file open as `fd` for a CD image, found by its content: a cue sheet or a TOC
// file (text with a TRACK line and a FILE or DATAFILE line), an NRG image (Nero's footer at its
// end), or a bare BIN (raw 2352-byte sectors, which without its sheet has no known tracks and
// gives no disk). A sheet's BIN file is opened by the name the sheet gives, in the folder of
// `hostPath` (the path the drive was given, which must name the very file `fd` holds); a name
// that leaves that folder is refused. A MODE1/2048 (TOC: MODE1) track is read from its file as
// it is (libcdio 2.1 counts such a track as raw 2352-byte sectors); an NRG image whose track
// starts the file is an ISO 9660 image to the program itself and never comes here.
FoundDisk OpenCdImage(int fd, const std::string& hostPath);

}  // namespace sectors
