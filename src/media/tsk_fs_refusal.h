// SPDX-License-Identifier: GPL-3.0-or-later
// Why a disk whose start says it holds exFAT, NTFS, ext or HFS+ gave no file system: in the
// words of what is damaged, as the file system's own structures or The Sleuth Kit tell it.
#pragma once

#include <string>

namespace dos {

class SectorSource;

// "exFAT: allocation bitmap damaged", "ext4: not an EXTxFS file system (blocks per group)";
// "" when the disk's start has no signature of those file systems. exFAT's allocation bitmap
// is checked here, as The Sleuth Kit's reason for refusing one names something else; for the
// rest its own reason is given.
std::string TskFsRefusal(SectorSource& source);

}  // namespace dos
