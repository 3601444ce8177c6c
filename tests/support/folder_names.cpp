// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_names.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>

namespace testing_support {

// Reads the folder entry by entry and sorts at the end, because readdir gives no fixed order and
// tests compare whole lists.
std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        names.push_back(e->d_name);
      }
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support
