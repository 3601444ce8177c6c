// SPDX-License-Identifier: GPL-3.0-or-later
// The platform a benchmark runs the program on.
#pragma once

#include <string>

#include "dos/platform.h"
#include "screen/headless_backend.h"

// Drive C: on the host folder `cDrive` and the program's own folder (Z:) on `progDir`, made
// when it is missing, with `keys` as the console's backend, never shown.
void StartBenchPlatform(dos::Platform& plat, dos::HeadlessBackend& keys, const std::string& cDrive,
                        const std::string& progDir);
