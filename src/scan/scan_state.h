// SPDX-License-Identifier: GPL-3.0-or-later
// The program-wide state of the directory scan.
#pragma once

#include "scan/dir_queue.h"
#include "scan/file_table.h"

struct ScanState {
  FileTable Table;  // the entries of the directory being listed, until they are handed on
  DirQueue Queue;   // directories found and not yet listed
};
