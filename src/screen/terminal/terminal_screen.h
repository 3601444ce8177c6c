// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the console model on a terminal through ncurses.
#pragma once

#include <string>

#include "screen/console.h"

namespace dos {

struct TerminalLook {
  bool Utf8 = false;           // the locale's character set can show every code page 437 glyph
  bool Colour = false;         // the terminal has colours at all
  bool BrightColours = false;  // 16 colours: 8..15 are colours of their own, not bold
  bool CursorStyles = false;   // the terminal can be told an underline or block cursor
  int CursorMode = -1;         // what the cursor was last set to: 0 hidden, 1 underline, 2 block
  bool StyleChanged = false;   // the terminal's cursor style was changed and must be put back
};

// Learns what the terminal can show and sets up its colour pairs; call after ncurses starts.
void InitTerminalLook(TerminalLook& look);

// True when the terminal has fewer than 80 columns or 25 rows.
bool TerminalTooSmall();

// Puts the whole model and its cursor on the terminal.
void DrawModel(TerminalLook& look, const ScreenModel& screen);

// Shows the request to enlarge the terminal in place of the model.
void DrawSizeNotice(TerminalLook& look);

// Puts the terminal's own cursor style back, at once.
void ResetCursorStyle(TerminalLook& look);

// The bytes a terminal string (a capability's value, its parameters filled in) stands for,
// padding included; "" for an absent or cancelled capability.
std::string TerminalStringBytes(const char* s);

}  // namespace dos
