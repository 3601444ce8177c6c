// SPDX-License-Identifier: GPL-3.0-or-later
// What the walk does with each directory, shared by the walk on one thread and the walk whose
// workers read ahead, so both hand on exactly the same listings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/file_entry.h"
#include "base/short_names.h"
#include "catalogue/dir_listing.h"
#include "catalogue/settings.h"
#include "dos/dos_drives.h"

namespace dos {
class Medium;
}
struct FileTable;

// Where a walk starts: the start path, resolved once on its drive.
struct WalkStart {
  std::string StartPath;
  bool Found = false;  // an existing directory
  int Drive = 0;
  // The medium mounted on that drive.
  dos::Medium* Mounted = nullptr;
  std::string Medium;    // the start directory's medium path below the drive's root
  std::string DosBelow;  // and its DOS path below the root, as the 8.3 names give it
};

// Resolves `startPath`; Found false when it names no existing directory.
WalkStart ResolveWalkStart(dos::Dos& dos, const std::string& startPath);

// The rows of a listed directory's section from its table: volume labels skipped; a
// sub-directory (not "." or "..") handed to `subdir` in layouts A, C, D and E, stored as a
// row in layout B; files stored through Settings.IncludeList; the rows then sorted by
// Settings.SortOption. `scratch` is emptied for the next directory; the table's items are
// moved from, and its index and items are freed when no spare could keep them.
std::vector<dos::FileEntry> SectionRows(const Settings& set, dos::DirTable& table,
                                        FileTable& scratch,
                                        const std::function<void(dos::DirItem&)>& subdir);

// Packs `listing` (its PackedRows, for its Path) through `sink` (ListingSink::PacksRows): the
// items of the table that SectionRows makes rows of, in the table's order, each with the long
// name its medium keeps for it (`longNames`, Medium::LongNames of the directory) where it has
// one, else its medium name. Called before SectionRows takes the rows.
void PackSectionRows(const Settings& set, const dos::DirTable& table,
                     const std::vector<std::string>& longNames, const dos::ListingSink& sink,
                     dos::DirListing& listing);

// Lets go of the table's 8.3 name index when it is too large for any spare: a walk looks
// nothing up in it once the names are made, and a huge directory should not hold it beside its
// rows.
void LetGoOfHugeIndex(dos::DirTable& table);

// SectionRows in pieces, for a directory too large for one thread: RowsInRange counts the
// rows items [first, last) give, MoveRowsInRange moves them to rows[at...] (each range on its
// own thread, the ranges one after another covering every item), and FinishSectionRows then
// hands the sub-directories to `subdir` and sorts the rows, so that the rows and the
// sub-directories are those SectionRows gives.
size_t RowsInRange(const Settings& set, const dos::DirTable& table, size_t first, size_t last);
void MoveRowsInRange(const Settings& set, dos::DirTable& table, size_t first, size_t last,
                     std::vector<dos::FileEntry>& rows, size_t at);
void FinishSectionRows(const Settings& set, dos::DirTable& table, std::vector<dos::FileEntry>& rows,
                       const std::function<void(dos::DirItem&)>& subdir);

// Leaves the DOS current directory at `lastEntered` (a DOS path below the start path, "" for
// none), as if the walk had changed into every directory it entered.
void LeaveCurrentDir(dos::Dos& dos, const WalkStart& start, const std::string& lastEntered);
