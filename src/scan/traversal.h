// The directory walk: every directory below the start path once, depth-first pre-order, the
// sub-directories of a directory in the order the directory search returned them.
#pragma once

#include <string>

#include "platform/file_entry.h"

struct Report;
struct ScanState;

// Lists StartPath and, for the layouts that descend, every directory below it.
void TraverseTree(Report& report, ScanState& scan, const std::string& startPath);

// Number of "\" characters in `text`.
int CountBackslashes(const std::string& text);

// Cuts `path` just before its last "\" (C:\W\B\B1 becomes C:\W\B); a path without one stays.
void AscendPath(std::string& path);

// Writes the section of directory `dir` (the heading, then its entries, filtered and sorted)
// and removes its node from the queue. A directory that cannot be entered or searched gets a
// note in place of its entries and the walk goes on; a failed channel write ends the program.
void ListDirectory(Report& report, ScanState& scan, const std::string& dir);

// One sub-directory entry found in `dir`: "." and ".." are skipped; layouts A, C, D, E queue
// it, layout B stores it as an entry of the section.
void DiscoverSubdir(Report& report, ScanState& scan, const std::string& dir,
                    const dos::FileEntry& entry);
