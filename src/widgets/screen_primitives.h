// SPDX-License-Identifier: GPL-3.0-or-later
// The lowest layer of the console toolkit: cursor shapes, clearing the lower screen, waiting
// for Enter, and writing a text at a fixed place without running off the screen.
#pragma once

#include <string_view>

#include "screen/console.h"

// Sets the invisible bit (20h) of both scan-line bytes; the scan lines themselves are kept.
void HideCursor(dos::Console& con);
// Clears the invisible bit of both scan-line bytes, so a hide-show pair restores the shape.
void ShowCursor(dos::Console& con);
// A visible cursor filling the whole cell: lines 0..12 in video mode 7, 0..7 otherwise.
void BlockCursor(dos::Console& con);
// The visible underline cursor: lines 11..12 in video mode 7, 6..7 otherwise.
void NormalCursor(dos::Console& con);

// Blanks rows Row..25 in the current attribute and leaves the full-screen window with the cursor
// at column 1, row 1. A Row below 1 clears the whole screen; one above 25 clears nothing.
void ClearFromRow(dos::Console& con, int Row);

// Hides the cursor, reads keys until Enter, shows the cursor and writes a line end.
void WaitForEnter(dos::Console& con);

// Writes `text` from screen column `col` of row `row`, keeping only the part that lies on the
// screen: nothing for a row off the screen, no cell left of column 1 or right of column 80, and
// never the bottom-right cell (writing it scrolls the screen). BEL, BS, LF and CR show as '?'.
void WriteAt(dos::Console& con, int col, int row, std::string_view text);
