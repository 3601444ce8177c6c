// SPDX-License-Identifier: GPL-3.0-or-later
// The boxed message through which the program reports errors to the user.
#pragma once

#include <string>

#include "screen/console.h"

// The message row holds this many characters between its two leading blanks and the border.
constexpr int kMessageWidth = 67;

// Shows Text in a light-red box on rows 20..23 (columns 5..75) over the current background,
// waits for Enter, then blanks rows 20..25; leaves foreground 15 and the cursor at 1,1.
// A text longer than kMessageWidth is shown by its end, led by "...".
void MessageBox(dos::Console& con, const std::string& Text);
