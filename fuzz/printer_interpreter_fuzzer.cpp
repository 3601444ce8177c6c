// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes sent to a printer: read whole or in pieces cut anywhere, with the ended pages
// handed on after each piece or not, they print the same runs, every run lies on its page and
// holds only printable characters (a control byte or sequence never shows as text), and the
// document has a page.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "printer/printer_interpreter.h"

namespace {

using fuzzing::Require;

void CheckRun(const dos::PrintedPages& pages, const dos::TextRun& run) {
  Require(run.Page >= 0 && run.Page < pages.PageCount, "a run is on a page of the document");
  Require(run.Line >= 1, "lines count from 1");
  // Checked before the width below divides by it.
  Require(std::isfinite(run.Pitch) && run.Pitch > 0, "a pitch is a positive number");
  // Pitch is characters per unit of X: 80 characters at pitch 10 span 8 units, so a run at X 0.25
  // ends at 8.25. The small allowance absorbs floating-point rounding.
  Require(
      run.X >= 0 && run.X + static_cast<double>(run.Text.size()) / run.Pitch <= pages.Width + 1e-6,
      "a run lies across the paper");
  Require(run.Y >= 0 && run.Y < pages.Height, "a run lies down the paper");
  Require(!run.Text.empty() && run.Text.front() != ' ' && run.Text.back() != ' ',
          "a run starts and ends with a character");
  for (char c : run.Text) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and fail
    // the test.
    auto b = static_cast<uint8_t>(c);
    Require(b >= 0x20 && b != 0x7F, "a run holds no control byte");
  }
}

// Compares runs by index, so their order matters too. The size check comes first and keeps
// b.Runs[i] in range. Positions may differ by rounding, pitch must match exactly.
bool SameRuns(const dos::PrintedPages& a, const dos::PrintedPages& b) {
  if (a.PageCount != b.PageCount || a.Runs.size() != b.Runs.size()) return false;
  for (size_t i = 0; i < a.Runs.size(); ++i) {
    const dos::TextRun& x = a.Runs[i];
    const dos::TextRun& y = b.Runs[i];
    if (x.Page != y.Page || x.Line != y.Line || x.Text != y.Text || x.Bold != y.Bold ||
        std::fabs(x.X - y.X) > 1e-9 || std::fabs(x.Y - y.Y) > 1e-9 || x.Pitch != y.Pitch) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ByteReader in = fuzzing::ReadBytes(data, size);
  auto language = static_cast<dos::PrinterLanguage>(fuzzing::TakeInt(in, 0, 3));
  auto paper = fuzzing::TakeInt(in, 0, 1) == 0 ? dos::PaperSize::Letter : dos::PaperSize::A4;
  int piece = fuzzing::TakeInt(in, 1, 16);
  std::string bytes = fuzzing::TakeRest(in);
  dos::PrintedPages whole = dos::InterpretPrinterBytes(language, paper, bytes);
  Require(whole.PageCount >= 1, "a document has a page");
  for (const dos::TextRun& run : whole.Runs) CheckRun(whole, run);
  dos::PrinterState printer;
  dos::StartPrinter(printer, language, paper);
  for (size_t at = 0; at < bytes.size(); at += static_cast<size_t>(piece)) {
    dos::FeedPrinter(printer, std::string_view(bytes).substr(at, static_cast<size_t>(piece)));
  }
  Require(SameRuns(whole, dos::FinishPrinter(printer)), "pieces print what the whole prints");
  // The converter's way: each page handed on as it ends.
  dos::StartPrinter(printer, language, paper);
  dos::PrintedPages handedOn;
  auto handOn = [&](const dos::PrintedPages& ended) {
    Require(ended.FirstPage == handedOn.PageCount, "pages are handed on once, in order");
    handedOn.PageCount = ended.PageCount;
    handedOn.Runs.insert(handedOn.Runs.end(), ended.Runs.begin(), ended.Runs.end());
  };
  for (size_t at = 0; at < bytes.size(); at += static_cast<size_t>(piece)) {
    dos::FeedPrinter(printer, std::string_view(bytes).substr(at, static_cast<size_t>(piece)));
    handOn(dos::TakeEndedPages(printer));
  }
  handOn(dos::FinishPrinter(printer));
  Require(SameRuns(whole, handedOn), "pages handed on as they end are the pages of the whole");
  return 0;
}
