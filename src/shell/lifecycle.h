// SPDX-License-Identifier: GPL-3.0-or-later
// The program from start-up to shutdown.
#pragma once

#include "dos/platform.h"

struct Program;

// Start-up, the main menu until Esc, shutdown; returns the exit code, 0 after a normal end.
// A stop-on-failure or Ctrl-Break leaves as a dos::ProgramStop instead.
int RunProgram(dos::Platform& plat);

// Normal attribute, clear screen, StartDir from the current directory, LoadSettings.
void StartUp(Program& prog);

// SaveSettings, back to StartDir (stop-on-failure), normal attribute, clear screen and the
// farewell line; returns 0.
int ShutDown(Program& prog);

// The line the program leaves on the screen after a normal end.
extern const char kFarewell[];
