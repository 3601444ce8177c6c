// SPDX-License-Identifier: GPL-3.0-or-later
// What a shell command prints, for tests that read their results back with other tools.
#pragma once

#include <string>

namespace testing_support {

// Everything `command` (run by the shell) writes to its standard output; empty when it cannot
// be started.
std::string CommandOutput(const std::string& command);

}  // namespace testing_support
