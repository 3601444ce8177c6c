// SPDX-License-Identifier: GPL-3.0-or-later
// Printer control strings and page geometry for the destination and layout.
#pragma once

#include <string>

#include "printer/printer_page.h"

struct PrinterProfile {
  std::string InitCode, CompressOn, CompressOff, EnlargeOn, EnlargeOff, Pitch12, BoldOn, BoldOff;
  std::string LeftMargin;  // blanks after the pitch string at the start of listing lines
  std::string Lpi6, Lpi8, PitchCondensed;
  std::string PageEject;
  int PageLines = 0;     // counted lines a page
  int IndexColumns = 0;  // names a line in the index and label layouts
};

struct Report;

// How a port that draws pages reads the bytes: the Epson FX, Epson LQ or HP printer of the
// destination letter, plain text for the screen and the text file.
dos::PrinterLanguage PrinterLanguageOf(char destination);
// Control strings, PageEject and IndexColumns from the destination letter ('A'..'E').
void SelectPrinterProfile(PrinterProfile& profile, char destination);
// PageLines and LeftMargin from the layout and destination letters.
void SetPageGeometry(PrinterProfile& profile, char listingType, char destination);
// Sends the layout's line spacing to the open channel and shows "Working..." off-screen.
void SelectLineSpacing(Report& report);
