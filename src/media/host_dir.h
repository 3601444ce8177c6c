// SPDX-License-Identifier: GPL-3.0-or-later
// Host directories reached by descriptor. Every open is made relative to an open directory and
// stays beneath it: no symbolic link is followed on the way or at the end, and no ".." or
// absolute path can lead out. Directories are read with getdents64 straight into a table.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/dos_errors.h"
#include "base/short_names.h"
#include "base/unique_fd.h"

namespace dos {

// How a path beneath a directory is opened: one openat2 call with RESOLVE_BENEATH,
// RESOLVE_NO_SYMLINKS and RESOLVE_NO_MAGICLINKS where the kernel has it, else one
// openat(..., O_NOFOLLOW) per component. Chosen once, at the first open; a path too long for
// openat2 (PATH_MAX) is opened a component at a time either way.
enum class BeneathMethod { Openat2, PerComponent };
BeneathMethod ChosenBeneathMethod();

// For tests and benchmarks, before any other thread opens anything: forces one method (the
// per-component walk works on every kernel).
void UseBeneathMethod(BeneathMethod method);

// Opens `relPath` beneath the directory `dirFd`: host names joined by "/" (one name is the
// common case), "." for `dirFd` itself. `flags` are open(2) flags; O_CLOEXEC and O_NOFOLLOW are
// always added. A link anywhere on the way or at the end fails with ELOOP (or ENOTDIR); an
// empty part, "..", or a leading "/" fails with EXDEV before anything is opened.
// Returns the new descriptor, or none with errno set.
UniqueFd OpenBeneath(int dirFd, std::string_view relPath, int flags, mode_t mode = 0);

// Reads the open directory `dirFd` (opened for reading) into `items`: every entry but "." and
// "..", in the host's order, each from one fstatat that never follows a link (an entry gone
// meanwhile is left out; one that cannot be examined keeps what the directory told of it).
// Without `subdirDetails` an entry the directory tells is a sub-directory is taken as one
// without an fstatat (its time is the DOS epoch). No 8.3 names are assigned. Returns 0 or the
// errno of the failed read.
int ReadHostDir(int dirFd, std::vector<DirItem>& items, bool subdirDetails = true);

// ReadHostDir in two steps, so that threads can share the stats of a large directory.
// ReadHostNames appends the names of the open directory `dirFd` and what their directory
// entries tell (directory or regular file), calling `admit` with the count of each batch
// read and the number of leading items that stay where they are until its next call (or for
// good, at the last); it stops early, `admitted` false, when `admit` says no. Returns 0 or
// the errno of the failed read, leaving what it had read. ExamineHostItems gives items [first,
// last) their DOS form from one fstatat each, relative to `dirFd`, leaving an entry that cannot be
// examined as it was listed and marking one that is gone (MarkGone), and returns how many
// it marked; without `subdirDetails` the items listed as sub-directories are left as listed.
// A large listing takes kept storage from `spares`, when there are any (table_spares.h).
int ReadHostNames(int dirFd, std::vector<DirItem>& items,
                  const std::function<bool(size_t count, size_t stable)>& admit, bool& admitted,
                  TableSpares* spares);
size_t ExamineHostItems(int dirFd, std::vector<DirItem>& items, size_t first, size_t last,
                        bool subdirDetails = true);

// Lists the host directory `hostDir` given by its whole path, as a drive's root or the
// program's folder is: one open of the path (a link followed only with `followRoot`), then as
// ReadHostDir, with 8.3 names assigned. 0, or kPathNotFound when it is missing or no
// directory; an unreadable directory gives 0 and a table with Readable false and no items.
DosError BuildDirTable(const std::string& hostDir, bool followRoot, std::shared_ptr<DirTable>& out);

// The system calls this thread has made through this unit, so tests can count the cost of a
// walk per directory instead of timing it.
struct HostCallCounts {
  long Opens = 0;  // openat and openat2 calls
  long Reads = 0;  // getdents64 calls
  long Stats = 0;  // fstatat calls on directory entries
};
HostCallCounts& HostCalls();

}  // namespace dos
