// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/run_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <new>
#include <vector>

#include "base/ascii.h"
#include "base/program_stop.h"
#include "base/unique_fd.h"
#include "base/whole_io.h"
#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "report/output_channel.h"
#include "report/report_header.h"
#include "shell/disk_recording.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "shell/run_comments.h"
#include "shell/run_progress.h"
#include "shell/run_sources.h"

namespace {

constexpr int kBreakStopCode = 255;  // the program's own status after Ctrl-Break

struct UnreadDisk {
  std::string Name, Reason;
};

void SayLine(int fd, const std::string& text) {
  std::string line = "torviks: " + dos::PrintableText(text) + "\n";
  (void)dos::WriteWhole(fd, line.data(), line.size());
}

std::string LastName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why `disk` in `drive` cannot be reached, in plain words.
std::string UnreadReason(dos::Dos& dos, int drive, dos::DosError code) {
  if (code == dos::kPathNotFound) return "the start path is not on this disk";
  if (code != dos::kInvalidDrive && code != dos::kDriveNotReady) {
    return "DOS error " + std::to_string(code);
  }
  // The drive check's own words: they tell a missing image from one of an unknown kind.
  std::string why = dos::DriveState(dos, drive).NotReady;
  return why.empty() ? "no disk in the drive" : why;
}

// The start path made current, as the menu's check does before a run.
dos::DosError ReachPath(dos::Dos& dos, const std::string& path) {
  dos::ForgetNames(dos);
  dos::DosError code = dos::ChangeDir(dos, path.substr(0, 2) + "\\");
  return code != dos::kOk ? code : dos::ChangeDir(dos, path);
}

// Everything a run reads before its output is opened.
struct RunPlan {
  std::vector<RunDisk> Disks;
  std::vector<CommentRow> Rows;
  int Drive = 0;
};

bool MakePlan(dos::Dos& dos, const RunOptions& opts, const RunIo& io, RunPlan& plan,
              std::string& why) {
  if (!opts.CommentsFile.empty()) {
    const std::string& file = opts.CommentsFile;
    if (!ReadCommentsFile(file[0] == '/' ? file : io.BaseDir + "/" + file, plan.Rows, why)) {
      why = opts.CommentsFile + ": " + why;
      return false;
    }
  }
  if (!opts.PortValue.empty() &&
      !dos::MapPortTarget(dos, "LPT1", opts.PortValue, io.BaseDir, why)) {
    why = "--port: " + why;
    return false;
  }
  plan.Drive = dos::UpperAscii(opts.Set.StartPath[0]) - 'A';
  plan.Disks = RunDisks(dos, plan.Drive, opts.Sources, io.BaseDir);
  return true;
}

// The tag's comments for `disk`: its row of the CSV file, else those given for every disk.
void ChooseComments(const RunOptions& opts, const RunPlan& plan, const RunDisk& disk,
                    const std::string& label, ReportExtras& extras) {
  const CommentRow* row = FindCommentRow(plan.Rows, LastName(disk.Name), label);
  std::string first = opts.Comments.empty() ? "" : opts.Comments[0];
  std::string second = opts.Comments.size() < 2 ? "" : opts.Comments[1];
  extras.HasComments = true;
  extras.FirstComment = CommentFieldText(row ? row->First : first);
  extras.SecondComment = CommentFieldText(row ? row->Second : second);
}

bool OpenOutput(Program& prog, const RunOptions& opts, const RunIo& io) {
  if (!opts.ToStandardOutput) return StartOutChannel(prog.Rep);
  StartOutStream(prog.Rep, dos::UniqueFd(fcntl(io.Out, F_DUPFD_CLOEXEC, 0)));
  return true;
}

// The disks one after another; those that could not be read in `unread`.
void CatalogueDisks(Program& prog, const RunOptions& opts, const RunPlan& plan, const RunIo& io,
                    std::vector<UnreadDisk>& unread) {
  RunProgress progress(io.Err, io.ProgressShown, static_cast<int>(plan.Disks.size()));
  ReportExtras extras;
  extras.Watcher = &progress;
  int written = 0;
  for (size_t i = 0; i < plan.Disks.size(); ++i) {
    const RunDisk& disk = plan.Disks[i];
    progress.StartDisk(static_cast<int>(i), disk.Name);
    std::string why;
    if (!InsertRunDisk(prog.Plat.dos, plan.Drive, disk, io.BaseDir, why)) {
      unread.push_back({disk.Name, why});
      continue;
    }
    dos::DosError code = ReachPath(prog.Plat.dos, prog.Set.StartPath);
    if (code != dos::kOk) {
      unread.push_back({disk.Name, UnreadReason(prog.Plat.dos, plan.Drive, code)});
      continue;
    }
    if (written++ > 0) RestartOutChannel(prog.Rep);
    StartDiskReport(prog);
    ChooseComments(opts, plan, disk, prog.Rep.Values.VolumeLabel, extras);
    RunRecording rec;
    BeginRunRecording(prog, rec);
    extras.Recording = &rec;
    RunReport(prog, prog.Set.StartPath, &extras);
    std::string notRecorded = FinishRunRecording(prog, rec);
    if (notRecorded.empty()) continue;
    progress.Break();
    SayLine(io.Err, disk.Name + ": " + notRecorded);
  }
  CloseOutChannel(prog.Rep);
  progress.Finish(static_cast<int>(plan.Disks.size()));
}

// The run itself; a stop leaves it as a dos::ProgramStop, through `prog`, whose channel then
// flushes and closes itself and ends a printer command it started.
int RunWithOptions(dos::Platform& plat, const RunOptions& opts, const RunIo& io) {
  Program prog(plat);
  prog.Set = opts.Set;
  prog.ReturnMemoryAfterWalk = io.ReturnMemoryAfterWalk;
  if (opts.ToStandardOutput) {
    prog.Set.Destination = kDestinationTextFile;
    prog.Set.ToTextFile = true;
  }
  RunPlan plan;
  std::string why;
  if (!MakePlan(plat.dos, opts, io, plan, why)) {
    SayLine(io.Err, "run: " + why);
    return kRunBadUsage;
  }
  PreparePage(prog);
  if (!OpenOutput(prog, opts, io)) {
    SayLine(io.Err, "run: the output cannot be opened: " + prog.Set.PortName);
    return kRunOutputRefused;
  }
  std::vector<UnreadDisk> unread;
  CatalogueDisks(prog, opts, plan, io, unread);
  for (const UnreadDisk& disk : unread) SayLine(io.Err, disk.Name + ": " + disk.Reason);
  return unread.empty() ? kRunDone : kRunDiskUnread;
}

}  // namespace

int RunCommand(dos::Platform& plat, const RunOptions& opts, const RunIo& io) {
  try {
    try {
      return RunWithOptions(plat, opts, io);
    } catch (const std::bad_alloc&) {
      dos::RunError(dos::kHeapOverflow, "heap");
    }
  } catch (const dos::ProgramStop& stop) {
    // What follows stands on a line of its own, not after the progress line.
    if (io.ProgressShown) (void)dos::WriteWhole(io.Err, "\n", 1);
    if (stop.ExitCode == kBreakStopCode) return kRunBreak;
    // A termination signal ends the run without a word; a run-time error says what failed.
    if (!stop.Message.empty()) SayLine(io.Err, stop.Message);
    return stop.ExitCode;
  }
}
