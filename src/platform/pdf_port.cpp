/*
 * Turns the text of a port value into a target and, at the end of a run, the printed pages into a
 * document on a descriptor. ParsePdfTarget and PdfTargetText convert between text and PdfTarget,
 * CreateFreePdfFile opens a new file under a free name, and FinishPdfJob renders the pages and
 * writes them. Errors come back as codes, as false with a reason, or as -1 with errno.
 */
#include "platform/pdf_port.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/dos_errors.h"
#include "platform/program_stop.h"

namespace dos {

namespace {

constexpr size_t kPrefixLength = 4;  // "pdf:" or "pdf|"
constexpr int kMaxNumber = 9999;
// On the way out a print command still gets the document, but never holds the program long.
constexpr int kLastWriteMilliseconds = 5000;

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // Only `s` is lowered, so `prefix` has to be given in lower case.
    if (Lower(s[i]) != prefix[i]) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Takes a last word "paper=NAME" off `rest`. False with `why` for a paper it does not know.
bool TakePaper(std::string_view& rest, PaperSize& paper, std::string& why) {
  // Only the last word is examined; a "paper=" further forward stays part of the path or command.
  size_t blank = rest.find_last_of(" \t");
  std::string_view last = blank == std::string_view::npos ? rest : rest.substr(blank + 1);
  if (!StartsWithNoCase(last, "paper=")) return true;
  std::string_view name = last.substr(6);
  // The prefix test together with the size amounts to equality without regard to case, so "a4x" is
  // refused.
  if (StartsWithNoCase(name, "a4") && name.size() == 2) {
    paper = PaperSize::A4;
  } else if (StartsWithNoCase(name, "letter") && name.size() == 6) {
    paper = PaperSize::Letter;
  } else {
    why = "paper= must be letter or a4";
    return false;
  }
  // "out.pdf  paper=a4" leaves "out.pdf". If the option was the only word, nothing is left, and
  // ParsePdfTarget then reports the missing name or command.
  rest = blank == std::string_view::npos ? std::string_view() : TrimBlanks(rest.substr(0, blank));
  return true;
}

// The document goes out whole: a command that stops reading, or a full disk, is a failure.
int WriteDocument(int fd, const std::string& pdf, bool toCommand, bool mayWait) {
  // Without this, a full pipe would block inside write and the deadline would never be checked.
  if (!mayWait) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kLastWriteMilliseconds);
  size_t done = 0;
  while (done < pdf.size()) {
    ssize_t n = write(fd, pdf.data() + done, pdf.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // A write of 0 bytes sets no errno, so it counts as an I/O error instead of being tried
    // forever.
    int err = n < 0 ? errno : EIO;
    // An interrupted write is repeated, except when the user asked for a break during a run that
    // may wait. On the way out a break does not cut the document short.
    if (err == EINTR && !(mayWait && BreakRequested())) continue;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (err == EAGAIN && left.count() > 0) {
      pollfd p = {fd, POLLOUT, 0};
      // The result is not needed: the next write shows whether there is room, and once the time is
      // used up EAGAIN becomes the error returned.
      poll(&p, 1, static_cast<int>(left.count()));
      continue;
    }
    return toCommand ? kDeviceWriteFault : ErrorFromErrno(err, true);
  }
  return kOk;
}

}  // namespace

bool IsPdfTarget(std::string_view value) {
  return StartsWithNoCase(value, "pdf:") || StartsWithNoCase(value, "pdf|");
}

bool ParsePdfTarget(std::string_view value, const std::string& baseDir, PdfTarget& target,
                    std::string& why) {
  target = PdfTarget();
  target.ToCommand = value.size() >= kPrefixLength && value[3] == '|';
  // The value must hold at least the four characters of the prefix, as IsPdfTarget ensures; substr
  // throws on a shorter one.
  std::string_view rest = TrimBlanks(value.substr(kPrefixLength));
  if (!TakePaper(rest, target.Paper, why)) return false;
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
  // Letter is left out because ParsePdfTarget starts from it.
  if (target.Paper == PaperSize::A4) text += " paper=a4";
  return text;
}

int CreateFreePdfFile(const std::string& path, std::string& chosen) {
  // Devices are ports of their own; a PDF is never made among them.
  if (path.compare(0, 5, "/dev/") == 0) {
    errno = EACCES;
    return -1;
  }
  // The extension keeps its case, so a taken "/a/out.PDF" is followed by "/a/out-2.PDF".
  bool hasExtension = path.size() > 4 && StartsWithNoCase(path.substr(path.size() - 4), ".pdf");
  std::string stem = hasExtension ? path.substr(0, path.size() - 4) : path;
  std::string extension = hasExtension ? path.substr(path.size() - 4) : "";
  for (int n = 1; n <= kMaxNumber; ++n) {
    chosen = n == 1 ? path : stem + "-" + std::to_string(n) + extension;
    // O_EXCL makes the test and the creation one step, so two programs cannot both get the same
    // name. Only EEXIST leads on to the next number; another error ends the search with its errno
    // intact.
    int fd =
        open(chosen.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int FinishPdfJob(PdfJob& job, int fd, bool mayWait) {
  const PrintedPages& pages = FinishPrinter(job.Printer);
  // A file still gets its document when there are no runs.
  if (job.ToCommand && pages.Runs.empty()) return kOk;
  std::string pdf, error;
  // The document is built whole in memory first, so a failed drawing, or a job without a renderer,
  // writes no byte to `fd`.
  if (!job.Render || !job.Render(pages, job.Printer.Language, pdf, error)) {
    return kDeviceWriteFault;
  }
  return WriteDocument(fd, pdf, job.ToCommand, mayWait);
}

}  // namespace dos
