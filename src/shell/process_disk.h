// SPDX-License-Identifier: GPL-3.0-or-later
// One run of "Process disk": the whole catalogue for the current options.
#pragma once

#include <string>

struct Program;
struct RunRecording;

// Profile and page geometry, the output channel (a refusal ends the run after its message
// box), the header data, the line spacing, the report, and the channel closed again.
void ProcessDisk(Program& prog);

// Writes the report for `startPath`: a disk tag for layouts F and G; otherwise the header, the
// directory walk and the summary. The walk's listings are recorded in `rec` when one is given.
void RunReport(Program& prog, const std::string& startPath, RunRecording* rec = nullptr);
