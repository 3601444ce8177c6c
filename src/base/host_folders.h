// SPDX-License-Identifier: GPL-3.0-or-later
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

// True when `programDir` is the folder of an installed copy, whose folder is never written to
// whoever may write there (root may write in /usr/bin): the folder the build installs its
// programs in, `installBinDir` (an absolute path; "" for none), or a folder in /usr, /opt or
// /snap, where packages put theirs.
bool IsInstalledProgramFolder(const std::string& programDir, const std::string& installBinDir);

// The folder of TORVIKS.INI: `programDir` when it is no installed copy's folder and the user
// may create and replace files there (a portable copy), else `userDir`.
std::string SettingsFolder(const std::string& programDir, const std::string& userDir,
                           const std::string& installBinDir);

// Makes the absolute folder `dir` and any missing parents, new ones readable by the user only.
// True when it exists as a folder afterwards.
bool MakeFolders(const std::string& dir);

}  // namespace dos
