// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/pdf_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "base/dos_errors.h"
#include "base/program_stop.h"
#include "base/temp_files.h"
#include "base/whole_io.h"
#include "printer/pdf_sheet.h"
#include "printer/printer_sheet.h"

namespace dos {

namespace {

constexpr size_t kPrefixLength = 4;  // "pdf:" or "pdf|"
constexpr int kMaxNumber = 9999;
// On the way out a print command still gets the document, but never holds the program long:
// after a run-time error a few seconds, after a break or termination so little that, with the
// command's own end (SIGKILL two seconds after SIGTERM), the program is gone within three.
constexpr int kLastWriteMilliseconds = 5000;
constexpr int kSignalledLastWriteMilliseconds = 500;
// A command that holds the document up is never waited for longer than this before a pending
// stop is looked at again (a signal between the look and the wait cannot go unseen).
constexpr int kStopCheckMilliseconds = 100;

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(s[i]) != prefix[i]) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool Fail(std::string& why, const std::string& text) {
  why = text;
  return false;
}

// The options a port value may end with, as they were given.
struct PortOptions {
  bool PaperGiven = false;
  bool CutGiven = false;
};

std::string StockNames() {
  std::string names;
  for (const LabelStock& stock : LabelStocks())
    names += (names.empty() ? "" : ", ") + std::string(stock.Name);
  return names;
}

// Reads one option word into `target`; true when `word` is one, false with `why` when it is
// one with a value the port does not know.
bool ReadOption(std::string_view word, PdfTarget& target, PortOptions& given, bool& isOption,
                std::string& why) {
  isOption = true;
  if (StartsWithNoCase(word, "paper=")) {
    std::string_view name = word.substr(6);
    if (!SameNoCase(name, "a4") && !SameNoCase(name, "letter")) {
      return Fail(why, "paper= must be letter or a4");
    }
    target.Paper = SameNoCase(name, "a4") ? PaperSize::A4 : PaperSize::Letter;
    given.PaperGiven = true;
  } else if (SameNoCase(word, "sheet")) {
    target.Sheet = true;
  } else if (StartsWithNoCase(word, "cut=")) {
    if (!SameNoCase(word.substr(4), "none")) return Fail(why, "cut= can only be none");
    target.CutLines = false;
    given.CutGiven = true;
  } else if (StartsWithNoCase(word, "stock=")) {
    const LabelStock* stock = FindLabelStock(word.substr(6));
    if (!stock) return Fail(why, "stock= must be one of " + StockNames());
    target.Stock = stock->Name;
  } else {
    isOption = false;
  }
  return true;
}

// Takes the option words off the end of `rest`.
bool TakeOptions(std::string_view& rest, PdfTarget& target, PortOptions& given, std::string& why) {
  for (;;) {
    size_t blank = rest.find_last_of(" \t");
    std::string_view last = blank == std::string_view::npos ? rest : rest.substr(blank + 1);
    bool isOption = false;
    if (!ReadOption(last, target, given, isOption, why)) return false;
    if (!isOption || last.empty()) return true;
    rest = blank == std::string_view::npos ? std::string_view() : TrimBlanks(rest.substr(0, blank));
  }
}

// A stock brings its paper; cut= and stock= belong to sheets.
bool CheckSheetOptions(PdfTarget& target, const PortOptions& given, std::string& why) {
  if (!target.Sheet && (given.CutGiven || !target.Stock.empty())) {
    return Fail(why, "cut= and stock= are options of a sheet port (add sheet)");
  }
  const LabelStock* stock = FindLabelStock(target.Stock);
  if (!stock) return true;
  if (given.PaperGiven && target.Paper != stock->Paper) {
    return Fail(why, "stock=" + target.Stock + " is " +
                         (stock->Paper == PaperSize::A4 ? "A4" : "letter") + " paper");
  }
  target.Paper = stock->Paper;
  return true;
}

}  // namespace

// The document goes to a command whole. A pending break or termination ends the write at
// once, however much of it has gone, so a command that stops reading can never hold the
// program; the descriptor is non-blocking, so that no wait outlasts a short poll. A command
// that has gone away makes the write fail with EPIPE, never stops the program by SIGPIPE.
DosError WritePdfToCommand(int fd, std::string_view pdf, bool mayWait) {
  PortWriteScope scope;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(StoppingOnSignal() ? kSignalledLastWriteMilliseconds
                                                               : kLastWriteMilliseconds);
  size_t done = 0;
  while (done < pdf.size()) {
    if (BreakRequested()) return kDeviceWriteFault;
    ssize_t n = write(fd, pdf.data() + done, pdf.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) return kDeviceWriteFault;
    long wait = kStopCheckMilliseconds;
    if (!mayWait) {
      long left = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
      if (left <= 0) return kDeviceWriteFault;
      wait = std::min(wait, left);
    }
    pollfd p = {fd, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(wait));
  }
  return kOk;
}

// The whole document, on the disk: a full disk is this file's write error.
DosError WritePdfFile(int fd, std::string_view pdf) {
  if (int err = WriteWhole(fd, pdf.data(), pdf.size())) return ErrorFromErrno(err, true);
  return fsync(fd) == 0 ? kOk : ErrorFromErrno(errno, true);
}

