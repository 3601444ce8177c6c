// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's work (torviks-pdf): printer bytes captured earlier, from a port mapped to a
// file say, drawn as the PDF pages that printer would have printed.
#pragma once

#include <string>

#include "printer/printer_page.h"

namespace dos {

// How the converter places what it reads: page by page as printed (a disk tag that a page
// break would split starts the next page instead), or as label sheets.
struct ConvertSheet {
  bool On = false;       // the tags (and what lies between them) on label sheets
  std::string Stock;     // the stock's labels (FindLabelStock) on its paper; "" for slots of
                         // the tags' size on the paper asked for
  bool CutLines = true;  // each slot that holds a piece outlined
};

// Reads the file `in` ("-": standard input) as `printer` on `paper` and writes the PDF to
// `out` ("-": standard output). Each page is drawn as soon as it ends, so input of any length
// takes little memory. `out` is written as a new file beside it (0666 less the umask) that
// takes its name only once the document is complete, replacing a regular file there; an
// `out` that is there and is no regular file (a link, a pipe, a device, a folder) is never
// written, followed or replaced. A sheet is laid out once all the input is read; a tag larger
// than the stock's labels is refused. False with `error`, one line naming the file.
bool ConvertPrinterFile(PrinterLanguage printer, PaperSize paper, const std::string& in,
                        const std::string& out, std::string& error,
                        const ConvertSheet& sheet = ConvertSheet());

}  // namespace dos
