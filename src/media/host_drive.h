// SPDX-License-Identifier: GPL-3.0-or-later
// A drive on a host directory: the Medium that holds an open descriptor of its root and
// opens everything beneath it by descriptor, never through a symbolic link.
#pragma once

#include <memory>
#include <string>

#include "media/medium.h"

namespace dos {

// A host drive on directory `hostRoot` (absolute). The root itself is opened by its path, links
// in it followed, as the user configured it; it is opened at the first Check and again when
// the path comes to name another directory (a medium mounted there). Nothing is opened here.
std::shared_ptr<Medium> MakeHostDrive(const std::string& hostRoot);

}  // namespace dos
