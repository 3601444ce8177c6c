// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/name_tables.h"

// Holds the menu texts and turns option letters into texts and pick-list positions into letters.
// Slots left unnamed stay empty strings.
const NameTable ListingTypeNames = {
    "Directory including sub-directories",
    "Directory WITHOUT sub-directories",
    "Disk index (columns with Name.ext)",
    "Disk label (smaller than index)",
    "Directory TREE",
    "Disk tag (3 1/2\" wide)",
    "Disk tag (2 3/4\" wide)",
};

const NameTable DestinationNames = {
    "Epson FX printer", "Epson LQ printer", "HP printer", "Screen", "Text file",
};

const NameTable PortNames = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};

const NameTable SortOptionNames = {
    "None",
    "Name & Extension",
    "Extension & Name",
    "Date (increasing)",
    "Date (decreasing)",
    "Size (increasing)",
    "Size (decreasing)",
};

const std::string& NameOfLetter(const NameTable& table, char letter) {
  // Static because the function returns a reference, which has to outlive the call.
  static const std::string kNone;
  // 'C' has code 67, so it gives slot 3 and table[2]; '@' gives 0 and 'T' gives 20, both outside
  // 1..19.
  int slot = static_cast<unsigned char>(letter) - 64;
  if (slot < 1 || slot > kNameSlots) return kNone;
  return table[slot - 1];
}

char LetterOfItem(int n) {
  return static_cast<char>(64 + n);
}
