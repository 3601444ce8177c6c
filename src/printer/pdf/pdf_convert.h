// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's work (torviks-pdf): printer bytes captured earlier, from a port mapped to a
// file say, drawn as the PDF pages that printer would have printed.
#pragma once

#include <string>

#include "printer/printer_page.h"

namespace dos {

// Reads the file `in` ("-": standard input) as `printer` on `paper` and writes the PDF to
// `out` ("-": standard output). Each page is drawn as soon as it ends, so input of any length
// takes little memory. `out` is written as a new file beside it (0666 less the umask) that
// takes its name only once the document is complete, replacing a regular file there; an
// `out` that is there and is no regular file (a link, a pipe, a device, a folder) is never
// written, followed or replaced. False with `error`, one line naming the file.
bool ConvertPrinterFile(PrinterLanguage printer, PaperSize paper, const std::string& in,
                        const std::string& out, std::string& error);

}  // namespace dos
