// SPDX-License-Identifier: GPL-3.0-or-later
// The settings of a run of Process disk into a text file, as the menu's Destination and Port
// items would leave them.
#pragma once

#include <string>

#include "shell/program.h"

// Layout `listingType` written to the text file of DOS path `path`.
inline void UseTextFile(Program& prog, char listingType, const std::string& path) {
  prog.Set.ListingType = listingType;
  prog.Set.Destination = kDestinationTextFile;
  prog.Set.PortName = path;
  prog.Set.ToTextFile = true;
}
