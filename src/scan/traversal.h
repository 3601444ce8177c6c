// SPDX-License-Identifier: GPL-3.0-or-later
// The directory walk: every directory below the start path once, depth-first pre-order, the
// sub-directories of a directory in the order the directory search returned them. Each
// directory is handed to a sink as one listing: its path, then its entries filtered and
// sorted, or word that it could not be read.
//
// The walk resolves the start path once, then holds directories open (within the bound of
// held_dirs.h) and opens each child relative to its parent: nothing is resolved again, and a
// directory that has turned into a link since its parent was read is "cannot be read", never
// followed.
#pragma once

#include <string>

#include "catalogue/dir_listing.h"
#include "catalogue/settings.h"
#include "dos/dos_drives.h"

struct ScanState;

// Lists `startPath` and, for the layouts that descend (Settings.ListingType A, C, D, E), every
// directory below it; layout B lists the sub-directories of the start path as its entries.
// Entries pass Settings.IncludeList and are sorted by Settings.SortOption. Afterwards the DOS
// current directory is the last directory that was entered, as if each had been made current
// in turn. A pending Ctrl-Break stops the walk before the next directory.
void TraverseTree(dos::Dos& dos, const Settings& set, ScanState& scan, const std::string& startPath,
                  dos::ListingSink& sink);

// Cuts `path` just before its last "\" (C:\W\B\B1 becomes C:\W\B); a path without one stays.
void AscendPath(std::string& path);
