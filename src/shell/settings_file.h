// TORVIKS.INI in the settings folder (beside the program, or the user's configuration folder):
// the listing type, destination and port of the last use.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/settings.h"

// Fills all seven fields. The stored three come from the file, or are 'A', 'D' and "CON" when
// it is missing, unreadable or damaged (a letter out of range); the other four take their
// start values, StartPath the drive of `startDir`.
// Never shows anything.
void LoadSettings(dos::Platform& plat, const std::string& startDir, Settings& set);

// Writes the three stored fields; a text-file destination is first turned back into the
// screen, in `set` too. A file that cannot be written (read-only, no regular file, a full
// disk) is silently left as it was; TORVIKS.$$$ beside it is used on the way and removed. A
// settings folder that does not exist yet is made.
void SaveSettings(dos::Platform& plat, Settings& set);
