// SPDX-License-Identifier: GPL-3.0-or-later
#include "sectors/proc_fd_path.h"

#include <cstdio>

namespace sectors {

// Builds the name in a 32-byte buffer with room to spare: 14 characters of prefix, at most 11 for
// an int and the terminator make 26.
std::string ProcFdPath(int fd) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return path;
}

}  // namespace sectors
