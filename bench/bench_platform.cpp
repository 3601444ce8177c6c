// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_platform.h"

#include <sys/stat.h>

void StartBenchPlatform(dos::Platform& plat, dos::HeadlessBackend& keys, const std::string& cDrive,
                        const std::string& progDir) {
  mkdir(progDir.c_str(), 0755);
  dos::InitDefaultDrives(plat.dos, cDrive, progDir, "torviks");
  dos::InitConsole(plat.con, &keys);
}
