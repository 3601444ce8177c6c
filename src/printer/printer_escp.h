// SPDX-License-Identifier: GPL-3.0-or-later
// Epson ESC/P, as the Epson FX (9-pin) and Epson LQ (24-pin) printers read it.
#pragma once

#include <cstddef>
#include <string_view>

#include "printer/printer_page.h"

namespace dos {

// The print modes that decide a character's pitch and weight.
struct EpsonModes {
  bool Lq = false;            // LQ units and ESC g (15 characters an inch); else FX
  double BasePitch = 10;      // 10 (pica), 12 (elite) or 15
  bool Condensed = false;     // SI: 17.14 from pica, 20 from elite
  bool WideLine = false;      // SO: double width until the line ends
  bool Wide = false;          // ESC W 1: double width until ESC W 0
  bool Emphasized = false;    // ESC E
  bool DoubleStrike = false;  // ESC G
};

// Sets the power-on state: modes, 6 lines an inch, the margins and the first line of the form.
void StartEpson(EpsonModes& modes, PageState& page, bool lq);

// Reads the characters (a stretch of them at once) or the control sequence at the start of
// `in` and acts on it. Returns the bytes it took, or 0 when `in` holds only the start of a
// sequence; `skip` is set to the number of data bytes (graphics, downloads) that follow and must be
// passed over.
size_t ReadEpsonItem(EpsonModes& modes, PageState& page, std::string_view in, size_t& skip);

}  // namespace dos
