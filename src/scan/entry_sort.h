// SPDX-License-Identifier: GPL-3.0-or-later
// The order of the entries inside one directory's section.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/file_entry.h"

struct FileTable;

// The rebuilt name of the extension-first order: the text after the first "." followed by the
// text before it (README.TXT gives TXTREADME), or three blanks and the first 8 characters for
// a name without "."; at most 12 characters.
std::string RebuiltName(std::string_view name);

// True when `x` sorts strictly before `y` under sort option `option`:
// B name (files before directories), C extension then name (files before directories),
// D date-time ascending, E descending, F size ascending, G descending. Date-times compare as
// unsigned numbers, so the years from 2044 on come after the earlier ones. False for any
// other letter.
bool EntryLess(const dos::FileEntry& x, const dos::FileEntry& y, char option);

// Sorts rows lo..hi (inclusive, 0-based) of the table in place: a quicksort with the middle
// row's key as pivot and Hoare's partition, so rows with equal keys leave in the same order
// every time for the same input. Each row's key is made once and the keys are sorted, the rows
// moved once at the end. A part the quicksort reaches deeper than SortDepthLimit(hi - lo + 1)
// partitions is finished by a stable merge sort instead (rows of equal keys keep the order the
// partitions left them in), so no input takes more than O(n log n); below that depth the order
// is the quicksort's own. A break or termination signal stops the sort within a bounded amount
// of work (the rows are then left as they were).
void SortEntries(FileTable& table, std::ptrdiff_t lo, std::ptrdiff_t hi, char option);

// The deepest partition the quicksort of `count` rows makes before it hands a part to the
// merge sort: 4 * floor(log2(count)), about twice what random rows reach.
int SortDepthLimit(size_t count);
