// SPDX-License-Identifier: GPL-3.0-or-later
// The prompts of main-menu items 2 to 7: each changes one option (or two) and returns.
#pragma once

#include <string>

#include "dos/platform.h"

// Pick-list of the seven layouts; Esc keeps the current one.
void AskListingType(dos::Console& con, char& listingType);

// Pick-list of the five destinations; Esc keeps the current one. The screen, chosen or kept,
// always sets PortName to "CON".
void AskDestination(dos::Console& con, char& destination, std::string& portName);

// By destination: a printer gets the port list, shown until PortName is a real port; the
// screen gets "CON"; the text file gets an empty path field whose text, unless Esc ends it,
// becomes PortName. ToTextFile is on after the text file (Esc too), off after the others. Any
// other letter does nothing.
void AskPort(dos::Console& con, char destination, std::string& portName, bool& toTextFile);

// The include-list field, upper-cased; Esc keeps the old list.
void AskIncludeList(dos::Console& con, std::string& includeList);

// The start-path field, asked again until CheckStartPath accepts the text or Esc is pressed.
// A lone drive letter gets its colon and one trailing backslash is dropped; case is kept.
void AskStartPath(dos::Platform& plat, std::string& startPath);

// True when `path` can be made current (its drive's root first, then the path itself); it then
// is the current drive and directory. For A: and B: the disk is asked for first; a path that
// fails is reported in the message box as "<path> is an invalid path!".
bool CheckStartPath(dos::Platform& plat, const std::string& path);

// CheckStartPath without asking for a disk: for a start path accepted earlier that may have
// gone away since (a deleted directory, a drive whose folder is missing).
bool ReachStartPath(dos::Platform& plat, const std::string& path);

// Pick-list of the seven sort options; Esc keeps the current one.
void AskSortOption(dos::Console& con, char& sortOption);
