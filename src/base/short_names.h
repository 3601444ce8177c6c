// SPDX-License-Identifier: GPL-3.0-or-later
// 8.3 names for host directory entries, made as VFAT short names are, and the per-directory
// name tables that find, open and path resolution share, so what a search shows is what an
// open reaches.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_entry.h"

namespace dos {

class TableSpares;

// One entry of a directory: the medium's own name of it (see media/medium.h, "Names") and its
// DOS form.
struct DirItem {
  NameText MediumName;
  FileEntry Entry;  // Entry.Name is the entry's 8.3 name
};

// An item found gone after it was listed (ParallelListing::ExamineItems) is marked by a size
// no entry has, rather than by a flag of its own, which would take 8 bytes more an item.
constexpr int64_t kGoneSize = -1;
inline bool IsGone(const DirItem& item) {
  return item.Entry.Size == kGoneSize;
}
inline void MarkGone(DirItem& item) {
  item.Entry.Size = kGoneSize;
}

// One slot of a table's index: the item that holds an 8.3 name, -1 for a free slot, and 32
// bits of a hash of the name, so that a look-up reads an item's name only when they match.
// The name itself stays in the item: an index of millions of slots was much of a large
// directory's memory when each slot held its name too.
struct NameSlot {
  uint32_t Tag = 0;
  int32_t Item = -1;
};

// An 8.3 name packed into two numbers: its bytes in order, zero-filled (no name byte is 0).
struct PackedBasis {
  uint64_t Lo = 0;  // bytes 0..7
  uint32_t Hi = 0;  // bytes 8..11
};

// The entries of one directory, listed once.
struct DirTable {
  std::string HostDir;          // the key it is cached under: its drive's root and the path below
  bool Readable = true;         // false: the directory exists but could not be listed
  FileEntry Self;               // the directory's own attributes and time, for "." and ".."
  std::vector<DirItem> Items;   // in the order the host returned them
  std::vector<NameSlot> Slots;  // open-addressing index of Items by 8.3 name
  // False when a lister needs no more of a sub-directory than that it is one (a walk whose
  // layout shows no directory lines): a host drive then takes a directory from its directory
  // entry and does not examine it, which spares a walk one system call a directory.
  bool SubdirDetails = true;
  // The kept storage a large table of it may take (table_spares.h), while whoever fills it
  // has some to lend; null: its storage is made afresh.
  TableSpares* Spares = nullptr;
};

// The basis of a host name's 8.3 name: code page 437, upper case, base 1..8 characters and
// extension 0..3. NeedsTail when the name was changed to fit or is a device name.
struct ShortBasis {
  std::string Base;
  std::string Ext;
  bool NeedsTail = false;
};
ShortBasis MakeBasis(std::string_view hostName);

// True for the base of a DOS device name, given in upper case without an extension: CON,
// LPT1..LPT3, COM1, COM2. No file takes such a name, so none can stand for a device.
bool IsDeviceBase(std::string_view upperBase);

// The DOS form of a host entry from its lstat: directory 10h, archive 20h for regular files,
// read-only 01h when the owner may not write, hidden 02h for a name that begins with "."; the
// modification time in local time; size 0 for directories.
FileEntry HostEntry(const struct stat& st, std::string_view hostName);

// Gives every item of the table a unique 8.3 name (Entry.Name) and builds the index. Names
// that need no tail claim their basis first, in bytewise order of the host names; the others
// then take the lowest free ~N in that order (only they are sorted). An item whose numeric
// tails are all taken (a million clashes) then takes a hashed basis, so no item is lost.
void AssignShortNames(DirTable& table);

// The names AssignShortNames gives a large table, made by several threads at once in
// kShardedNamingRounds rounds. The pieces of a round may run at once on different threads,
// each touching only its own items; a round starts once every piece of the one before has
// ended. Round 0 makes the bases, a range of items a piece; round 1 lets the names that need
// no tail claim their bases, the items split by basis; round 2 gives the numeric tails, the
// items split by the first character and the extension of their bases (no name one such
// group is given can equal a name another is given, so each group's tails, taken in the
// bytewise order of its host names, are those the whole table gives); round 3, one piece and
// only when some item found all its numeric tails taken, names those as AssignShortNames
// does and builds the index. Without round 3 the table has no index (Slots empty): only a
// lister that looks nothing up in the table may name it this way.
struct ShardedNaming {
  size_t Pieces = 0;
  std::vector<PackedBasis> Bases;  // item i's basis name, packed
  std::vector<uint8_t> BasisShard, State;
  std::vector<uint16_t> TailGroup;          // a hash of the group of item i's tails
  std::vector<uint8_t> GroupPiece;          // the piece of round 2 that takes each such hash
  std::vector<std::vector<uint32_t>> Left;  // items round 2 could give no numeric tail, by piece
};
constexpr size_t kShardedNamingRounds = 4;
constexpr size_t kShardedNamingPiecesMax = 255;

// Readies `naming` for the items of `table` in `pieces` pieces a round (1 to
// kShardedNamingPiecesMax).
void BeginShardedNaming(DirTable& table, ShardedNaming& naming, size_t pieces);

// Readies round `round` once the rounds before it have ended, on one thread; returns its
// pieces, 0 when it has nothing to do.
size_t StartShardedRound(const DirTable& table, ShardedNaming& naming, size_t round);

// Runs piece `piece` of round `round`.
void NameShard(DirTable& table, ShardedNaming& naming, size_t round, size_t piece);

// Builds the index of a table whose items carry their 8.3 names already, unique in the table
// (a medium that stores them, such as a FAT disk image). A name of over 12 bytes or with a 0
// byte is no 8.3 name and is not indexed.
void IndexShortNames(DirTable& table);

// The item whose 8.3 name is `upperName` (canonical, see CanonicalDosName), or nullptr.
const DirItem* FindShortName(const DirTable& table, std::string_view upperName);

// A DOS name component (code page 437) in the form the tables hold: upper case, the base cut
// to 8 characters and the extension to 3, as DOS cuts over-long names. "" when it holds a
// character no DOS name may hold, wildcards and blanks included, or is "." or "..".
std::string CanonicalDosName(std::string_view name);

// The host name (UTF-8) for a new entry called `dosName`: its canonical 8.3 form in the case
// given. "" when no host entry of that name would carry exactly that 8.3 name.
std::string HostNameForNew(std::string_view dosName);

// The volume-label form of a host text (UTF-8): upper case, code page 437, trailing blanks
// dropped, at most 11 characters; a character no label may hold (those no name may hold, and
// ".") becomes '_'.
std::string DosLabel(std::string_view hostText);

// A code page 437 byte upper-cased as names are.
uint8_t UpperCp437(uint8_t c);

}  // namespace dos
