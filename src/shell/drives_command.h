// SPDX-License-Identifier: GPL-3.0-or-later
// `torviks drives`: every drive and port as this copy sees them, and for a drive without a disk
// the reason, which the menu's path check keeps to itself ("X: is an invalid path!").
#pragma once

#include <iosfwd>
#include <string>

#include "dos/dos_drives.h"

// Writes the drive check of `dos` (its drives and ports as set up at start, DOSMAP.INI read)
// to `out`: a line naming the DOSMAP.INI read, then one line for each drive that exists, A:
// to Z:, and one for each port, LPT1 to COM2, each holding the name, the mapping and where it
// came from, what it is, and for a drive with a disk its label and free space, for one
// without the reason. Host text is shown without control characters. Every drive is checked
// as a service would check it: a series has its first image in. Returns the exit status, 0.
int ListDrives(dos::Dos& dos, std::ostream& out);

// The usage of `torviks drives`, ending with a line end.
std::string DrivesUsage();
