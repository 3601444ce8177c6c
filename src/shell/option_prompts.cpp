// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/option_prompts.h"

#include "base/ascii.h"
#include "catalogue/settings.h"
#include "dos/dos_drives.h"
#include "shell/name_tables.h"
#include "widgets/field_editor.h"
#include "widgets/message_box.h"
#include "widgets/pick_list.h"
#include "widgets/screen_primitives.h"

namespace {

// Lets the user change the run options on the console, each prompt writing through a reference to
// the caller's option. List prompts go through PickFromTable and store a letter or a port name;
// typed ones go through EditText into a local text that is copied to the option only once it is
// accepted. AskDestination and AskPort share portName, and AskPort branches on the destination
// chosen before. AskStartPath keeps a path only after CheckStartPath, by way of ReachStartPath,
// has made it current.
constexpr int kBlue = 1;
constexpr int kCyan = 3;
constexpr int kLightCyan = 11;
constexpr int kWhite = 15;

// Every option list stands in the same place: column 35, row 7, cyan on blue.
int PickFromTable(dos::Console& con, int width, const std::string& title, int count,
                  const NameTable& table) {
  // The list gets a bare pointer to the table's first slot, so count must not exceed kNameSlots.
  return PickList(con, 35, 7, kBlue, kCyan, width, title, count, table.data());
}

void PickLetter(dos::Console& con, int width, const std::string& title, int count,
                const NameTable& table, char& letter) {
  // Items count from 1, so picking the third stores 'C'; a result of 0 or less leaves the letter
  // as it was.
  int n = PickFromTable(con, width, title, count, table);
  if (n > 0) letter = LetterOfItem(n);
}

// Light cyan prompt, white text on blue, overwrite mode; true unless editing ended with Esc.
bool EditText(dos::Console& con, int row, int column, const std::string& prompt, int charClass,
              int length, std::string& text) {
  // EditField needs somewhere to put both results, but the key is dropped here and only the Esc
  // flag reaches the caller.
  char pendingKey = 0;
  bool escaped = false;
  EditField(con, row, column, kLightCyan, kBlue, prompt, kWhite, kBlue, charClass, length, 'O',
            pendingKey, text, escaped);
  return !escaped;
}

void WriteHeading(dos::Console& con, const char* text) {
  // Column comes first here and row second, the reverse of EditText: the heading stands in row 15,
  // just above the fields that start at row 16, column 5.
  dos::MoveCursor(con, 5, 15);
  dos::WriteText(con, text);
  dos::WriteLineEnd(con);
}

bool IsPort(const std::string& name) {
  // Stops at the five named slots: the empty ones after them would make an empty name pass as a
  // port. The match is exact, case included.
  for (int i = 0; i < 5; ++i) {
    if (name == PortNames[i]) return true;
  }
  return false;
}

void AskPrinterPort(dos::Console& con, std::string& portName) {
  // Esc gets out only when portName already holds a port: with "LPT2" it keeps LPT2, with "CON"
  // the list comes back.
  do {
    int n = PickFromTable(con, 40, "Select the output port", 5, PortNames);
    if (n > 0) portName = PortNames[n - 1];
  } while (!IsPort(portName));
}

void AskOutputFile(dos::Console& con, std::string& portName) {
  std::string path;
  if (EditText(con, 19, 2, "Path name of output file: ", 8, 50, path)) portName = path;
}

bool IsFloppyDrive(const std::string& path) {
  // The case is folded first, so "b:\DIR" counts as a floppy path; an empty path does not.
  return !path.empty() && static_cast<unsigned char>(dos::UpperAscii(path[0])) < 'C';
}

void AskForDisk(dos::Console& con) {
  dos::MoveCursor(con, 5, 18);
  dos::WriteText(con, "Please insert the disk to process, press <ENTER> to continue ");
  WaitForEnter(con);
  ClearFromRow(con, 18);
}

}  // namespace

void AskListingType(dos::Console& con, char& listingType) {
  PickLetter(con, 42, "Select the type of directory", 7, ListingTypeNames, listingType);
}

void AskDestination(dos::Console& con, char& destination, std::string& portName) {
  PickLetter(con, 40, "Output destination", 5, DestinationNames, destination);
  if (destination == kDestinationScreen) portName = "CON";
}

void AskPort(dos::Console& con, char destination, std::string& portName, bool& toTextFile) {
  switch (destination) {
    case kDestinationEpsonFx:
    case kDestinationEpsonLq:
    case kDestinationHp:
      AskPrinterPort(con, portName);
      toTextFile = false;
      break;
    case kDestinationScreen:
      portName = "CON";
      toTextFile = false;
      break;
    case kDestinationTextFile:
      AskOutputFile(con, portName);
      toTextFile = true;
      break;
    default:
      break;
  }
}

void AskIncludeList(dos::Console& con, std::string& includeList) {
  dos::SetForeground(con, kLightCyan);
  WriteHeading(con, "Include files of type (BAT EXE COM, etc.)");
  std::string text = includeList;
  if (!EditText(con, 16, 5, "Type(s)? ", 10, 64, text)) return;
  includeList = dos::UpperAscii(text);
}

void AskStartPath(dos::Platform& plat, std::string& startPath) {
  dos::SetForeground(plat.con, kLightCyan);
  // Declared outside the loop, so a rejected path goes back into the field to be corrected, while
  // startPath keeps its old value.
  std::string text = startPath;
  for (;;) {
    WriteHeading(plat.con,
                 "Start at what path (A:\\, B:\\Dir, C:\\Dir\\SDir, etc.); <ESC> to backup");
    if (!EditText(plat.con, 16, 5, "Path? ", 7, 64, text)) return;
    if (text.size() == 1) text += ':';
    if (!text.empty() && text.back() == '\\') text.pop_back();
    if (CheckStartPath(plat, text)) {
      startPath = text;
      return;
    }
  }
}

bool CheckStartPath(dos::Platform& plat, const std::string& path) {
  if (IsFloppyDrive(path)) {
    AskForDisk(plat.con);
    // Drives count from 0, so 'B' gives 1. The change of disk is announced before the path is
    // tried, so the check concerns the disk just put in.
    dos::DiskInserted(plat.dos, dos::UpperAscii(path[0]) - 'A');
  }
  return ReachStartPath(plat, path);
}

bool ReachStartPath(dos::Platform& plat, const std::string& path) {
  // The disk as it is now, not as it was last listed: the path may have gone since.
  dos::ForgetNames(plat.dos);
  std::string root = path.substr(0, 2) + "\\";
  // Going to the root first keeps a path without a leading backslash, such as "C:", from depending
  // on the directory that was current on the drive. A failing root skips the second change, so one
  // message covers both cases.
  bool ok = dos::ChangeDir(plat.dos, root) == 0 && dos::ChangeDir(plat.dos, path) == 0;
  if (!ok) MessageBox(plat.con, path + " is an invalid path!");
  return ok;
}

void AskSortOption(dos::Console& con, char& sortOption) {
  PickLetter(con, 40, "Select a Sort Option", 7, SortOptionNames, sortOption);
}
