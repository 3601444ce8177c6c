// SPDX-License-Identifier: GPL-3.0-or-later
// "torviks run": one catalogue a disk, without the menu, through the program's own Process
// disk path, so its bytes are those of the same run made from the menu.
#pragma once

#include <string>

#include "dos/platform.h"
#include "shell/run_options.h"

// The exit statuses of a run from the command line.
constexpr int kRunDone = 0;          // every disk catalogued
constexpr int kRunDiskUnread = 1;    // some disk could not be read; the others are done
constexpr int kRunBadUsage = 2;      // with the usage on standard error
constexpr int kRunOutputRefused = 3; // the output cannot be opened; nothing written
constexpr int kRunBreak = 130;       // Ctrl-C; a termination signal is 128 + its number

// Where a run meets its host.
struct RunIo {
  int Out = 1;                  // standard output: the screen destination's lines
  int Err = 2;                  // standard error: the progress line and the messages
  bool ProgressShown = false;   // Err is a terminal and the progress line is wanted
  std::string BaseDir;          // the current folder: relative sources, ports and files
  bool ReturnMemoryAfterWalk = false;
};

// Runs `opts` on `plat` (its drives and ports as DOSMAP.INI made them; its console is never
// shown and no key is read). The output is opened once, before any disk is read; each disk's
// catalogue follows the one before as the same runs from the menu would write them one after
// another (a PDF port then holds them all in one document). At the end, one line on Err a disk
// that could not be read, with its reason. Returns the exit status.
int RunCommand(dos::Platform& plat, const RunOptions& opts, const RunIo& io);
