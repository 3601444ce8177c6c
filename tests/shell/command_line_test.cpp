// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One command line and what must come of it. Bad is the argument that is refused, or "" when the
// line is accepted.
struct Case {
  std::vector<const char*> Args;  // after the program name
  CommandLineAction Action;
  const char* Bad;
};

// Words are matched whole and by case, help wins over version, and an unwanted argument is refused
// even after a valid option. "drives" counts only in first place. An empty argument is refused
// with "" as the bad one, so only the action tells it from a bare run.
TEST(CommandLine, OnlyHelpAndVersionAreTaken) {
  const Case cases[] = {
      {{}, CommandLineAction::Run, ""},
      {{"--help"}, CommandLineAction::ShowHelp, ""},
      {{"-h"}, CommandLineAction::ShowHelp, ""},
      {{"--version"}, CommandLineAction::ShowVersion, ""},
      {{"--version", "--help"}, CommandLineAction::ShowHelp, ""},
      {{"--version", "-h"}, CommandLineAction::ShowHelp, ""},
      {{"--bogus"}, CommandLineAction::Refuse, "--bogus"},
      {{"-H"}, CommandLineAction::Refuse, "-H"},
      {{"-help"}, CommandLineAction::Refuse, "-help"},
      {{"-hv"}, CommandLineAction::Refuse, "-hv"},
      {{"-v"}, CommandLineAction::Refuse, "-v"},
      {{"-h", "C:\\"}, CommandLineAction::Refuse, "C:\\"},
      {{"--help", "C:\\"}, CommandLineAction::Refuse, "C:\\"},
      {{"--HELP"}, CommandLineAction::Refuse, "--HELP"},
      {{"--help=1"}, CommandLineAction::Refuse, "--help=1"},
      {{""}, CommandLineAction::Refuse, ""},
      {{"--"}, CommandLineAction::Refuse, "--"},
      {{"drives"}, CommandLineAction::ListDrives, ""},
      {{"drives", "-h"}, CommandLineAction::ShowDrivesHelp, ""},
      {{"drives", "--help"}, CommandLineAction::ShowDrivesHelp, ""},
      {{"drives", "--version"}, CommandLineAction::Refuse, "--version"},
      {{"drives", "-h", "A:"}, CommandLineAction::Refuse, "A:"},
      {{"drives", "A:"}, CommandLineAction::Refuse, "A:"},
      {{"--help", "drives"}, CommandLineAction::Refuse, "drives"},
      {{"DRIVES"}, CommandLineAction::Refuse, "DRIVES"},
  };
  for (const Case& c : cases) {
    // The program name takes the first place, as in a real argv, so a case with no arguments still
    // passes a count of 1.
    std::vector<const char*> argv = {"torviks"};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    std::string bad;
    EXPECT_EQ(ReadCommandLine(static_cast<int>(argv.size()), argv.data(), bad), c.Action)
        << (c.Args.empty() ? "(none)" : c.Args[0]);
    EXPECT_EQ(bad, c.Bad);
  }
}

TEST(CommandLine, TheHelpSaysWhereTheFilesAreLookedFor) {
  std::string help = HelpText();
  // Searching backwards from position 0 can match only at the very start, so the help has to begin
  // with the usage line.
  EXPECT_EQ(help.rfind(UsageLine(), 0), 0u);
  for (const char* text :
       {"-h, --help", "--version", "TORVIKS.INI", "DOSMAP.INI", "$XDG_CONFIG_HOME/torviks",
        "~/.config/torviks", "NO_COLOR", "ESCDELAY", "drives"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  // The folders must be named in this order, the program's own first.
  EXPECT_LT(help.find("program's own folder"), help.find("$XDG_CONFIG_HOME/torviks ("));
  for (size_t start = 0, end; start < help.size(); start = end + 1) {
    // The newline is not part of the measured width, so a line may fill all 80 columns.
    end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  }
  EXPECT_EQ(VersionText().rfind("torviks 2.0.", 0), 0u);
}

}  // namespace
