// SPDX-License-Identifier: GPL-3.0-or-later
// PDF ports: "pdf:PATH.pdf" and "pdf|command args" in DOSMAP.INI collect the printer bytes of
// a run and, when the port is closed, write them as the PDF pages that printer would print.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/dos_errors.h"
#include "base/unique_fd.h"
#include "printer/printer_interpreter.h"

namespace dos {

struct PdfTarget {
  bool ToCommand = false;
  std::string Path;     // absolute host path of the file, when not ToCommand
  std::string Command;  // the command and its arguments, when ToCommand
  PaperSize Paper = PaperSize::Letter;
  bool Sheet = false;    // "sheet": the session's tags on label sheets, one document
  bool CutLines = true;  // a sheet's slots outlined; "cut=none" leaves them out
  std::string Stock;     // "stock=NAME": the label stock's slots (FindLabelStock), "" for none
};

// True for a port value that names a PDF port: "pdf:" or "pdf|" in any case.
bool IsPdfTarget(std::string_view value);

// Reads "pdf:PATH OPTIONS" or "pdf|command args OPTIONS", the options being last, in any order:
// "paper=letter|a4", and for a sheet "sheet", "cut=none" and "stock=NAME" (a stock's own
// paper unless paper= says the same). A relative PATH is taken from `baseDir`. False with `why`
// for an empty path or command, another paper or stock, or a sheet's option without "sheet".
bool ParsePdfTarget(std::string_view value, const std::string& baseDir, PdfTarget& target,
                    std::string& why);

// The port value of `target` as ParsePdfTarget reads it back, with the path made absolute.
std::string PdfTargetText(const PdfTarget& target);

struct PdfSheet;

// One run's printing on a PDF port: the printer it stands for and how its pages are drawn.
struct PdfJob {
  PrinterState Printer;
  PdfRenderer Render = nullptr;
  bool ToCommand = false;
  std::string Path;                 // a file: the name asked for
  int Number = 1;                   // a file: the name it holds, 1 for PATH, 2 for PATH-2...
  std::string PartPath;             // a file: where the document is written until it is whole
  bool Delivered = false;           // a command was handed the whole document (or had none to take)
  std::shared_ptr<PdfSheet> Sheet;  // a sheet port: the session's document the run adds to
};

// Makes the file that a "pdf:" port at `path` writes its document to, holding the first of
// PATH, PATH-2, PATH-3, ... (the number before a final ".pdf") that no entry has and no other
// run holds: the hidden ".NAME.part" beside it, 0666 less the umask, made only where no entry
// is (never under /dev, where a PDF is no port). The descriptor, or none with errno.
UniqueFd CreatePdfFile(PdfJob& job, const std::string& path);

// The name of `path` for `number`: PATH for 1, else PATH-number before a final ".pdf".
std::string NumberedPdfName(const std::string& path, int number);

// Gives the job's part file the name it holds, or the next free one should a file of that name
// have been made meanwhile (job.Number then says which); nothing is ever replaced.
DosError TakePdfName(PdfJob& job);

// Writes the whole document to the file `fd` and on to the disk: 0 or the file's error.
DosError WritePdfFile(int fd, std::string_view pdf);

// Writes the whole document to a command's input, as FinishPdfJob does: 0 or
// kDeviceWriteFault.
DosError WritePdfToCommand(int fd, std::string_view pdf, bool mayWait);

// A sheet port's job adds what it printed to its sheet (AddToPdfSheet) and writes nothing to
// `fd`. Otherwise: draws what the job printed and writes the document to `fd`, the job's file or
// the command's input, then closes `fd`. A command that was sent nothing printable gets no
// document. A file takes the name it holds once it holds the whole document (the next free one
// should a file of that name have been made meanwhile), never replacing anything; a file that
// failed is removed. A pending break or termination ends the write to a command; when `mayWait` is
// false (the program is on its way out) a command gets a few seconds to take the document. Returns
// 0, kDeviceWriteFault (a command, or drawing failed) or the file's error.
DosError FinishPdfJob(PdfJob& job, UniqueFd& fd, bool mayWait);

}  // namespace dos
