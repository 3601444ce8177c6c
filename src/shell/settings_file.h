// SPDX-License-Identifier: GPL-3.0-or-later
// TORVIKS.INI in the settings folder (beside the program, or the user's configuration folder):
// the listing type, destination and port of the last use.
#pragma once

#include <string>

#include "catalogue/settings.h"
#include "dos/platform.h"

// Fills all seven fields. The stored three come from the file, or are the directory layout with
// sub-directories, the screen and "CON" when it is missing, unreadable or damaged (a letter out of
// range, a port other than "", CON, LPT1..LPT3, COM1, COM2); a stored text file starts as the
// screen with CON. The other four take their start values, StartPath the drive of `startDir`. Never
// shows anything.
void LoadSettings(dos::Platform& plat, const std::string& startDir, Settings& set);

// Writes the three stored fields; a text-file destination is first turned back into the
// screen, in `set` too. A file that cannot be written (read-only, no regular file, a full
// disk) is silently left as it was. The record is written to a new file of a unique name
// beside it (TV??????.$$$), synced and renamed over it; no existing file is written through.
// A settings folder that does not exist yet is made.
void SaveSettings(dos::Platform& plat, Settings& set);
