// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line of a run from the command line (and of `torviks add`): on a terminal's
// standard error, one line kept up to date from the catalogue writer (or the recorder), at
// most ten times a second, never per entry.
#pragma once

#include <cstdint>
#include <string>

#include "shell/process_disk.h"

// What the line shows.
struct ProgressCounts {
  int DisksDone = 0, Disks = 0;
  int64_t Dirs = 0, Entries = 0;  // of the whole run so far
  std::string Path;               // the directory the writer took last, or the disk's name
  int64_t ElapsedMs = 0;
};

// The line, without its line end, cut to `width` characters (the path loses its start):
// "disk 3/20  dirs 120  entries 4512  0:07  A:\GAMES\DOOM".
std::string ProgressLine(const ProgressCounts& counts, size_t width);

// Draws the line on descriptor `fd` (standard error) when it is enabled: a carriage return,
// the line, and an erase to its end. Draws come at most every 100 ms, but for the last.
class RunProgress : public WalkWatcher {
 public:
  RunProgress(int fd, bool enabled, int disks);
  // A disk begins (`name`); `done` disks are behind.
  void StartDisk(int done, const std::string& name);
  void DirTaken(const dos::DirListing& listing) override;
  // A directory of `entries` entries is done (the run's DirTaken, or one a recording took).
  void DirDone(const std::string& path, size_t entries);
  // Ends the line drawn, if any, so that a message follows on a line of its own; the next
  // draw begins the line afresh.
  void Break();
  // The last state drawn at once, and the line ended so what follows starts on a line of its own.
  void Finish(int done);

 private:
  void Draw(bool now);
  int fd_;
  bool enabled_;
  ProgressCounts counts_;
  int64_t startMs_ = 0;
  int64_t lastDrawMs_ = -1;
  bool drawn_ = false;
};

// Milliseconds of a monotonic clock, cheap enough to read once a directory.
int64_t ProgressClockMs();
