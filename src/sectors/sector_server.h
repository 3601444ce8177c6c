// SPDX-License-Identifier: GPL-3.0-or-later
// The sector helper's side of the socket: what it found in the file, then the sectors the
// program asks for, until the program closes its end.
#pragma once

#include <string>

#include "base/sector_wire.h"
#include "sectors/sector_disk.h"

namespace sectors {

// The disk in the file open as `fd`: a floppy container, else a CD image (see cd_image.h for
// `hostPath`).
FoundDisk FindDisk(int fd, const std::string& hostPath);

// The answer to `read` from `disk`: the sectors asked for that lie on the disk, each marked when
// it cannot be read. False for a read the helper refuses (past the disk's end, more than
// kWireReadBytes, or none).
bool AnswerRead(SectorDisk& disk, const dos::WireRead& read, dos::WireSectors& out);

// Tells the program on `socket` what `found` is, then answers its reads until it closes the
// socket or sends anything but a good read. The exit status the helper ends with: 0 when the
// program closed the socket, 1 otherwise.
int ServeDisk(int socket, FoundDisk& found);

}  // namespace sectors
