// SPDX-License-Identifier: GPL-3.0-or-later
// The disk inside a floppy container or a CD image, read by the sector helper program
// (torviks-sectors), which links the GPL-only libraries that read those formats and so runs
// as a process of its own. It is handed the descriptor the drive holds and one end of a socket
// pair, says what it found, and answers sector reads until the source closes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/sector_source.h"

namespace dos {

// The helper's file name.
extern const char kSectorHelperName[];

// The helper in the first of `folders` that holds one as an executable file; "" when none does.
std::string FindSectorHelper(const std::vector<std::string>& folders);

// The helper beside the running executable, else in libexec/torviks beside the executable's
// folder, else in the folder the build installs it in; "" when none holds one.
std::string SectorHelperPath();

// Starts the helper at `helperPath` on the image open as `fd` (which the helper gets as it is,
// never reopened here); `hostPath` is the path the drive was given, for the files a cue sheet
// names. The source of the disk the helper found, or null with `why` set: the helper's reason
// ("ImageDisk container, but sector 0 is missing"), "" when the file is nothing the helper
// knows, or what went wrong with the helper itself. When the helper finds the sectors at equal
// steps in a file (a BIN track) and hands that file over, they are read from it here and the
// helper ends at once. Otherwise reads are one round trip at a time, a
// sector the container holds no good copy of makes a read stop short with EIO, and a helper
// that dies, stops answering or answers garbage makes every read from then on fail. The helper
// ends when the source does.
std::unique_ptr<SectorSource> OpenHelperSource(const std::string& helperPath, int fd,
                                               const std::string& hostPath, std::string* why);

}  // namespace dos
