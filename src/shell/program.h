// SPDX-License-Identifier: GPL-3.0-or-later
// The program-wide state: everything that lives from start-up to shutdown.
#pragma once

#include <string>

#include "base/host_threads.h"
#include "catalogue/settings.h"
#include "dos/platform.h"
#include "report/report.h"
#include "scan/read_ahead.h"
#include "scan/scan_state.h"
#include "scan/walk_spares.h"

struct Program {
  // Binds the report to this record's platform and settings; the record is never copied, so
  // those pointers stay valid for its whole life.
  explicit Program(dos::Platform& plat) : Plat(plat) {
    Rep.Plat = &Plat;
    Rep.Set = &Set;
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  dos::Platform& Plat;   // the DOS services and the console the program runs on
  Settings Set;          // the run options, as the menu shows them
  std::string StartDir;  // the current directory at start-up, "C:" for a drive's root
  Report Rep;            // the output side of a run: profile, channel, line count, values
  ScanState Scan;        // the directory walk's table, queue and start depth
  // Threads reading ahead of the walk's writer: one a usable CPU, none with a single CPU.
  int WalkWorkers = ReadAheadWorkers(dos::UsableCpuCount());
  // After a walk with workers, the allocator's free memory goes back to the system (main.cpp
  // decides it, with the allocator's set-up for the workers).
  bool ReturnMemoryAfterWalk = false;
  // What the walks keep to make again, handed from one to the next.
  WalkSpares Spares;
};
