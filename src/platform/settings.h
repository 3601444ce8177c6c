// The run options every part of the program reads: the Settings record.
#pragma once

#include <string>

struct Settings {
  char ListingType = 'A';        // 'A'..'G', slot of ListingTypeNames
  char Destination = 'D';        // 'A'..'E': Epson FX, Epson LQ, HP, screen, text file
  std::string PortName = "CON";  // a port, "CON", or the output file's path (at most 255)
  bool ToTextFile = false;       // PortName is the path of an output text file
  std::string IncludeList;       // upper-cased extensions; empty lists every entry
  std::string StartPath;         // no trailing backslash, such as "C:" or "C:\DIR"
  char SortOption = 'A';         // 'A'..'G', slot of SortOptionNames
};

// Texts are at most 255 characters; a longer text keeps its first characters.
inline std::string CutText(const std::string& s, size_t maxLen = 255) {
  return s.size() > maxLen ? s.substr(0, maxLen) : s;
}
