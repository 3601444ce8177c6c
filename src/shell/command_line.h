// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: the program alone (with -h or --help and --version, each answered without
// a terminal), or a subcommand and its arguments.
#pragma once

#include <string>

enum class CommandLineAction { Run, ShowHelp, ShowVersion, Refuse };

// The subcommands; Menu is the program as its users know it (no subcommand).
enum class Subcommand { Menu, Run, Drives, Help };

// The subcommand argv[1] names ("run", "drives", "help"); Menu for anything else, which
// ReadCommandLine then reads.
Subcommand SubcommandOf(int argc, const char* const* argv);

// The subcommand a word names, as "torviks help WORD" takes it; Menu when none.
Subcommand SubcommandNamed(const std::string& word);

// What the arguments (argv[1] .. argv[argc - 1]) ask for: Run when there are none; ShowHelp
// when they hold -h or --help, else ShowVersion for --version; Refuse, with `bad` set to the first
// argument that is neither, for anything else.
CommandLineAction ReadCommandLine(int argc, const char* const* argv, std::string& bad);

// "torviks 2.0.N", one line without its line end.
std::string VersionText();

// The usage of `torviks help`: the help of the subcommand named by argv[2] (the whole help
// without one), ending with a line end; false for a word that names none.
bool HelpOfCommand(int argc, const char* const* argv, std::string& text);

// The usage line alone, and the whole help: what the program is, its options, where it looks
// for its files in order, and the environment it reads. Both end with a line end.
std::string UsageLine();
std::string HelpText();
