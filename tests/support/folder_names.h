// SPDX-License-Identifier: GPL-3.0-or-later
// What a host folder holds, as a test sees it.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The names of the entries in the host folder `dir`, "." and ".." aside, sorted bytewise; none
// when it cannot be read.
std::vector<std::string> FolderNames(const std::string& dir);

}  // namespace testing_support
