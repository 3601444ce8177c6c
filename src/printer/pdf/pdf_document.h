// SPDX-License-Identifier: GPL-3.0-or-later
// A document whose pages are all known before it is written, written here rather than drawn
// through cairo: the page contents are the program's own (each line's characters shown as
// strings of one font, positioned where cairo would put them), and only the font subsets are
// cairo's, taken from a small document of one page showing each glyph the pages use once.
#pragma once

#include <mutex>
#include <string>

#include "printer/pdf/pdf_fonts.h"
#include "printer/pdf_assembly.h"
#include "printer/printer_page.h"

namespace dos {

// Appends pages [first, end) of `pages` (one blank page when there are none) to `pdf` as one
// whole document of the form pdf_assembly.h reads. `starting` (may be null) is held while
// cairo starts its document: cairo dates it with mktime, which rereads the zone into the C
// library's shared state. False with `error` when cairo fails or its fonts cannot be read.
bool WritePdfDocument(const PrintedPages& pages, int first, int end, PrinterLanguage language,
                      const PdfFonts& fonts, std::mutex* starting, std::string& pdf,
                      std::string& error);

// A stretch of a document's pages written on a thread of its own, with font subsets of its
// own: first its fonts are made (StartPdfPart), then, once the parts before it have said how
// many objects they take, its objects are written, numbered on from theirs (WritePdfPart).
struct PdfPart {
  int First = 0, End = 0;  // its pages
  std::string Sample;      // cairo's page of the glyphs it shows
  int Objects = 0;         // the objects it takes, once started
  PdfAssembly Written;     // its objects, once written
  std::string Error;       // why it failed
};

// Makes the part's fonts and counts its objects; false with part.Error. `starting` as for
// WritePdfDocument.
bool StartPdfPart(PdfPart& part, const PrintedPages& pages, const PdfFonts& fonts,
                  std::mutex* starting);

// Writes the part's objects numbered from `firstNumber` on; false with part.Error.
bool WritePdfPart(PdfPart& part, const PrintedPages& pages, PrinterLanguage language,
                  const PdfFonts& fonts, int firstNumber);

}  // namespace dos
