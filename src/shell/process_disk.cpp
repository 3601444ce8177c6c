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
#include "widgets/message_box.h"
#include "widgets/screen_primitives.h"

namespace {

// The catalogue writer with a watcher told of each directory before the writer takes it.
class WatchedSink : public dos::ListingSink {
 public:
  // Both objects are held by reference and must outlive the sink.
  WatchedSink(dos::ListingSink& writer, WalkWatcher& watcher)
      : writer_(writer), watcher_(watcher) {}
  void TakeListing(dos::DirListing&& listing) override {
    // The watcher has to come first: the next line hands the listing over for moving, after which
    // its contents may be gone.
    watcher_.DirTaken(listing);
    writer_.TakeListing(std::move(listing));
  }
  // The walk questions this object and not the writer, so each query and row call below is passed
  // on unchanged; a base-class default could give a different answer from the writer's.
  bool PreparesRows() const override { return writer_.PreparesRows(); }
  void PrepareRows(dos::DirListing& listing, size_t first, size_t last) const override {
    writer_.PrepareRows(listing, first, last);
  }
  bool PacksRows() const override { return writer_.PacksRows(); }
  void BeginPackedRows(std::string& packed, const std::string& path, size_t rows) const override {
    writer_.BeginPackedRows(packed, path, rows);
  }
  void PackRow(std::string& packed, const dos::FileEntry& row,
               std::string_view mediumName) const override {
    writer_.PackRow(packed, row, mediumName);
  }
  void EndPackedRows(std::string& packed, const std::string& path) const override {
    writer_.EndPackedRows(packed, path);
  }

 private:
  dos::ListingSink& writer_;
  WalkWatcher& watcher_;
};

}  // namespace

void ProcessDisk(Program& prog) {
  PreparePage(prog);
  // Checked before anything is opened, so a start path that has gone away since it was chosen
  // is a message, not a run-time error with a file already begun.
  if (!ReachStartPath(prog.Plat, prog.Set.StartPath)) return;
  // Nothing has been started before this point, so a refusal can return without closing or
  // finishing anything.
  if (!OpenOutChannel(prog.Rep)) return;
  StartDiskReport(prog);
  // Lives on the stack until FinishRunRecording below, so the pointer kept in extras stays valid
  // throughout RunReport.
  RunRecording rec;
  BeginRunRecording(prog, rec);
  // HasComments stays false, which makes a tag layout take the WriteDiskTag branch of RunReport.
  ReportExtras extras;
  extras.Recording = &rec;
  RunReport(prog, prog.Set.StartPath, &extras);
  CloseOutChannel(prog.Rep);
  // Comes after the channel is closed, so a recording that failed costs the user a message but not
  // the printed catalogue. An empty text means there is nothing to report.
  std::string notRecorded = FinishRunRecording(prog, rec);
  if (!notRecorded.empty()) MessageBox(prog.Plat.con, notRecorded);
}

void PreparePage(Program& prog) {
  // Both calls work on the same profile: the first selects it for the destination, the second sets
  // the page geometry on it.
  SelectPrinterProfile(prog.Rep.Profile, prog.Set.Destination);
  SetPageGeometry(prog.Rep.Profile, prog.Set.ListingType, prog.Set.Destination);
  // The settings loader admits only letters in range, so a run always has a real page.
  assert(prog.Rep.Profile.PageLines > 0 && prog.Rep.Profile.IndexColumns > 0);
}

void StartDiskReport(Program& prog) {
  dos::Console& con = prog.Plat.con;
  prog.Rep.StartDepth = CountBackslashes(prog.Set.StartPath);
  ClearFromRow(con, 13);
  ReadReportHeaderData(prog.Rep, prog.Set.StartPath);
  dos::SetForeground(con, 7);
  dos::ClearWindow(con);
  SelectLineSpacing(prog.Rep);
}

void RunReport(Program& prog, const std::string& startPath, const ReportExtras* extras) {
  // A tag needs no walk, so the watcher and the recording in extras receive no listings in this
  // branch.
  if (IsTagLayout(prog.Set.ListingType)) {
    if (extras && extras->HasComments) {
      WriteDiskTagLines(prog.Rep, extras->FirstComment, extras->SecondComment);
    } else {
      WriteDiskTag(prog.Rep);
    }
  } else {
    WriteReportHeader(prog.Rep);
    CatalogueSink catalogue(prog.Rep);
    // Gives the sink below a recording to refer to when the caller passed none; it is declared
    // first so that it is destroyed after that sink.
    RunRecording none;
    // Listings pass from the walk through the watcher's sink, if there is one, then this recording
    // sink, then the catalogue.
    RecordingSink writer(catalogue, extras && extras->Recording ? *extras->Recording : none);
    AheadWalkOptions ahead;
    ahead.Workers = prog.WalkWorkers;
    ahead.ReturnMemoryAfter = prog.ReturnMemoryAfterWalk;
    ahead.Spares = &prog.Spares;
    WalkWatcher* watcher = extras ? extras->Watcher : nullptr;
    // Without a watcher the walk feeds the recording sink directly, sparing the extra layer.
    if (watcher) {
      WatchedSink watched(writer, *watcher);
      TraverseTreeAhead(prog.Plat.dos, prog.Set, prog.Scan, startPath, watched, ahead);
    } else {
      TraverseTreeAhead(prog.Plat.dos, prog.Set, prog.Scan, startPath, writer, ahead);
    }
  }
  // Ends tags and catalogues alike, and must run while the caller still has the channel open.
  FinishReport(prog.Rep);
}
