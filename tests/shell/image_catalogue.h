// SPDX-License-Identifier: GPL-3.0-or-later
// Catalogues of image drives for comparing one image with another: the drives mapped as
// DOSMAP.INI lines, a catalogue of a drive written to a text file, and its body without the
// drive's letter.
#pragma once

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "catalogue/settings.h"
#include "dos/dos_config.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "support/test_platform.h"
#include "text_file_run.h"

namespace image_catalogue {

using testing_support::TestPlatform;

inline bool HaveTool(const std::string& name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    if (access((dir + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

inline void MapDrives(TestPlatform& tp, const std::string& lines) {
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(tp.Plat.dos, lines, tp.Root.Path(), error)) << error;
}

// The catalogue of drive `drive` ("D") with its files sorted by name, as a text file.
inline std::string Catalogue(TestPlatform& tp, const std::string& drive) {
  tp.Root.MakeDir("OUT");
  Program prog(tp.Plat);
  UseTextFile(prog, kListingWithSubdirs, "C:\\OUT\\" + drive + ".TXT");
  prog.Set.SortOption = kSortNameExtension;
  prog.Set.StartPath = drive + ":";
  ProcessDisk(prog);
  return tp.Root.ReadFile("OUT/" + drive + ".TXT");
}

// The catalogue below its header line and above its disk line, its drive letter as "X".
inline std::string Body(const std::string& catalogue, const std::string& drive) {
  size_t from = catalogue.find("\r\n", 2);
  size_t to = catalogue.find("Entire disk:");
  if (from == std::string::npos || to == std::string::npos) return "no catalogue: " + catalogue;
  std::string body = catalogue.substr(from, to - from);
  std::string key = "\r\n" + drive + ":";
  for (size_t at = body.find(key); at != std::string::npos; at = body.find(key, at + 1)) {
    body.replace(at + 2, drive.size(), "X");
  }
  return body;
}

}  // namespace image_catalogue
