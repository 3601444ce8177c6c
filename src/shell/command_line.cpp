// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/command_line.h"

#include <cstring>

#include "shell/drives_command.h"
#include "shell/run_options.h"
#include "shell/store_commands.h"

namespace {

// Turns the program's arguments into an action or a subcommand, and composes the help, usage and
// version texts. SubcommandOf and ReadCommandLine read the same arguments separately: the first
// only looks up argv[1], the second accepts the options and "drives" and refuses every other word,
// "run" and "help" among them. HelpOfCommand uses the same lookup to pick a text. This body is the
// part of the whole help that HelpText puts after the usage lines.
const char kHelpBody[] =
    "TORVIKS catalogues the files of a disk or a folder tree in one of seven\n"
    "layouts, on a printer, the screen or a text file. Alone it is driven from\n"
    "its menu in a terminal of at least 80 x 25; a subcommand runs without it.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Subcommands (\"torviks SUBCOMMAND --help\" for each):\n"
    "  run [OPTIONS] [SOURCE...]  one catalogue a disk, with the menu's options\n"
    "  drives                     every drive and port as this copy sees them\n"
    "  help [SUBCOMMAND]          this help, or a subcommand's\n"
    "  add SOURCE...              record whole disks in the catalogue database\n"
    "  find PATTERN               which recorded disk holds a file\n"
    "  disks, show, export, diff, dupes, forget\n"
    "                             the recorded disks, their catalogues and entries\n"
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
    "error number (for \"run\", see its help). See torviks(1).\n";

struct SubcommandName {
  const char* Word;
  Subcommand Command;
};
// Only the words listed here have a Subcommand of their own. The database commands such as "add"
// and "find" are not in the table, so a lookup gives Menu for them and HelpOfCommand goes on to
// ask StoreCommandHelp.
const SubcommandName kSubcommands[] = {
    {"run", Subcommand::Run},
    {"drives", Subcommand::Drives},
    {"help", Subcommand::Help},
};

bool IsHelp(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

// The words after "drives": none, or -h or --help alone.
CommandLineAction ReadDrivesWords(int argc, const char* const* argv, std::string& bad) {
  // argc counts the program name and "drives" itself, so 2 means that nothing follows. The caller
  // must have seen argv[1] already.
  if (argc == 2) return CommandLineAction::ListDrives;
  if (argc == 3 && IsHelp(argv[2])) return CommandLineAction::ShowDrivesHelp;
  // Names the first word that does not belong. When argv[2] is a help option, argc is at least 4
  // here, because exactly 3 returned above, so argv[3] exists: "drives -h x" and "drives x" both
  // report "x".
  bad = argv[IsHelp(argv[2]) ? 3 : 2];
  return CommandLineAction::Refuse;
}

}  // namespace

CommandLineAction ReadCommandLine(int argc, const char* const* argv, std::string& bad) {
  // "drives" has its own rules for what may follow it, so it is taken out before the loop, which
  // would refuse the word.
  if (argc > 1 && std::strcmp(argv[1], "drives") == 0) return ReadDrivesWords(argc, argv, bad);
  bool help = false, version = false;
  // Every argument is read before anything is decided, so a bad word wins over an option in front
  // of it: "-h foo" is refused with `bad` set to "foo", not answered with help.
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
  // Help goes before the version whatever their order, so "--version -h" shows the help. With no
  // arguments both flags stay false and the result is Run.
  if (help) return CommandLineAction::ShowHelp;
  return version ? CommandLineAction::ShowVersion : CommandLineAction::Run;
}

// The match is exact and case-sensitive, so "Run" is not "run". Menu doubles as the answer for an
// unknown word, and a caller that must tell the two apart has to check further, as HelpOfCommand
// does.
Subcommand SubcommandNamed(const std::string& word) {
  for (const SubcommandName& name : kSubcommands) {
    if (word == name.Word) return name.Command;
  }
  return Subcommand::Menu;
}

Subcommand SubcommandOf(int argc, const char* const* argv) {
  // Without the argc test, a bare start would build a std::string from the null pointer that ends
  // argv.
  return argc < 2 ? Subcommand::Menu : SubcommandNamed(argv[1]);
}

// Words after argv[2] are not looked at. `text` is filled on failure too, with the usage lines, so
// the caller has something to show either way.
bool HelpOfCommand(int argc, const char* const* argv, std::string& text) {
  if (argc < 3) {
    text = HelpText();
    return true;
  }
  bool askedHelp = std::strcmp(argv[2], "-h") == 0 || std::strcmp(argv[2], "--help") == 0;
  // "help -h" and "help --help" ask about "help" itself. They are not in the table, so they are
  // turned into Help here before the lookup.
  switch (askedHelp ? Subcommand::Help : SubcommandNamed(argv[2])) {
    case Subcommand::Run:
      text = RunUsageText();
      return true;
    case Subcommand::Drives:
      text = DrivesUsage();
      return true;
    case Subcommand::Help:
      text = "Usage: torviks help [SUBCOMMAND]\n";
      return true;
    case Subcommand::Menu:
      // Menu means the table does not have the word, which may still be a database command. An
      // empty text is taken as "no such command" and falls out of the switch to the usage lines
      // and false.
      text = StoreCommandHelp(argv[2]);
      if (!text.empty()) return true;
      break;
  }
  text = UsageLine();
  return false;
}

std::string VersionText() {
  return std::string("torviks ") + TORVIKS_VERSION;
}

std::string UsageLine() {
  return "Usage: torviks [-h | --help | --version]\n"
         "       torviks run [OPTIONS] [SOURCE...]\n"
         "       torviks drives [-h | --help]\n"
         "       torviks help [SUBCOMMAND]\n"
         "       torviks add|find|disks|show|export|diff|dupes|forget ...\n";
}

std::string HelpText() {
  // UsageLine ends with a line end already, so the added one makes the blank line before the body.
  return UsageLine() + "\n" + kHelpBody;
}
