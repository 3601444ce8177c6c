// SPDX-License-Identifier: GPL-3.0-or-later
// The patterns `find` takes: DOS wildcards or a plain piece of a name, without regard to case.
#pragma once

#include <string_view>

namespace store {

// True when `pattern` names the entry. A pattern with "*" or "?" is matched against the 8.3
// name as DOS matches one (with a ".", base and extension apart, "?" also matching nothing at
// the end of a part: DOOM?.* finds DOOM.EXE and DOOM2.WAD; without one, against the whole
// name) and against the long name as a shell matches one ("*" any run of characters, "?" one
// character). A pattern without them is a piece of either name. Case is ignored for ASCII
// letters; an empty pattern names every entry.
bool PatternNamesEntry(std::string_view pattern, std::string_view shortName,
                       std::string_view longName);

}  // namespace store
