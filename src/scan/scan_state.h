// The program-wide state of the directory scan.
#pragma once

#include "scan/dir_queue.h"
#include "scan/file_table.h"

struct ScanState {
  FileTable Table;     // the entries of the directory being listed
  DirQueue Queue;      // directories found and not yet listed
  int StartDepth = 0;  // CountBackslashes(StartPath), set by the run before the walk
};
