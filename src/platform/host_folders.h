// Where the program's own files live on the host: the settings folder and the user's
// configuration folder.
#pragma once

#include <string>

namespace dos {

// The program's folder in the user's configuration: `xdgConfigHome`/torviks when that holds an
// absolute path, else `home`/.config/torviks; "" when neither is usable. The arguments are the
// values of XDG_CONFIG_HOME and HOME, and may be null.
std::string UserConfigFolder(const char* xdgConfigHome, const char* home);

// The same from this process's environment (HOME from the password database when unset).
std::string UserConfigFolder();

// The folder of TORVIKS.INI: `programDir` when the user may create and replace files there (a
// portable copy), else `userDir`.
std::string SettingsFolder(const std::string& programDir, const std::string& userDir);

// Makes the absolute folder `dir` and any missing parents, new ones readable by the user only.
// True when it exists as a folder afterwards.
bool MakeFolders(const std::string& dir);

}  // namespace dos
