// SPDX-License-Identifier: GPL-3.0-or-later
// A document whose pages are all known before it is written, written here rather than drawn
// through cairo: the page contents are the program's own (each line's characters shown as
// strings of one font, positioned where cairo would put them), and only the font subsets are
// cairo's, taken from a small document of one page showing each glyph the pages use once.
#pragma once

#include <string>

#include "printer/pdf/pdf_fonts.h"
#include "printer/printer_page.h"

namespace dos {

// Appends pages [first, end) of `pages` (one blank page when there are none) to `pdf` as one
// whole document of the form pdf_assembly.h reads, written in `parts` parts of about equal
// pages at once, each on a thread of its own (the last on this one) with font subsets of its
// own, put together in page order. False with `error` when cairo fails or its fonts cannot be
// read.
bool WritePdfDocument(const PrintedPages& pages, int first, int end, int parts,
                      PrinterLanguage language, const PdfFonts& fonts, std::string& pdf,
                      std::string& error);

}  // namespace dos
