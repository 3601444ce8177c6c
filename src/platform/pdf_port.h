// PDF ports: "pdf:PATH.pdf" and "pdf|command args" in DOSMAP.INI collect the printer bytes of
// a run and, when the port is closed, write them as the PDF pages that printer would print.
#pragma once

#include <string>
#include <string_view>

#include "platform/printer_interpreter.h"

namespace dos {

struct PdfTarget {
  bool ToCommand = false;
  std::string Path;     // absolute host path of the file, when not ToCommand
  std::string Command;  // the command and its arguments, when ToCommand
  PaperSize Paper = PaperSize::Letter;
};

// True for a port value that names a PDF port: "pdf:" or "pdf|" in any case.
bool IsPdfTarget(std::string_view value);

// Reads "pdf:PATH [paper=letter|a4]" or "pdf|command args [paper=letter|a4]"; a relative PATH
// is taken from `baseDir`. False with `why` for an empty path or command, or another paper.
bool ParsePdfTarget(std::string_view value, const std::string& baseDir, PdfTarget& target,
                    std::string& why);

// The port value of `target` as ParsePdfTarget reads it back, with the path made absolute.
std::string PdfTargetText(const PdfTarget& target);

// Creates the first of PATH, PATH-2, PATH-3, ... (the number before a final ".pdf") that does
// not exist, never replacing anything. The descriptor, or -1 with errno; `chosen` is its path.
int CreateFreePdfFile(const std::string& path, std::string& chosen);

// One run's printing on a PDF port: the printer it stands for and how its pages are drawn.
struct PdfJob {
  PrinterState Printer;
  PdfRenderer Render = nullptr;
  bool ToCommand = false;
};

// Draws what the job printed and writes the document to `fd`, which is the file or the
// command's input. A command that was sent nothing printable gets no document. When
// `mayWait` is false (the program is on its way out) a command gets a few seconds to take
// it. Returns 0, kDeviceWriteFault (a command, or drawing failed) or the file's write error.
int FinishPdfJob(PdfJob& job, int fd, bool mayWait);

}  // namespace dos
