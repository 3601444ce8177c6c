// SPDX-License-Identifier: GPL-3.0-or-later
// The name under /proc by which this process reaches a descriptor it holds, for the libraries
// that open their files only by name.
#pragma once

#include <string>

namespace sectors {

// "/proc/self/fd/N".
std::string ProcFdPath(int fd);

}  // namespace sectors
