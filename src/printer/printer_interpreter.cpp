// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_interpreter.h"

#include <algorithm>

namespace dos {

namespace {

size_t ReadPlainItem(PrinterState& p, std::string_view in) {
  uint8_t c = InputByte(in, 0);
  // Plain text knows no escape sequences: ESC is one more control byte.
  if (IsPrintedByte(c) || c == '\r' || c == '\n' || c == '\f' || c == '\t') {
    size_t skip = 0;
    return ReadEpsonItem(p.Epson, p.Page, in.substr(0, 1), skip);
  }
  return 1;
}

size_t ReadItem(PrinterState& p, std::string_view in) {
  size_t skip = 0;
  size_t used = 0;
  switch (p.Language) {
    case PrinterLanguage::EpsonFx:
    case PrinterLanguage::EpsonLq:
      used = ReadEpsonItem(p.Epson, p.Page, in, skip);
      break;
    case PrinterLanguage::Hp:
      used = ReadHpItem(p.Hp, p.Page, in, skip);
      break;
    case PrinterLanguage::PlainText:
      used = ReadPlainItem(p, in);
      break;
  }
  p.SkipBytes += skip;
  return used;
}

// Reads items from `in` until it ends or holds only the start of a sequence; returns the
// number of bytes used.
size_t ReadItems(PrinterState& p, std::string_view in) {
  size_t at = 0;
  while (at < in.size()) {
    if (p.SkipBytes > 0) {
      size_t n = std::min(p.SkipBytes, in.size() - at);
      p.SkipBytes -= n;
      at += n;
      continue;
    }
    size_t used = ReadItem(p, in.substr(at));
    if (used == 0) break;
    at += used;
  }
  return at;
}

}  // namespace

void StartPrinter(PrinterState& printer, PrinterLanguage language, PaperSize paper) {
  printer = PrinterState();
  printer.Language = language;
  StartPages(printer.Page, paper);
  if (language == PrinterLanguage::Hp) {
    StartHp(printer.Hp, printer.Page);
  } else {
    StartEpson(printer.Epson, printer.Page, language == PrinterLanguage::EpsonLq);
  }
}

void FeedPrinter(PrinterState& printer, std::string_view bytes) {
  // An unfinished sequence is completed from the new bytes one at a time; once it is read,
  // the rest is read in place, so a long stream is never copied.
  while (!printer.Pending.empty() && !bytes.empty()) {
    printer.Pending += bytes.front();
    bytes.remove_prefix(1);
    printer.Pending.erase(0, ReadItems(printer, printer.Pending));
  }
  size_t used = ReadItems(printer, bytes);
  printer.Pending.append(bytes.substr(used));
}

const PrintedPages& FinishPrinter(PrinterState& printer) {
  printer.Pending.clear();
  FinishPages(printer.Page);
  return printer.Page.Out;
}

PrintedPages TakeEndedPages(PrinterState& printer) {
  return TakeEndedPages(printer.Page);
}

PrintedPages InterpretPrinterBytes(PrinterLanguage language, PaperSize paper,
                                   std::string_view bytes) {
  PrinterState printer;
  StartPrinter(printer, language, paper);
  FeedPrinter(printer, bytes);
  return FinishPrinter(printer);
}

}  // namespace dos
