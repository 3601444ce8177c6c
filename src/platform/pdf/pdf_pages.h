// Printed pages as a PDF document: every character drawn in its cell in an embedded
// fixed-pitch font, with a text layer that text extraction reads line by line.
#pragma once

#include <string>

#include "platform/printer_page.h"

namespace dos {

// Draws `pages` (one PDF page a printed page, on their paper size) and appends the document
// to `pdf`. `language` picks the look of the characters: a laser printer's proportionally
// scaled font for HP, the fixed character height of a dot-matrix head otherwise. False with
// `error` set when the fonts are missing or cairo fails.
bool RenderPdf(const PrintedPages& pages, PrinterLanguage language, std::string& pdf,
               std::string& error);

}  // namespace dos
