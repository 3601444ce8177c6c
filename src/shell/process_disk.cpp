// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/process_disk.h"

#include <cassert>

#include "report/catalogue_writer.h"
#include "report/output_channel.h"
#include "report/printer_profile.h"
#include "report/report_header.h"
#include "scan/read_ahead_walk.h"
#include "shell/disk_recording.h"
#include "shell/option_prompts.h"
#include "shell/program.h"
#include "widgets/screen_primitives.h"

void ProcessDisk(Program& prog) {
  Settings& set = prog.Set;
  dos::Console& con = prog.Plat.con;
  SelectPrinterProfile(prog.Rep.Profile, set.Destination);
  SetPageGeometry(prog.Rep.Profile, set.ListingType, set.Destination);
  // The settings loader admits only letters in range, so a run always has a real page.
  assert(prog.Rep.Profile.PageLines > 0 && prog.Rep.Profile.IndexColumns > 0);
  // Checked before anything is opened, so a start path that has gone away since it was chosen
  // is a message, not a run-time error with a file already begun.
  if (!ReachStartPath(prog.Plat, set.StartPath)) return;
  if (!OpenOutChannel(prog.Rep)) return;
  prog.Rep.StartDepth = CountBackslashes(set.StartPath);
  ClearFromRow(con, 13);
  ReadReportHeaderData(prog.Rep, set.StartPath);
  dos::SetForeground(con, 7);
  dos::ClearWindow(con);
  SelectLineSpacing(prog.Rep);
  RunRecording rec;
  BeginRunRecording(prog, rec);
  RunReport(prog, set.StartPath, &rec);
  CloseOutChannel(prog.Rep);
  EndRunRecording(prog, rec);
}

void RunReport(Program& prog, const std::string& startPath, RunRecording* rec) {
  if (IsTagLayout(prog.Set.ListingType)) {
    WriteDiskTag(prog.Rep);
  } else {
    WriteReportHeader(prog.Rep);
    CatalogueSink catalogue(prog.Rep);
    RunRecording none;
    RecordingSink sink(catalogue, rec ? *rec : none);
    AheadWalkOptions ahead;
    ahead.Workers = prog.WalkWorkers;
    ahead.ReturnMemoryAfter = prog.ReturnMemoryAfterWalk;
    ahead.Spares = &prog.Spares;
    TraverseTreeAhead(prog.Plat.dos, prog.Set, prog.Scan, startPath, sink, ahead);
  }
  FinishReport(prog.Rep);
}
