// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_menu.h"

#include "shell/name_tables.h"
#include "shell/option_prompts.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "widgets/pick_list.h"

namespace {

// Draws the main menu, waits for a choice and carries it out, until the list returns 0. Each pass
// builds its labels anew from the settings, so a change made by one choice shows in the next menu.
// RunMenuChoice does the work, and calls RunDestinationChain to bring the port into line with a
// new destination.
int MainMenuPass(Program& prog) {
  dos::Console& con = prog.Plat.con;
  dos::SetForeground(con, 15);
  dos::SetBackground(con, 1);
  dos::ClearWindow(con);
  std::array<std::string, kMenuItems> items = MainMenuItems(prog.Set);
  // Keys typed during a run or a prompt must never choose an item.
  dos::FlushKeys(con);
  return PickList(con, 1, 1, 1, 3, 80, "TORVIKS V2.0", kMenuItems, items.data());
}

}  // namespace

// The order here fixes the numbers RunMenuChoice switches on: the first item is choice 1, the last
// choice 7. Moving or adding an item means changing the cases and kMenuItems with it.
std::array<std::string, kMenuItems> MainMenuItems(const Settings& set) {
  return {
      "Process disk",
      CutText("Type: " + NameOfLetter(ListingTypeNames, set.ListingType)),
      CutText("Destination: " + NameOfLetter(DestinationNames, set.Destination)),
      CutText("Port: " + set.PortName),
      CutText("Include list: " + set.IncludeList),
      CutText("Path Name: " + set.StartPath),
      CutText("Sort Option: " + NameOfLetter(SortOptionNames, set.SortOption)),
  };
}

void MainMenu(Program& prog) {
  for (int choice = MainMenuPass(prog); choice != 0; choice = MainMenuPass(prog)) {
    RunMenuChoice(prog, choice);
  }
}

void RunMenuChoice(Program& prog, int choice) {
  dos::Console& con = prog.Plat.con;
  Settings& set = prog.Set;
  switch (choice) {
    case 1:
      ProcessDisk(prog);
      break;
    case 2:
      AskListingType(con, set.ListingType);
      break;
    case 3:
      AskDestination(con, set.Destination, set.PortName);
      // A new destination may not suit the port kept from before, so this follows at once, before
      // the menu can start a run with the two at odds.
      RunDestinationChain(prog);
      break;
    case 4:
      AskPort(con, set.Destination, set.PortName, set.ToTextFile);
      break;
    case 5:
      AskIncludeList(con, set.IncludeList);
      break;
    case 6:
      AskStartPath(prog.Plat, set.StartPath);
      break;
    case 7:
      AskSortOption(con, set.SortOption);
      break;
    default:
      break;
  }
}

void RunDestinationChain(Program& prog) {
  Settings& set = prog.Set;
  // CON is kept only for the screen destination; any other one still set to it asks for a port.
  if (set.Destination != kDestinationScreen && set.PortName == "CON") {
    AskPort(prog.Plat.con, set.Destination, set.PortName, set.ToTextFile);
  }
  // Tested after the first prompt, so if that one has set ToTextFile the user is not asked twice.
  // Neither test loops: each asks at most once.
  if (set.Destination == kDestinationTextFile && !set.ToTextFile) {
    AskPort(prog.Plat.con, set.Destination, set.PortName, set.ToTextFile);
  }
}
