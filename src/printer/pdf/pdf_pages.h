// SPDX-License-Identifier: GPL-3.0-or-later
// Printed pages as a PDF document: every character drawn in its cell in an embedded
// fixed-pitch font, with a text layer that text extraction reads line by line.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "printer/printer_page.h"

namespace dos {

struct PdfFonts;

// A PDF document drawn through cairo a page at a time, its bytes handed to a sink as they are
// made, so that a document of any length is never held whole (the converter's, whose pages
// are not known before they are read). `language` picks the look of the characters:
// a laser printer's proportionally scaled font for HP, the fixed character height of a
// dot-matrix head otherwise. It owns its fonts and drawing surface: it is never copied.
class PdfPageWriter {
 public:
  // Takes the next bytes of the document; false when they cannot be written, which ends it.
  using Sink = std::function<bool(const unsigned char* data, size_t length)>;

  PdfPageWriter();
  ~PdfPageWriter();
  PdfPageWriter(const PdfPageWriter&) = delete;
  PdfPageWriter& operator=(const PdfPageWriter&) = delete;

  // Starts a document on paper of `width` x `height` inches. False with `error` when the
  // fonts are missing. With `fonts`, draws with those (which must outlive the document)
  // instead of finding its own.
  bool Start(double width, double height, PrinterLanguage language, Sink sink, std::string& error,
             const PdfFonts* fonts = nullptr);
  // Draws pages FirstPage to PageCount - 1 of `pages` (a page a PDF page) and hands them on.
  void DrawPages(const PrintedPages& pages);
  // Draws pages [first, end) of `pages` alone.
  void DrawPageRange(const PrintedPages& pages, int first, int end);
  // False once drawing or the sink has failed: nothing more is written.
  bool Failed() const;
  // Ends the document (its fonts are written last); false with `error` when drawing failed,
  // or the sink did (cairo's words for it: the sink's owner knows the cause better).
  bool Finish(std::string& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A PageDrawer that finds its fonts once, at its first document.
std::unique_ptr<PageDrawer> MakePdfDrawer();

// Writes `pages` (one PDF page a printed page, on their paper size) as a document appended to
// `pdf` (pdf_document.h). False with `error` set when the fonts are missing or cairo fails.
// A long document is written in parts on several threads (one a usable CPU), put together in
// page order: the same pages and text, each part with its own font subsets.
bool RenderPdf(const PrintedPages& pages, PrinterLanguage language, std::string& pdf,
               std::string& error);

// RenderPdf writing in at most `parts` parts, a part no fewer than 64 pages.
bool RenderPdfInParts(const PrintedPages& pages, PrinterLanguage language, int parts,
                      std::string& pdf, std::string& error);

}  // namespace dos
