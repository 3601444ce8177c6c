// SPDX-License-Identifier: GPL-3.0-or-later
// What a run from the command line catalogues: the disks its sources stand for, one after
// another in the drive its start path names.
#pragma once

#include <string>
#include <vector>

#include "dos/dos_drives.h"

// One disk of a run.
struct RunDisk {
  // The host folder or image file put in the drive for it; empty for the drive's next disk as
  // it is mapped (the next image of a series drive, or the drive itself).
  std::string Source;
  std::string Name;         // how the messages name it: the source, or the image in the drive
  bool NextOfSeries = false;  // the drive's series steps on to it, as the request for a disk does
};

// Puts host folder or image file `source` (relative to `baseDir`) in drive `drive` (0 = A:),
// in place of what the drive held: from then on the drive reaches that folder, or holds that
// image, as a DOSMAP.INI line mapping it would, without a label. False with `why` when the
// source is neither.
bool PutSourceInDrive(dos::Dos& dos, int drive, const std::string& source,
                      const std::string& baseDir, std::string& why);

// The disks of `sources` (host folders, image files, or patterns of image files that name no
// entry themselves) taken from `baseDir`, in their order, a pattern's images in bytewise order
// of their names. Without sources, the disks of drive `drive` as it is mapped: each image of a
// series in turn, else the drive once.
std::vector<RunDisk> RunDisks(const dos::Dos& dos, int drive,
                              const std::vector<std::string>& sources,
                              const std::string& baseDir);

// Readies drive `drive` for `disk`: puts its source in, or has the series step on to it. False
// with `why` when a source cannot be put in.
bool InsertRunDisk(dos::Dos& dos, int drive, const RunDisk& disk, const std::string& baseDir,
                   std::string& why);
