// Path walking over the name tables, shared by the drive, search and file services.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_drives.h"

namespace dos {

struct DirTable;
class DirHandle;
class DriveKind;

// Splits a leading "X:" off `path`: `drive` is 0 for A: (the current drive when none is named)
// and `rest` what follows. kInvalidDrive for a character before ":" that is no letter.
int SplitDrive(const Dos& dos, std::string_view path, int& drive, std::string_view& rest);

// 0 when the drive can be used; kInvalidDrive when it does not exist, kDriveNotReady when it
// holds no disk (or its host directory is gone).
int CheckDrive(Dos& dos, int drive);

// The medium of an existing drive (0 = A:), made from its HostRoot when it has none yet.
DriveKind& KindOf(Dos& dos, int drive);

// A medium path joined with one more name ("" and "W" give "W", "W" and "B" give "W/B").
std::string JoinMedium(const std::string& dir, const std::string& name);

// Opens the directory that holds the resolved entry, or (`itself`) the resolved directory.
int OpenResolvedDir(Dos& dos, const Resolved& r, bool itself, DirHandle& out);

// The name table of a DOS directory, listed afresh (only when `list` is set), so a search
// sees the directory as it is. `atRoot` tells whether it is its drive's root. Returns 0,
// kPathNotFound, kInvalidDrive or kDriveNotReady.
int SearchTable(Dos& dos, std::string_view dirPath, bool list,
                std::shared_ptr<const DirTable>& table, bool& atRoot, int& drive);

// The last component of a DOS path (after the last "\", "/" or drive colon).
std::string_view LastComponent(std::string_view path);

// The device a name stands for ("CON" for "" and "con:", "LPT1" for "C:\\X\\lpt1.txt"), or ""
// when it names a disk file or directory.
std::string DeviceOf(const std::string& name);

// Tells the name tables that the program created, changed or removed an entry of the
// directory that holds `r`.
void NoteHostChange(Dos& dos, const Resolved& r);

// The same for a change in the host folder `hostDir`, for a drive whose root it is.
void NoteHostFolderChange(Dos& dos, const std::string& hostDir);

}  // namespace dos
