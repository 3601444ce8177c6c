// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: -h or --help, --version and `drives`, each answered without a terminal.
#pragma once

#include <string>

enum class CommandLineAction { Run, ShowHelp, ShowVersion, ListDrives, ShowDrivesHelp, Refuse };

// What the arguments (argv[1] .. argv[argc - 1]) ask for: Run when there are none; ShowHelp
// when they hold -h or --help, else ShowVersion for --version; ListDrives for the word
// "drives" alone, ShowDrivesHelp when -h or --help follows it; Refuse, with `bad` set to the
// first argument that is none of these, for anything else.
CommandLineAction ReadCommandLine(int argc, const char* const* argv, std::string& bad);

// "torviks 2.0.N", one line without its line end.
std::string VersionText();

// The usage lines alone, and the whole help: what the program is, its options, where it looks
// for its files in order, and the environment it reads. Both end with a line end.
std::string UsageLine();
std::string HelpText();
