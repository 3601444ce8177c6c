// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/host_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace dos {

namespace {

// Chooses the program's folders from path text, the environment and the process's rights, and can
// create them. SettingsFolder rules out installed copies before it tests for write access, and
// returns either programDir or userDir unchanged. Paths are compared as text, with trailing
// slashes dropped; only MakeFolders changes anything on disk.
constexpr char kProgramFolder[] = "torviks";

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

std::string WithoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string Join(const std::string& folder, const std::string& name) {
  std::string dir = WithoutTrailingSlashes(folder);
  // The root already ends in a slash: / and etc give /etc, not //etc.
  return dir == "/" ? dir + name : dir + "/" + name;
}

// True when `dir` is `top` or lies beneath it.
bool IsWithin(const std::string& dir, const std::string& top) {
  // The slash test keeps /usrlocal out of /usr, while /usr/bin is in.
  return dir.compare(0, top.size(), top) == 0 &&
         (dir.size() == top.size() || dir[top.size()] == '/');
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string UserConfigFolder(const char* xdgConfigHome, const char* home) {
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
  if (IsAbsolute(xdgConfigHome)) return Join(xdgConfigHome, kProgramFolder);
  if (IsAbsolute(home)) return Join(Join(home, ".config"), kProgramFolder);
  return "";
}

std::string UserConfigFolder() {
  const char* home = getenv("HOME");
  if (home == nullptr || *home == 0) {
    struct passwd* pw = getpwuid(geteuid());
    // pw_dir points into storage the C library reuses, so it is passed on at once and not kept.
    home = pw != nullptr ? pw->pw_dir : nullptr;
  }
  return UserConfigFolder(getenv("XDG_CONFIG_HOME"), home);
}

bool IsInstalledProgramFolder(const std::string& programDir, const std::string& installBinDir) {
  std::string dir = WithoutTrailingSlashes(programDir);
  // An empty installBinDir would otherwise match an empty programDir.
  if (!installBinDir.empty() && dir == WithoutTrailingSlashes(installBinDir)) return true;
  for (const char* top : {"/usr", "/opt", "/snap"}) {
    if (IsWithin(dir, top)) return true;
  }
  return false;
}

std::string SettingsFolder(const std::string& programDir, const std::string& userDir,
                           const std::string& installBinDir) {
  if (IsInstalledProgramFolder(programDir, installBinDir)) return userDir;
  // The effective ids and capabilities decide, as they decide the writes themselves.
  bool writable = faccessat(AT_FDCWD, programDir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  return writable ? programDir : userDir;
}

bool MakeFolders(const std::string& dir) {
  if (dir.empty() || dir[0] != '/') return false;
  // Starts past the leading slash: /a/b makes /a, then, with no slash left, /a/b itself.
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST may have come from a plain file of that name.
  return IsFolder(dir);
}

}  // namespace dos
