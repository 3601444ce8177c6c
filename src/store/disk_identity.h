// SPDX-License-Identifier: GPL-3.0-or-later
// What a disk in a drive is, for the catalogue: its identity, label, source and space.
#pragma once

#include <cstdint>
#include <string>

#include "base/dos_errors.h"
#include "store/disk_record.h"

namespace dos {
struct Dos;
}

namespace store {

// The identity of the disk behind `source`, read from what the disk itself holds:
// "fat:XXXX-XXXX" from a FAT boot sector's volume serial number, "iso:VOLUME@CREATED" from an
// ISO 9660 primary volume, "host:UUID:FOLDER" for a folder on a file system with a UUID in
// /dev/disk/by-uuid, else "image:FILE" or "host:FOLDER". `serial` is its readable part.
void DiskIdentityOf(const std::string& source, std::string& identity, std::string& serial);

// Fills the disk part of `disk` for drive `drive` (0 = A:): identity, label, source, an
// image's size and time, space, and the run time from the DOS clock. 0, or the drive's
// error (kInvalidDrive, kDriveNotReady).
dos::DosError DescribeDisk(dos::Dos& dos, int drive, DiskRecord& disk);

// The DOS clock's date and time as "YYYY-MM-DD HH:MM:SS".
std::string RunTimeNow(const dos::Dos& dos);

}  // namespace store
