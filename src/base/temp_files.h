// SPDX-License-Identifier: GPL-3.0-or-later
// Files that appear under their name only when whole: written under a name of their own in
// the same folder, then renamed, so nobody ever meets half a document under the real name.
#pragma once

#include <string>

#include "base/unique_fd.h"

namespace dos {

// "FOLDER/.NAME" + `suffix` for `path` "FOLDER/NAME": a hidden name beside it that never ends as
// NAME does, so nothing takes a file of that name for a finished one.
std::string HiddenBeside(const std::string& path, const std::string& suffix);

// Creates the file `path`, which must not exist yet (a link there is not followed), with mode
// 0666 less the umask as every file the program makes: the descriptor (write-only,
// close-on-exec), or none with errno (EEXIST when an entry has that name).
UniqueFd CreateNewFile(const std::string& path);

// Creates a new empty file in the folder of `path` under a hidden name made for it alone
// (".NAME.XXXXXX": it never ends as NAME does and never stands for a finished file), with mode
// 0666 less the umask as every file the program makes, never through a link. The descriptor
// (write-only, close-on-exec), or none with errno; `temp` is its path.
UniqueFd CreateTempFile(const std::string& path, std::string& temp);

// Gives the file `temp` the name `path` only while no entry of any kind has that name, in one
// step: 0, or -1 with errno (EEXIST when the name is taken). `temp` is gone after a success.
int TakeFreeName(const std::string& temp, const std::string& path);

}  // namespace dos
