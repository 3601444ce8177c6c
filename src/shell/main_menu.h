// SPDX-License-Identifier: GPL-3.0-or-later
// The main menu: seven items showing the current options, until Esc.
#pragma once

#include <array>
#include <string>

#include "catalogue/settings.h"

struct Program;

// Process disk, then one item for each of the six options.
constexpr int kMenuItems = 7;

// The item texts of one pass, built from the current settings, each cut to 255 characters.
std::array<std::string, kMenuItems> MainMenuItems(const Settings& set);

// Passes of the menu until the user leaves it with Esc; each pass clears the screen, drops
// keys typed ahead and runs the chosen prompt or ProcessDisk.
void MainMenu(Program& prog);

// What item `choice` (1..7) of the menu does; any other number does nothing.
void RunMenuChoice(Program& prog, int choice);

// After the destination prompt: asks for the port when a printer or the text file is chosen
// while PortName is "CON", and for the file path when the text file is chosen without one.
void RunDestinationChain(Program& prog);
