// SPDX-License-Identifier: GPL-3.0-or-later
// The bare walk the catalogue is measured against: what a plain program that lists a tree
// must do at the least, so the ratio of the two is the catalogue's own cost.
#pragma once

#include <cstddef>
#include <string>

// Walks the host tree `root` depth first, each directory opened relative to its parent
// (openat), read with getdents64 and every entry examined with one fstatat, and writes one
// heading line per directory and one formatted line per entry (name, size, local date and
// time, CR LF) to the file `outPath`. Returns the number of entries, or 0 when `root` or the
// file cannot be opened.
size_t BaselineWalk(const std::string& root, const std::string& outPath);
