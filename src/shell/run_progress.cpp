// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/run_progress.h"

#include <sys/ioctl.h>
#include <time.h>

#include "base/whole_io.h"

namespace {

// Keeps one line of a run's progress up to date on a terminal. StartDisk and DirDone change the
// figures in counts_, and Draw turns them into text through ProgressLine and writes it; DirTaken
// feeds DirDone. Draws within kDrawIntervalMs of the last one are skipped unless forced, while the
// counting goes on. drawn_ remembers an open line, which Break ends before other output, and
// Finish comes last.
constexpr int64_t kDrawIntervalMs = 100;
constexpr size_t kDefaultWidth = 80;

// Minutes are not split into hours: 3725000 ms gives 62:05.
std::string Clock(int64_t ms) {
  int64_t s = ms / 1000;
  std::string sec = std::to_string(s % 60);
  return std::to_string(s / 60) + ":" + (sec.size() < 2 ? "0" : "") + sec;
}

// One column less than the terminal has, so that a full line does not wrap and the next carriage
// return still finds its start.
size_t TerminalWidth(int fd) {
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1) return ws.ws_col - 1u;
  return kDefaultWidth - 1;
}

}  // namespace

int64_t ProgressClockMs() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string ProgressLine(const ProgressCounts& c, size_t width) {
  // The disk under way counts as one more than those done: 2 done of 20 shows 3/20, and 20 done
  // stays 20/20.
  std::string line = "disk " + std::to_string(c.DisksDone + (c.DisksDone < c.Disks)) + "/" +
                     std::to_string(c.Disks) + "  dirs " + std::to_string(c.Dirs) + "  entries " +
                     std::to_string(c.Entries) + "  " + Clock(c.ElapsedMs) + "  ";
  if (line.size() >= width) return line.substr(0, width);
  size_t room = width - line.size();
  if (c.Path.size() <= room) return line + c.Path;
  // With room for 10 characters, a path of 15 becomes three dots and its last 7.
  return line + "..." + c.Path.substr(c.Path.size() - (room > 3 ? room - 3 : 0));
}

RunProgress::RunProgress(int fd, bool enabled, int disks) : fd_(fd), enabled_(enabled) {
  counts_.Disks = disks;
  startMs_ = enabled ? ProgressClockMs() : 0;
}

void RunProgress::StartDisk(int done, const std::string& name) {
  if (!enabled_) return;
  counts_.DisksDone = done;
  counts_.Path = name;
  Draw(false);
}

void RunProgress::DirTaken(const dos::DirListing& listing) {
  DirDone(listing.Path, listing.Entries.size());
}

void RunProgress::DirDone(const std::string& path, size_t entries) {
  if (!enabled_) return;
  ++counts_.Dirs;
  counts_.Entries += static_cast<int64_t>(entries);
  int64_t now = ProgressClockMs();
  // The path is copied only for a draw: the writer's pace is the catalogue's, not the line's.
  if (lastDrawMs_ >= 0 && now - lastDrawMs_ < kDrawIntervalMs) return;
  counts_.Path = path;
  // The interval was checked above, so this draw is forced.
  Draw(true);
}

void RunProgress::Break() {
  if (!enabled_ || !drawn_) return;
  (void)dos::WriteWhole(fd_, "\n", 1);
  drawn_ = false;
}

void RunProgress::Finish(int done) {
  if (!enabled_) return;
  counts_.DisksDone = done;
  counts_.Path.clear();
  Draw(true);
  Break();
}

void RunProgress::Draw(bool force) {
  int64_t now = ProgressClockMs();
  if (!force && lastDrawMs_ >= 0 && now - lastDrawMs_ < kDrawIntervalMs) return;
  lastDrawMs_ = now;
  counts_.ElapsedMs = now - startMs_;
  // The erase clears what a longer line before it left behind.
  std::string text = "\r" + ProgressLine(counts_, TerminalWidth(fd_)) + "\x1b[K";
  // A terminal that refuses the line costs the run nothing.
  (void)dos::WriteWhole(fd_, text.data(), text.size());
  drawn_ = true;
}
