// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/pdf_sheet.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/temp_files.h"

namespace dos {

namespace {

int SlotsPerPage(const SheetLayout& layout) {
  return std::max(1, layout.Across * layout.Down);
}

// The slots are fixed by the stock, else by the first piece whose size is known.
void FixLayout(PdfSheet& sheet, SheetItemSize item) {
  if (const LabelStock* stock = FindLabelStock(sheet.Target.Stock)) {
    sheet.Layout = StockLayout(*stock);
  } else if (item.Width > 0) {
    sheet.Layout = ItemLayout(sheet.Target.Paper, item);
  } else {
    return;
  }
  sheet.HasLayout = true;
}

// Draws `items` on the pages of the sheet and adds them to `into`.
bool DrawItems(const PdfSheet& sheet, const std::vector<SheetItem>& items, PdfAssembly& into) {
  std::string pdf, error;
  PrintedPages pages = PlaceSheetItems(sheet.Layout, items, sheet.Target.CutLines);
  bool drawn = sheet.Drawer ? sheet.Drawer->Draw(pages, sheet.Language, pdf, error)
                            : sheet.Render && sheet.Render(pages, sheet.Language, pdf, error);
  return drawn && AppendPdfPages(into, pdf);
}

// A piece goes into the next slots; a page that is full is drawn now, once, and a piece that
// did not fit on it begins the next page.
bool PlaceItem(PdfSheet& sheet, SheetItem item) {
  sheet.Open.push_back(std::move(item));
  int perPage = SlotsPerPage(sheet.Layout), next = 0;
  std::vector<int> slots = SheetSlots(sheet.Layout, sheet.Open, next);
  if (next < perPage) return true;
  std::vector<SheetItem> later;
  if (slots.back() >= perPage) {
    later.push_back(std::move(sheet.Open.back()));
    sheet.Open.pop_back();
  }
  bool drawn = DrawItems(sheet, sheet.Open, sheet.Done);
  sheet.Open = std::move(later);
  // A piece as wide as a page of one row fills the next page alone.
  if (!sheet.Open.empty()) SheetSlots(sheet.Layout, sheet.Open, next);
  if (drawn && !sheet.Open.empty() && next >= perPage) {
    drawn = DrawItems(sheet, sheet.Open, sheet.Done);
    sheet.Open.clear();
  }
  return drawn;
}

DosError CloseFile(UniqueFd& fd, DosError err) {
  int closed = fd.Close();
  return err == kOk && closed != 0 ? ErrorFromErrno(closed, true) : err;
}

// The file the next document is written to: the part made at the first open; later the part
// the last exchange left, which holds the document before (so no file is made anew for every
// tag), emptied; else a new one.
UniqueFd OpenPart(PdfSheet& sheet) {
  if (!sheet.Named) return std::move(sheet.Reserved);
  const char* part = sheet.File.PartPath.c_str();
  if (sheet.Exchanged) {
    UniqueFd fd(open(part, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (fd.IsOpen() && fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) return fd;
    if (fd.IsOpen()) errno = EEXIST;
    return UniqueFd();
  }
  return CreateNewFile(part);
}

// The part takes the name of the document before, in one step: exchanged with it, where the
// file system can and a regular file has the name, else renamed over it.
DosError ReplaceDocument(PdfSheet& sheet) {
  const std::string& part = sheet.File.PartPath;
  std::string name = NumberedPdfName(sheet.File.Path, sheet.File.Number);
  struct stat st;
  bool regular = lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (regular && renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE) == 0) {
    sheet.Exchanged = true;
    return kOk;
  }
  sheet.Exchanged = false;
  return rename(part.c_str(), name.c_str()) == 0 ? kOk : ErrorFromErrno(errno, true);
}

// The whole document goes to the hidden part, which then takes the file's name: the first
// time only where no entry has it, later in place of the document before, in one step, so the
// name always holds a whole document.
DosError WriteSheetFile(PdfSheet& sheet, std::string_view pdf) {
  UniqueFd fd = OpenPart(sheet);
  if (!fd.IsOpen()) return ErrorFromErrno(errno, true);
  DosError err = CloseFile(fd, WritePdfFile(fd.get(), pdf));
  if (err == kOk && !sheet.Named) {
    err = TakePdfName(sheet.File);
    sheet.Named = err == kOk;
  } else if (err == kOk) {
    err = ReplaceDocument(sheet);
  }
  if (err != kOk) {
    unlink(sheet.File.PartPath.c_str());
    sheet.Exchanged = false;
  }
  return err;
}

}  // namespace

DosError OpenPdfSheet(PdfSheet& sheet, SheetItemSize item) {
  sheet.Refused.clear();
  if (!sheet.HasLayout) FixLayout(sheet, item);
  if (sheet.HasLayout && item.Width > 0) {
    sheet.Refused = SheetRefusal(sheet.Layout, item);
    if (!sheet.Refused.empty()) return kDeviceWriteFault;
  }
  if (!sheet.Started && !sheet.Target.ToCommand) {
    sheet.Reserved = CreatePdfFile(sheet.File, sheet.Target.Path);
    if (!sheet.Reserved.IsOpen()) {
      sheet.Refused = sheet.Target.Path + ": " + std::strerror(errno);
      return kDeviceWriteFault;
    }
  }
  sheet.Started = true;
  return kOk;
}

DosError AddToPdfSheet(PdfSheet& sheet, const PrintedPages& pages) {
  std::vector<SheetItem> items =
      FindSheetItems(pages, sheet.HasLayout ? sheet.Layout.SlotHeight : 0);
  if (items.empty()) return kOk;
  if (!sheet.HasLayout) {
    FixLayout(sheet, TagSizeHolding(SheetItemSize{items[0].Width, items[0].Height}));
    items = FindSheetItems(pages, sheet.Layout.SlotHeight);
  }
  for (SheetItem& item : items) {
    if (!PlaceItem(sheet, std::move(item))) return kDeviceWriteFault;
  }
  if (sheet.Target.ToCommand) return kOk;
  std::string pdf;
  if (!SheetDocument(sheet, pdf)) return kDeviceWriteFault;
  return WriteSheetFile(sheet, pdf);
}

bool SheetDocument(PdfSheet& sheet, std::string& pdf) {
  PdfAssembly open = AssemblyAfter(sheet.Done);
  if (!sheet.Open.empty() && !DrawItems(sheet, sheet.Open, open)) return false;
  pdf = AssemblePdf(sheet.Done, open);
  return true;
}

bool EndPdfSheet(PdfSheet& sheet) {
  if (!sheet.Target.ToCommand) {
    if (sheet.Started && (!sheet.Named || sheet.Exchanged)) unlink(sheet.File.PartPath.c_str());
    sheet.Reserved.reset();
    return false;
  }
  return !sheet.Open.empty() || !sheet.Done.Pages.empty();
}

}  // namespace dos
