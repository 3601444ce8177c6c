// SPDX-License-Identifier: GPL-3.0-or-later
// The run options every part of the program reads: the Settings record.
#pragma once

#include <string>

// The option letters by name. Each option is stored as its letter, as the settings file holds
// it; 'A' is the first item of its pick-list and slot 1 of its name table.
constexpr char kListingWithSubdirs = 'A';     // "Directory including sub-directories"
constexpr char kListingWithoutSubdirs = 'B';  // "Directory WITHOUT sub-directories"
constexpr char kListingIndex = 'C';           // "Disk index (columns with Name.ext)"
constexpr char kListingLabel = 'D';           // "Disk label (smaller than index)"
constexpr char kListingTree = 'E';            // "Directory TREE"
constexpr char kListingTagWide = 'F';         // the 3 1/2" disk tag
constexpr char kListingTagNarrow = 'G';       // the 2 3/4" disk tag
constexpr char kLastListingType = kListingTagNarrow;

constexpr char kDestinationEpsonFx = 'A';
constexpr char kDestinationEpsonLq = 'B';
constexpr char kDestinationHp = 'C';
constexpr char kDestinationScreen = 'D';
constexpr char kDestinationTextFile = 'E';
constexpr char kLastDestination = kDestinationTextFile;

constexpr char kSortNone = 'A';
constexpr char kSortNameExtension = 'B';
constexpr char kSortExtensionName = 'C';
constexpr char kSortDateUp = 'D';
constexpr char kSortDateDown = 'E';
constexpr char kSortSizeUp = 'F';
constexpr char kSortSizeDown = 'G';

struct Settings {
  char ListingType = kListingWithSubdirs;  // 'A'..kLastListingType
  char Destination = kDestinationScreen;   // 'A'..kLastDestination
  std::string PortName = "CON";            // a port, "CON", or the output file's path (at most 255)
  bool ToTextFile = false;                 // PortName is the path of an output text file
  std::string IncludeList;                 // upper-cased extensions; empty lists every entry
  std::string StartPath;                   // no trailing backslash, such as "C:" or "C:\DIR"
  char SortOption = kSortNone;             // 'A'..kSortSizeDown
};

// Letters that name an item of their list.
constexpr bool IsListingTypeLetter(char c) {
  return c >= 'A' && c <= kLastListingType;
}
constexpr bool IsDestinationLetter(char c) {
  return c >= 'A' && c <= kLastDestination;
}

// The Epson FX, Epson LQ and HP printers, as against the screen and the text file.
constexpr bool IsPrinterDestination(char destination) {
  return destination == kDestinationEpsonFx || destination == kDestinationEpsonLq ||
         destination == kDestinationHp;
}

// The two disk-tag layouts, which write a tag instead of a listing.
constexpr bool IsTagLayout(char listingType) {
  return listingType == kListingTagWide || listingType == kListingTagNarrow;
}

// The index and label layouts: names in columns, at 8 lines an inch on a printer.
constexpr bool IsIndexLayout(char listingType) {
  return listingType == kListingIndex || listingType == kListingLabel;
}

// The layouts with one full line an entry: size, date, time and attributes.
constexpr bool IsEntryLineLayout(char listingType) {
  return listingType == kListingWithSubdirs || listingType == kListingWithoutSubdirs;
}

// The layout whose sections show sub-directories as lines of their own, with their dates.
constexpr bool ListsSubdirEntries(char listingType) {
  return listingType == kListingWithoutSubdirs;
}

// The layouts that list every sub-directory in a section of its own; the layout without
// sub-directories lists them as entries instead, and the tags list nothing.
constexpr bool DescendsIntoSubdirs(char listingType) {
  return listingType == kListingWithSubdirs || IsIndexLayout(listingType) ||
         listingType == kListingTree;
}

// Texts are at most 255 characters; a longer text keeps its first characters.
inline std::string CutText(const std::string& s, size_t maxLen = 255) {
  return s.size() > maxLen ? s.substr(0, maxLen) : s;
}
