// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/command_line.h"

#include <cstring>

namespace {

const char kHelpBody[] =
    "TORVIKS catalogues the files of a disk or a folder tree in one of seven\n"
    "layouts, on a printer, the screen or a text file. It is driven from its menu\n"
    "in a terminal of at least 80 x 25.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "  drives      show every drive and port, and why a drive holds no disk\n"
    "\n"
    "Drives: C: is the folder the program is started in, Z: the program's own\n"
    "folder; A: and B: hold no disk. DOSMAP.INI can map other drives and the\n"
    "printer and serial ports.\n"
    "\n"
    "Files, each looked for in this order:\n"
    "  TORVIKS.INI  the layout, destination and port kept between uses:\n"
    "                 1. the program's own folder, when you may write there and\n"
    "                    it is no installed copy's (in /usr, /opt, /snap or the\n"
    "                    build's installation folder), which is never written;\n"
    "                 2. $XDG_CONFIG_HOME/torviks (default ~/.config/torviks),\n"
    "                    made when the settings are first saved.\n"
    "  DOSMAP.INI   drive and port mappings, read at start if there:\n"
    "                 1. beside the program;\n"
    "                 2. $XDG_CONFIG_HOME/torviks/DOSMAP.INI.\n"
    "\n"
    "Environment: TERM (the terminal type), NO_COLOR (set and not empty: no\n"
    "colours), ESCDELAY (milliseconds an Esc waits for the rest of a key,\n"
    "default 200), XDG_CONFIG_HOME and HOME (where the settings folder is).\n"
    "\n"
    "Exit status: 0 at a normal end, 1 when it cannot start, 2 for a bad\n"
    "argument, 255 after Ctrl-C, 128 + n after signal n, otherwise the run-time\n"
    "error number. See torviks(1).\n";

bool IsHelp(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

// The words after "drives": none, or -h or --help alone.
CommandLineAction ReadDrivesWords(int argc, const char* const* argv, std::string& bad) {
  if (argc == 2) return CommandLineAction::ListDrives;
  if (argc == 3 && IsHelp(argv[2])) return CommandLineAction::ShowDrivesHelp;
  bad = argv[IsHelp(argv[2]) ? 3 : 2];
  return CommandLineAction::Refuse;
}

}  // namespace

CommandLineAction ReadCommandLine(int argc, const char* const* argv, std::string& bad) {
  if (argc > 1 && std::strcmp(argv[1], "drives") == 0) return ReadDrivesWords(argc, argv, bad);
  bool help = false, version = false;
  for (int i = 1; i < argc; ++i) {
    if (IsHelp(argv[i])) {
      help = true;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      version = true;
    } else {
      bad = argv[i];
      return CommandLineAction::Refuse;
    }
  }
  if (help) return CommandLineAction::ShowHelp;
  return version ? CommandLineAction::ShowVersion : CommandLineAction::Run;
}

std::string VersionText() {
  return std::string("torviks ") + TORVIKS_VERSION;
}

std::string UsageLine() {
  return "Usage: torviks [-h | --help | --version]\n"
         "       torviks drives [-h | --help]\n";
}

std::string HelpText() {
  return UsageLine() + "\n" + kHelpBody;
}