std::string NumberedPdfName(const std::string& path, int number) {
  if (number == 1) return path;
  bool hasExtension = path.size() > 4 && StartsWithNoCase(path.substr(path.size() - 4), ".pdf");
  std::string stem = hasExtension ? path.substr(0, path.size() - 4) : path;
  std::string extension = hasExtension ? path.substr(path.size() - 4) : "";
  return stem + "-" + std::to_string(number) + extension;
}

namespace {

// Where the document for `name` is written until it is whole: a hidden file beside it that
// holds the name for the run. It never ends as a finished document does, so no later run
// takes it for one, and its name is fixed, so two runs never hold one name.
std::string PartName(const std::string& name) {
  return HiddenBeside(name, ".part");
}

}  // namespace

DosError TakePdfName(PdfJob& job) {
  for (; job.Number <= kMaxNumber; ++job.Number) {
    if (TakeFreeName(job.PartPath, NumberedPdfName(job.Path, job.Number)) == 0) return kOk;
    if (errno != EEXIST) return ErrorFromErrno(errno, true);
  }
  return kDeviceWriteFault;
}

namespace {

DosError CloseDescriptor(UniqueFd& fd, DosError err) {
  int closed = fd.Close();
  if (closed != 0 && err == kOk) err = ErrorFromErrno(closed, true);
  return err;
}

// A file keeps its name only with the whole document in it; anything less is removed.
DosError FinishPdfFile(PdfJob& job, UniqueFd& fd, DosError err) {
  err = CloseDescriptor(fd, err);
  if (err == kOk) err = TakePdfName(job);
  if (err != kOk) unlink(job.PartPath.c_str());
  return err;
}

}  // namespace

bool IsPdfTarget(std::string_view value) {
  return StartsWithNoCase(value, "pdf:") || StartsWithNoCase(value, "pdf|");
}

bool ParsePdfTarget(std::string_view value, const std::string& baseDir, PdfTarget& target,
                    std::string& why) {
  target = PdfTarget();
  target.ToCommand = value.size() >= kPrefixLength && value[3] == '|';
  std::string_view rest = TrimBlanks(value.substr(kPrefixLength));
  PortOptions given;
  if (!TakeOptions(rest, target, given, why) || !CheckSheetOptions(target, given, why)) {
    return false;
  }
  if (rest.empty()) {
    why = target.ToCommand ? "pdf| needs a command" : "pdf: needs a file name";
    return false;
  }
  if (target.ToCommand) {
    target.Command = std::string(rest);
  } else {
    target.Path = rest[0] == '/' ? std::string(rest) : baseDir + "/" + std::string(rest);
  }
  return true;
}

std::string PdfTargetText(const PdfTarget& target) {
  std::string text = target.ToCommand ? "pdf|" + target.Command : "pdf:" + target.Path;
  if (target.Paper == PaperSize::A4) text += " paper=a4";
  if (target.Sheet) text += " sheet";
  if (!target.Stock.empty()) text += " stock=" + target.Stock;
  if (target.Sheet && !target.CutLines) text += " cut=none";
  return text;
}

UniqueFd CreatePdfFile(PdfJob& job, const std::string& path) {
  // Devices are ports of their own; a PDF is never made among them.
  if (path.compare(0, 5, "/dev/") == 0) {
    errno = EACCES;
    return UniqueFd();
  }
  job.Path = path;
  for (job.Number = 1; job.Number <= kMaxNumber; ++job.Number) {
    std::string name = NumberedPdfName(path, job.Number);
    struct stat st;
    if (lstat(name.c_str(), &st) == 0) continue;
    if (errno != ENOENT) return UniqueFd();
    // A run holding the name already (or a part file of any kind there) leaves it to that run.
    job.PartPath = PartName(name);
    UniqueFd fd = CreateNewFile(job.PartPath);
    if (fd.IsOpen() || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return UniqueFd();
}

DosError FinishPdfJob(PdfJob& job, UniqueFd& fd, bool mayWait) {
  const PrintedPages& pages = FinishPrinter(job.Printer);
  if (job.Sheet) return CloseDescriptor(fd, AddToPdfSheet(*job.Sheet, pages));
  // A command that was sent nothing has all its input; one that is being stopped gets none.
  job.Delivered = job.ToCommand && pages.Runs.empty();
  if (job.ToCommand && (job.Delivered || BreakRequested())) {
    return CloseDescriptor(fd, job.Delivered ? kOk : kDeviceWriteFault);
  }
  std::string pdf, error;
  DosError err =
      job.Render && job.Render(pages, job.Printer.Language, pdf, error) ? kOk : kDeviceWriteFault;
  if (!job.ToCommand) return FinishPdfFile(job, fd, err == kOk ? WritePdfFile(fd.get(), pdf) : err);
  if (err == kOk) err = WritePdfToCommand(fd.get(), pdf, mayWait);
  job.Delivered = err == kOk;
  return CloseDescriptor(fd, err);
}

}  // namespace dos
