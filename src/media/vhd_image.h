// SPDX-License-Identifier: GPL-3.0-or-later
// Virtual PC and Hyper-V disks (VHD), fixed or dynamic, read by the program itself through the
// descriptor the drive holds: a fixed disk is its bytes before the footer, a dynamic one its
// blocks by the block allocation table, each read with one call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/sector_source.h"

namespace dos {

// The disk of the VHD file open as `fd` (`size` bytes), whose footer (at its end, or the
// copy at its start) has a good checksum; the caller keeps the descriptor open while the
// source lives. Null when it cannot be read, with `why` set: "VHD container that cannot be
// read" for one damaged or cut short, "VHD differencing disk, whose parent is another file,
// which is not opened".
std::unique_ptr<SectorSource> OpenVhdSource(int fd, int64_t size, std::string& why);

}  // namespace dos
