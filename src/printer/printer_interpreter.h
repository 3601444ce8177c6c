// SPDX-License-Identifier: GPL-3.0-or-later
// Printer bytes to printed pages: the byte stream a port receives, read as the chosen printer
// reads it. Pure logic; drawing the pages is the PDF writer's.
#pragma once

#include <string>
#include <string_view>

#include "printer/printer_escp.h"
#include "printer/printer_page.h"
#include "printer/printer_pcl.h"

namespace dos {

struct PrinterState {
  PrinterLanguage Language = PrinterLanguage::PlainText;
  PageState Page;
  EpsonModes Epson;
  HpModes Hp;
  std::string Pending;   // the start of a control sequence whose end has not come yet
  size_t SkipBytes = 0;  // data bytes of a sequence still to pass over
};

// A printer just switched on, with `paper` loaded. PlainText reads Epson-style line ends and
// takes every control byte, ESC included, as nothing.
void StartPrinter(PrinterState& printer, PrinterLanguage language, PaperSize paper);

// Reads more bytes; a sequence may be split across calls at any byte.
void FeedPrinter(PrinterState& printer, std::string_view bytes);

// Ends the input (an unfinished sequence is dropped) and returns the pages printed, those
// handed on already by TakeEndedPages aside.
const PrintedPages& FinishPrinter(PrinterState& printer);

// The pages that have ended since the last call, handed on and no longer held, so that a
// stream of any length can be printed page by page (see TakeEndedPages of the page).
PrintedPages TakeEndedPages(PrinterState& printer);

// The whole of `bytes` read at once.
PrintedPages InterpretPrinterBytes(PrinterLanguage language, PaperSize paper,
                                   std::string_view bytes);

}  // namespace dos
