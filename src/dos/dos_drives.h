// SPDX-License-Identifier: GPL-3.0-or-later
// Drives mapped to host directories, the current drive and directory, path resolution.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dos_errors.h"
#include "base/file_entry.h"
#include "media/medium.h"
#include "printer/printer_page.h"

namespace dos {

struct NameCache;  // per-directory 8.3 name tables (name_cache.h)
struct DirTable;   // one directory's 8.3 name table (short_names.h)

struct Drive {
  bool Exists = false;
  bool Ready = false;      // an existing drive without a disk is not ready (A: and B: by default)
  std::string Source;      // what the drive is made from: its root's host folder or an image file
  std::string Label;       // from DOSMAP.INI label=, else empty (looked up on the host)
  std::string CurrentDir;  // DOS path below the root, without drive and leading "\", e.g. "W\B"
  // The medium mounted on the drive, reached only through its operations. A host drive is
  // made from Source at its first use (and made again when Source is changed); any other
  // medium (a disk image) is set here, with Source holding what it was made from (its Source()).
  std::shared_ptr<Medium> Mounted = nullptr;
  int Line = 0;  // the line of DOSMAP.INI that mapped the drive; 0 for a default
};

struct PortSheet;  // a sheet port's document for the session (dos_files.h)

// Host path of a device port (LPT1..LPT3, COM1, COM2): a file or device path, or "|command".
struct PortMap {
  std::string Name;    // "LPT1"
  std::string Target;  // "/dev/lp0", "|lp -d office -o raw"
  int Line = 0;        // the line of DOSMAP.INI that gave it
};

struct Dos {
  Drive Drives[26];
  int CurrentDrive = 2;  // 0 = A:
  std::vector<PortMap> Ports;
  std::string DosMapFile;                  // host path of the DOSMAP.INI read, "" for none
  std::string ProgramPath;                 // DOS path of the executable, e.g. "Z:\TORVIKS"
  std::string SettingsDir;                 // host folder of TORVIKS.INI, reached by no drive
  std::shared_ptr<Medium> SettingsMedium;  // that folder held open, made at its first use
  std::optional<DosDateTime> FixedClock;   // set by tests; otherwise the host clock
  std::shared_ptr<NameCache> Names;
  PdfRenderer RenderPdf = nullptr;       // draws the pages of "pdf:" ports; without it they fail
  PageDrawerMaker MakeDrawer = nullptr;  // draws sheet ports' pages, fonts kept; else RenderPdf
  // The documents of sheet ports by port name ("LPT2"), each from the port's first open to the
  // session's end.
  std::map<std::string, std::shared_ptr<PortSheet>> Sheets;
  // The catalogue database's host path: its default place, set at start-up, or DOSMAP.INI's
  // CATALOGUE line; "" for none (nothing is recorded, as in tests that set none). CatalogueOff
  // when that line says "off": no disk is recorded, the queries still read the database.
  std::string CataloguePath;
  bool CatalogueOff = false;
};

// Default drives: C: = startDir, A: and B: not ready, Z: = programDir (host paths, absolute);
// C: current; ProgramPath "Z:\" and the 8.3 name of programFile; the settings folder is
// programDir; no name tables cached.
void InitDefaultDrives(Dos& dos, const std::string& startDir, const std::string& programDir,
                       const std::string& programFile);

// The current drive's letter, ":\" and its current directory ("C:\W\B", "C:\" at the root).
std::string GetCurrentDir(const Dos& dos);

// The DOS change-directory service: "D:" selects drive D; "D:\X" or "X\Y" or "\X" changes that
// drive's current directory (and selects the drive when one is named); "" changes nothing.
// Returns 0 or kInvalidDrive, kDriveNotReady, kPathNotFound.
DosError ChangeDir(Dos& dos, const std::string& path);

// Resolves a DOS path (file or directory, relative or absolute) to an entry of its drive.
// `mustExist` false allows the last component to be missing (for creating a file); then
// `Name` is the new entry's medium name, called as given (cut to 8.3). Never resolves outside
// the drive's root. Returns 0, kInvalidDrive, kDriveNotReady, kPathNotFound (a directory on
// the way is missing, or a name no DOS file may have) or kFileNotFound (the last component).
struct Resolved {
  int Drive = 0;
  std::string Dir;       // medium path of the directory holding the entry ("" at the root)
  std::string Name;      // the entry's medium name; "" when the path is the root itself
  std::string HostPath;  // where that is on the host, for messages and tests; never opened
  bool Exists = false;
  bool IsDirectory = false;
  std::string DosPath;  // the 8.3 names below the root, joined by "\" ("W\B"); "" at the root
  uint8_t Attr = 0;     // attributes of an existing entry, as a search shows them
};
DosError ResolvePath(Dos& dos, const std::string& path, bool mustExist, Resolved& out);

// File attributes of a path (for "does it exist"): 0 and the DOS attributes, or an error code.
DosError GetFileAttr(Dos& dos, const std::string& path, uint8_t& attr);

// Free (available to the user) and total bytes of a drive, 0 = current drive, 1 = A:.
// Returns 0, kInvalidDrive or kDriveNotReady.
DosError DiskFree(Dos& dos, int drive, int64_t& freeBytes, int64_t& totalBytes);

// Volume label of a drive, 0 = A: (as Dos::CurrentDrive): DOSMAP.INI label=, else the label
// of the host filesystem whose mount point is the drive's root, else "". Upper case, code page
// 437, at most 11 characters.
std::string VolumeLabelOf(Dos& dos, int drive);

// The user was asked to put a disk in drive `drive` (0 = A:) and said it is there. A drive on a
// series of disk images has the next one in it; the drive's current directory is its root
// again and no name table of the disk before is kept.
void DiskInserted(Dos& dos, int drive);

// Forgets cached name tables, so the next access lists the host directories again.
void ForgetNames(Dos& dos);

// Path walking over the name tables, shared by the drive, search and file services:

// Splits a leading "X:" off `path`: `drive` is 0 for A: (the current drive when none is named)
// and `rest` what follows. kInvalidDrive for a character before ":" that is no letter.
DosError SplitDrive(const Dos& dos, std::string_view path, int& drive, std::string_view& rest);

// 0 when the drive can be used; kInvalidDrive when it does not exist, kDriveNotReady when it
// holds no disk (or its host directory is gone).
DosError CheckDrive(Dos& dos, int drive);

// The medium mounted on an existing drive (0 = A:), a host drive made from its Source when it
// has none yet.
Medium& MediumOf(Dos& dos, int drive);

// What drive `drive` (0 = A:) is and holds, for the drive check (`torviks drives`), after the
// check every service makes (CheckDrive): its medium's State; for a drive that does not exist
// only NotReady, "no such drive", and for one that exists without a mapping (A: and B: by
// default) "not mapped".
MediumState DriveState(Dos& dos, int drive);

// A medium path joined with one more name ("" and "W" give "W", "W" and "B" give "W/B").
std::string JoinMedium(const std::string& dir, const std::string& name);
// JoinMedium into `out`, reusing its room.
void JoinMediumInto(std::string& out, const std::string& dir, const std::string& name);

// Opens the directory that holds the resolved entry, or (`itself`) the resolved directory.
DosError OpenResolvedDir(Dos& dos, const Resolved& r, bool itself, DirHandle& out);

// The name table of a DOS directory, listed afresh (only when `list` is set), so a search
// sees the directory as it is. `atRoot` tells whether it is its drive's root. Returns 0,
// kPathNotFound, kInvalidDrive or kDriveNotReady.
DosError SearchTable(Dos& dos, std::string_view dirPath, bool list,
                     std::shared_ptr<const DirTable>& table, bool& atRoot, int& drive);

// The last component of a DOS path (after the last "\", "/" or drive colon).
std::string_view LastComponent(std::string_view path);

// Tells the name tables that the program created, changed or removed an entry of the
// directory that holds `r`.
void NoteHostChange(Dos& dos, const Resolved& r);

// The same for a change in the host folder `hostDir`, for a drive whose root it is.
void NoteHostFolderChange(Dos& dos, const std::string& hostDir);

}  // namespace dos
