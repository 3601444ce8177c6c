// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/pdf/pdf_convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/temp_files.h"
#include "base/unique_fd.h"
#include "base/whole_io.h"
#include "printer/pdf/pdf_pages.h"
#include "printer/printer_interpreter.h"
#include "printer/printer_sheet.h"

namespace dos {

namespace {

constexpr size_t kReadChunk = size_t{64} * 1024;
// cairo hands on a document in pieces of a few bytes; they are written in blocks of this size.
constexpr size_t kWriteChunk = size_t{64} * 1024;
const char kStandardOutput[] = "-";

// Where the document goes: standard output, or a file made beside OUT that takes its name.
struct OutputFile {
  std::string Path;  // OUT as given
  std::string Temp;  // the file being written, when OUT is no "-"
  int Fd = -1;       // where the bytes go: standard output, or Made's file
  UniqueFd Made;     // the file being written, when OUT is no "-"
  std::string Held;  // bytes not written yet
  int Error = 0;     // errno of the write that failed
};

bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

bool FailErrno(std::string& error, const std::string& path, int err) {
  return Fail(error,
              (path == kStandardOutput ? "standard output" : path) + ": " + std::strerror(err));
}

bool WriteHeld(OutputFile& out) {
  out.Error = WriteWhole(out.Fd, out.Held.data(), out.Held.size());
  if (out.Error != 0) return false;
  out.Held.clear();
  return true;
}

bool Write(OutputFile& out, const unsigned char* data, size_t length) {
  out.Held.append(reinterpret_cast<const char*>(data), length);
  return out.Held.size() < kWriteChunk || WriteHeld(out);
}

// OUT must be absent or a regular file; anything else there is left exactly as it is.
bool CheckReplaceable(const std::string& path, std::string& error) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return Fail(error, path + ": not a regular file, left as it is");
  }
  return true;
}

bool OpenOutput(OutputFile& out, std::string& error) {
  if (out.Path == kStandardOutput) {
    out.Fd = STDOUT_FILENO;
    return true;
  }
  if (!CheckReplaceable(out.Path, error)) return false;
  out.Made = CreateTempFile(out.Path, out.Temp);
  out.Fd = out.Made.get();
  return out.Made.IsOpen() || FailErrno(error, out.Path, errno);
}

// The complete document takes OUT's name; after any failure the new file is removed.
bool CloseOutput(OutputFile& out, bool ok, std::string& error) {
  ok = ok && WriteHeld(out);
  if (out.Path == kStandardOutput) {
    return out.Error == 0 ? ok : FailErrno(error, out.Path, out.Error);
  }
  if (ok && fsync(out.Fd) != 0) out.Error = errno;
  int closed = out.Made.Close();
  if (closed != 0 && out.Error == 0) out.Error = closed;
  ok = ok && out.Error == 0 && CheckReplaceable(out.Path, error);
  if (ok && rename(out.Temp.c_str(), out.Path.c_str()) != 0) out.Error = errno;
  if (ok && out.Error == 0) return true;
  unlink(out.Temp.c_str());
  return out.Error == 0 ? ok : FailErrno(error, out.Path, out.Error);
}

// Feeds the input to the printer a chunk at a time, drawing every page that has ended.
bool DrawInput(int fd, const std::string& path, PrinterState& printer, PdfPageWriter& writer,
               std::string& error) {
  std::string chunk(kReadChunk, '\0');
  while (!writer.Failed()) {
    ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailErrno(error, path, errno);
    if (n == 0) break;
    FeedPrinter(printer, std::string_view(chunk.data(), static_cast<size_t>(n)));
    writer.DrawPages(TakeEndedPages(printer));
  }
  writer.DrawPages(FinishPrinter(printer));
  return true;
}

bool Convert(int in, const std::string& inPath, PrinterState& printer, OutputFile& out,
             std::string& error) {
  PdfPageWriter writer;
  auto sink = [&out](const unsigned char* data, size_t length) { return Write(out, data, length); };
  const PrintedPages& paper = printer.Page.Out;
  return writer.Start(paper.Width, paper.Height, printer.Language, sink, error) &&
         DrawInput(in, inPath, printer, writer, error) && writer.Finish(error);
}

// The whole input, printed on a roll so that no page end cuts a piece.
bool ReadAll(int fd, const std::string& path, PrinterState& printer, std::string& error) {
  PrintOnRoll(printer.Page);
  std::string chunk(kReadChunk, '\0');
  for (;;) {
    ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailErrno(error, path, errno);
    if (n == 0) return true;
    FeedPrinter(printer, std::string_view(chunk.data(), static_cast<size_t>(n)));
  }
}

// The slots: the stock's, else as many of the largest piece's tag size as fit.
bool SheetLayoutFor(const ConvertSheet& sheet, PaperSize paper, const std::vector<SheetItem>& items,
                    SheetLayout& layout, std::string& error) {
  SheetItemSize largest;
  for (const SheetItem& item : items) {
    SheetItemSize size = TagSizeHolding(SheetItemSize{item.Width, item.Height});
    largest.Width = std::max(largest.Width, size.Width);
    largest.Height = std::max(largest.Height, size.Height);
  }
  const LabelStock* stock = FindLabelStock(sheet.Stock);
  layout = stock ? StockLayout(*stock) : ItemLayout(paper, largest);
  if (!stock) return true;
  std::string refusal = SheetRefusal(layout, largest);
  return refusal.empty() || Fail(error, "stock " + sheet.Stock + ": " + refusal);
}

bool ConvertToSheet(int in, const std::string& inPath, PrinterState& printer,
                    const ConvertSheet& sheet, PaperSize paper, OutputFile& out,
                    std::string& error) {
  if (!ReadAll(in, inPath, printer, error)) return false;
  const PrintedPages& printed = FinishPrinter(printer);
  SheetLayout layout;
  if (!SheetLayoutFor(sheet, paper, FindSheetItems(printed, 0), layout, error)) return false;
  PrintedPages placed =
      PlaceSheetItems(layout, FindSheetItems(printed, layout.SlotHeight), sheet.CutLines);
  PdfPageWriter writer;
  auto sink = [&out](const unsigned char* data, size_t length) { return Write(out, data, length); };
  if (!writer.Start(placed.Width, placed.Height, printer.Language, sink, error)) return false;
  writer.DrawPages(placed);
  return writer.Finish(error);
}

}  // namespace

bool ConvertPrinterFile(PrinterLanguage printer, PaperSize paper, const std::string& in,
                        const std::string& out, std::string& error, const ConvertSheet& sheet) {
  UniqueFd opened(in == "-" ? -1 : open(in.c_str(), O_RDONLY | O_CLOEXEC));
  int fd = in == "-" ? STDIN_FILENO : opened.get();
  if (fd < 0) return FailErrno(error, in, errno);
  OutputFile output;
  output.Path = out;
  bool ok = OpenOutput(output, error);
  if (ok) {
    PrinterState state;
    StartPrinter(state, printer, paper);
    state.Page.KeepTagsWhole = true;
    ok = sheet.On ? ConvertToSheet(fd, in, state, sheet, paper, output, error)
                  : Convert(fd, in, state, output, error);
    ok = CloseOutput(output, ok, error) && ok;
  }
  return ok;
}

}  // namespace dos
