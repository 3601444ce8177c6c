// SPDX-License-Identifier: GPL-3.0-or-later
// HP PCL, as HP LaserJet and DeskJet printers read it.
#pragma once

#include <cstddef>
#include <string_view>

#include "printer/printer_page.h"

namespace dos {

// The settings that decide where text falls and how it looks.
struct HpModes {
  double Pitch = 10;       // characters per inch of the primary font
  bool Bold = false;       // stroke weight above medium
  double TopMargin = 0.5;  // from the top of the paper
  double TextLength = 0;   // inches of text below the top margin
  bool PerforationSkip = true;
  int LineTermination = 0;  // ESC & k # G: 1 adds LF to CR, 2 adds CR to LF and FF, 3 both
};

// Sets the power-on state: 10 pitch, 6 lines an inch, half-inch top and bottom margins.
void StartHp(HpModes& modes, PageState& page);

// Reads the characters (a stretch of them at once) or the escape sequence at the start of
// `in` and acts on it. Returns the bytes it took, or 0 when `in` holds only the start of a
// sequence; `skip` is set to the number of binary data bytes (fonts, raster) that follow and must
// be passed over.
size_t ReadHpItem(HpModes& modes, PageState& page, std::string_view in, size_t& skip);

}  // namespace dos
