// SPDX-License-Identifier: GPL-3.0-or-later
// Sheet ports: "pdf:PATH.pdf sheet" and "pdf|command args sheet" gather every tag printed to the
// port over one program session into one document of label sheets. A file is rewritten whole
// after every run (a new file renamed over the old), so however the program ends the file
// holds every tag finished before; a command is sent the document once, when the session ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/dos_errors.h"
#include "base/unique_fd.h"
#include "printer/pdf_assembly.h"
#include "printer/pdf_port.h"
#include "printer/printer_sheet.h"

namespace dos {

// One port's sheet document over a session. It owns the file it writes: never copied.
struct PdfSheet {
  PdfTarget Target;
  PdfRenderer Render = nullptr;
  std::unique_ptr<PageDrawer> Drawer;  // draws the pages when set, instead of Render
  PrinterLanguage Language = PrinterLanguage::PlainText;  // of the first run: the look of the text
  bool Started = false;                                   // a first run opened the port
  bool HasLayout = false;  // the slots are fixed: by the stock, else by the first piece
  SheetLayout Layout;
  std::vector<SheetItem> Open;  // the pieces on the page being filled
  PdfAssembly Done;             // the full pages, drawn once
  PdfJob File;                  // a file: the name it holds (Path, Number, PartPath)
  UniqueFd Reserved;            // the hidden part made at the first open, until the first write
  bool Named = false;           // the file holds its name and a whole document
  bool Exchanged = false;       // the part holds the document before the last (see WriteSheetFile)
  std::string Refused;          // why the port was refused at its last open, "" when it was not

  PdfSheet() = default;
  PdfSheet(const PdfSheet&) = delete;
  PdfSheet& operator=(const PdfSheet&) = delete;
};

// Opens the sheet for one run that will print a piece of `item`'s size (0 x 0: not known
// before it is printed). The first open of a file sheet makes the hidden part file that holds
// the first free name of PATH, PATH-2, ... for the session (a second session to the same path
// takes the next). A piece larger than the sheet's labels is refused: kDeviceWriteFault with
// `Refused` saying why. Otherwise 0, or the file's error (Refused says it too).
DosError OpenPdfSheet(PdfSheet& sheet, SheetItemSize item);

// Closes a run: the pieces `pages` printed (FindSheetItems) go into the next slots; the pages
// that filled are drawn once; a file is given the whole document at once, written to its
// hidden part and renamed over the last one. 0, kDeviceWriteFault when drawing failed, or the
// file's error.
DosError AddToPdfSheet(PdfSheet& sheet, const PrintedPages& pages);

// The whole document as it stands, the page being filled drawn now; false when drawing failed.
bool SheetDocument(PdfSheet& sheet, std::string& pdf);

// Ends the session's sheet: a file gives up its hidden part (made for a first tag that never
// came, or holding the document before the last). True when there is a document for a
// command to be sent.
bool EndPdfSheet(PdfSheet& sheet);

}  // namespace dos
