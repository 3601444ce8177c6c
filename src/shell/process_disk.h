// SPDX-License-Identifier: GPL-3.0-or-later
// One run of "Process disk": the whole catalogue for the current options.
#pragma once

#include <string>

#include "catalogue/dir_listing.h"

struct Program;
struct RunRecording;

// Told of each directory of a catalogue as the writer takes it, on the writer's thread.
class WalkWatcher {
 public:
  virtual ~WalkWatcher() = default;
  virtual void DirTaken(const dos::DirListing& listing) = 0;
};

// What a run from the command line hands a report beside the options: the tag's comments
// given beforehand (else they are asked for) and a watcher of the walk.
struct ReportExtras {
  bool HasComments = false;
  std::string FirstComment, SecondComment;  // as the comment fields would hold them
  WalkWatcher* Watcher = nullptr;
  RunRecording* Recording = nullptr;  // where the walk's listings are recorded, if anywhere
};

// Profile and page geometry, the output channel (a refusal ends the run after its message
// box), the header data, the line spacing, the report, and the channel closed again.
void ProcessDisk(Program& prog);

// The printer profile and page geometry of the current destination and layout.
void PreparePage(Program& prog);

// On the open channel, for the current start path (already reached): its depth, the header
// data, the screen made ready and the line spacing sent, as before every report.
void StartDiskReport(Program& prog);

// Writes the report for `startPath`: a disk tag for layouts F and G; otherwise the header, the
// directory walk and the summary.
void RunReport(Program& prog, const std::string& startPath, const ReportExtras* extras = nullptr);
