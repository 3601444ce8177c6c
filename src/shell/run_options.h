// SPDX-License-Identifier: GPL-3.0-or-later
// The options of "torviks run", named after the menu's items and taking the values its lists
// offer: the words of a list, its letters, or a short word for each item.
#pragma once

#include <string>
#include <vector>

#include "catalogue/settings.h"

struct RunOptions {
  // The run's options as the menu would hold them. The screen stands for standard output,
  // which takes the text file's lines (ToStandardOutput); a printer's port value that is no
  // port name is mapped to LPT1 for the run (PortValue).
  Settings Set;
  bool ToStandardOutput = false;
  std::string PortValue;               // a DOSMAP.INI port value for LPT1, or empty
  std::vector<std::string> Comments;   // --comment, at most two: the tag's lines for every disk
  std::string CommentsFile;            // --comments: host path of the CSV file, or empty
  bool Quiet = false;                  // no progress line
  bool Help = false;                   // -h or --help: the usage, nothing run
  std::vector<std::string> Sources;    // host folders, image files, patterns of image files
};

// Reads the arguments after "run". False with `why` (one line, no line end) for bad usage:
// an unknown option, a value missing or not in its list, a third --comment, a text file
// without --port, a port for the screen. Without --path the start path is A: when sources are
// given (they go in that drive), else C:.
bool ReadRunOptions(const std::vector<std::string>& args, RunOptions& opts, std::string& why);

// The usage of "torviks run" and its options, ending with a line end.
std::string RunUsageText();

// The short words of the lists, one for each letter from 'A' (the Type list has seven).
extern const char* const kTypeWords[7];
extern const char* const kDestinationWords[5];
extern const char* const kSortWords[7];
