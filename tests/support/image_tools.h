// SPDX-License-Identifier: GPL-3.0-or-later
// Disk image fixtures made at test time by the system's own tools (dosfstools, mtools,
// genisoimage), what those tools say of an image, and the bytes of an image patched in place
// to damage it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/test_platform.h"

namespace testing_support {

// Runs `args[0]` (found in PATH, then in /usr/sbin and /sbin; no shell) with `args`, TZ=UTC
// and MTOOLS_SKIP_CHECK=1 added to the environment and those folders to its PATH; its standard
// output is kept in `out` when given. True when it exits 0.
bool RunTool(const std::vector<std::string>& args, std::string* out = nullptr);

// Overwrites bytes of a file at `offset`; reads `count` bytes from one.
void PatchFile(const std::string& path, uint64_t offset, const std::string& bytes);
std::string ReadFileAt(const std::string& path, uint64_t offset, size_t count);

// A modification time in UTC, "YYYY-MM-DD HH:MM:SS", for the files copied onto an image.
void TouchUtc(const std::string& path, const std::string& when);

// A 1.44 MB floppy image at `img`, its files made in `work`: A.TXT (R, H, S; 2001-02-03
// 04:05:06), longname_b.txt and longname_a.txt copied in that order (so the first holds
// LONGNA~1), an empty NOEXT, the hidden directory SUB with SUB\DEEP\BIG.DAT (5000 bytes),
// the boot sector label BOOTLBL and the volume label "MY FLOPPY".
void MakeSampleFloppy(const TempDir& work, const std::string& img);

// The byte offset of the 32 bytes of a root directory entry of a 1.44 MB floppy image, found by
// its stored 11-byte name ("SUB        "); 0 (and a test failure) when there is none.
uint64_t FloppyRootEntry(const std::string& img, const std::string& stored);

// An ISO 9660 image "work/cd.iso" with the volume identifier "Photos 1999", made with the
// extra genisoimage `options`: README.TXT, NOEXT, AVERYLONGNAME.TEXT, AVERYLONGNAME.TEX2
// and SUBDIR\A.B, each dated as SampleCdTimes says (UTC).
std::string MakeSampleCd(const TempDir& work, const std::vector<std::string>& options);
// The UTC time "YYYY-MM-DD HH:MM:SS" of each entry of the sample CD, by its ISO 9660 name.
const std::map<std::string, std::string>& SampleCdTimes();

// A small tree as an image of each kind, made in `work`: ROOT.TXT, DIR1\DIR2\FILE2.TXT,
// DIR1\DIR2\DIR4\FILE4.TXT and DIR3\FILE3.TXT. MakeFatTree makes a FAT image of `fatBits`
// (12, 16 or 32) at `img`; MakeCdTree makes the ISO 9660 image "work/tree.iso".
void MakeFatTree(const TempDir& work, const std::string& img, int fatBits);
std::string MakeCdTree(const TempDir& work);

// Where the image (FAT or ISO 9660) stores the records of the directory at `dosPath`
// ("DIR1\DIR2", "" for the root): FAT its first cluster (0 for the FAT12/16 root), ISO its
// extent. SetStoredPlace writes `place` into the directory's entry (an ISO 9660 extent in both
// of its byte orders); the directories on the way are read from their first cluster or block.
uint32_t StoredPlace(const std::string& image, const std::string& dosPath);
void SetStoredPlace(const std::string& image, const std::string& dosPath, uint32_t place);

// Overwrites the stored name of the entry at `dosPath` with `bytes`: FAT its 11 name bytes,
// ISO 9660 the bytes before the extension, as many as it had.
void SetStoredName(const std::string& image, const std::string& dosPath, const std::string& bytes);

// Sets the zone this process shows times in, as the program reads it (once, until told to read
// it again); the old one is back at the end.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone);
  ~ZoneScope();
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

// One entry as mdir or isoinfo shows it.
struct ToolRow {
  std::string Name;   // the 8.3 name, upper case (ISO 9660: as stored, without ";1" and ".")
  std::string Shown;  // mdir: the long name, else the short name as it shows it
  bool IsDir = false;
  int64_t Size = 0;
  std::string Date;  // mdir "YYYY-MM-DD", isoinfo "Mon D YYYY"
  std::string Time;  // mdir "H:MM"; isoinfo shows none
};

// Each directory of `mdir -/ -a` or `isoinfo -l` by its DOS path below the root ("" for the
// root, "SUB\DEEP"), with its entries in the tools' order, "." and ".." left out.
std::map<std::string, std::vector<ToolRow>> MdirListing(const std::string& image);
std::map<std::string, std::vector<ToolRow>> IsoinfoListing(const std::string& image);

// The free bytes `mdir` gives for a FAT image ("file.img", or "file.img@@OFFSET" for a
// partition); -1 (and a test failure) when it gives none.
int64_t MdirFreeBytes(const std::string& image);

// The R, H, S and A letters `mattrib -/` gives each entry, by "\DIR\Shown" ("\Shown" at the
// root), as four characters "ASHR" with "." for a bit that is not set.
std::map<std::string, std::string> MattribLetters(const std::string& image);

}  // namespace testing_support
