// SPDX-License-Identifier: GPL-3.0-or-later
// Where the characters and cut lines of a printed page fall on a PDF page, in points.
#pragma once

#include <algorithm>

#include "printer/printer_page.h"

namespace dos {

constexpr double kPointsPerInch = 72;
// A dot-matrix head prints every pitch at one height; a laser printer scales its font with
// the pitch (12 points at 10 characters an inch), up to that size.
constexpr double kDotMatrixHeight = 10.5;
constexpr double kLaserLargest = 12;
// From the top of a line to the baseline of its characters.
constexpr double kBaseline = 8.5;
// Cut lines: a quarter point of light grey.
constexpr double kCutLineWidth = 0.25;
constexpr double kCutLineGrey = 0.75;

// The height of the characters of a cell `cellPoints` wide.
inline double GlyphHeight(PrinterLanguage language, double cellPoints) {
  if (language != PrinterLanguage::Hp) return kDotMatrixHeight;
  return std::min(kLaserLargest, cellPoints / 0.6);
}

}  // namespace dos
