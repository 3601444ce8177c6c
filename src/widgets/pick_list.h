// SPDX-License-Identifier: GPL-3.0-or-later
// The boxed pick-list menu: a titled list of lettered items, a highlight moved with the arrow
// keys or the item letters, Enter to choose and Esc to leave.
#pragma once

#include <string>

#include "screen/console.h"

// The most items a list shows: one for each letter A..Z.
constexpr int kMaxPickItems = 26;

// Draws the box at column Left, row Top, Width columns wide, with Count item rows left blank:
// borders, title and help row in bright white on the current background. Title is cut to
// Width-2 characters. Whatever lies off the screen is not drawn.
void DrawPickBox(dos::Console& con, int Left, int Top, int Width, const std::string& Title,
                 int Count);

// Shows the list and returns the number (1..Count) of the item on which Enter was pressed, or 0
// for Esc. Items points at Count texts. The box stays on the screen, every row unhighlighted;
// the attribute is left at Foreground on Background without intensity. A Count below 1 returns
// 0 at once; one above kMaxPickItems shows and offers only the first kMaxPickItems.
int PickList(dos::Console& con, int Left, int Top, int Background, int Foreground, int Width,
             const std::string& Title, int Count, const std::string* Items);
