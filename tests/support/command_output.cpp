// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/command_output.h"

#include <cstdio>

namespace testing_support {

// Collects the output in blocks by length, so zero bytes survive; the command's exit status is not
// passed on.
std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace testing_support
