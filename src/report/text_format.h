// SPDX-License-Identifier: GPL-3.0-or-later
// Number and text formatting shared by the catalogue lines.
#pragma once

#include <cstdint>
#include <string>

// The number 0..99 as two digits with a leading zero ("05").
std::string TwoDigits(unsigned n);

// `text` right-aligned in `width` columns; a longer text takes the room it needs.
std::string RightAligned(const std::string& text, int width);
std::string RightAligned(int64_t number, int width);

// The same appended to `line` in place, as the entry lines are built a row at a time.
void AppendRightAligned(std::string& line, int64_t number, int width);

// A figure of the summary lines: `number` right-aligned in `width` columns, with one blank before
// it when it fills or overflows the field, so that it never touches the word before it.
std::string SummaryFigure(int64_t number, int width);

// Bytes as kilobytes, the nearest whole number with an exact half going up, as a SummaryFigure.
std::string KValue(int64_t bytes, int width);
