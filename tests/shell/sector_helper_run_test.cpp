// SPDX-License-Identifier: GPL-3.0-or-later
// Runs on drives holding floppy containers and CD images, which the sector helper reads: each
// container of a disk gives byte for byte the catalogue of the raw image it was made from, and a
// damaged one a directory that cannot be read or the drive's reason, never a crash. The floppy
// containers are written by libdsk's dsktrans; the CD images, for which Debian has no writer,
// by the small generators here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "image_catalogue.h"
#include "media/image_drive.h"
#include "support/image_tools.h"
#include "support/test_platform.h"

namespace {

using image_catalogue::Catalogue;
using image_catalogue::HaveTool;
using image_catalogue::MapDrives;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::TestPlatform;

constexpr size_t kFloppySector = 512;
constexpr size_t kFloppyTrackSectors = 18;
constexpr size_t kCdUserBytes = 2048;

// The catalogue of `image` as drive D: of a platform of its own, so that two images give the
// same text when their disks are the same.
std::string DriveCatalogue(const std::string& image) {
  TestPlatform tp;
  MapDrives(tp, "D: = " + image + "\n");
  return Catalogue(tp, "D");
}

std::string DriveWhat(const std::string& image) {
  auto drive = dos::MakeImageDrive(image, {image}, false);
  return drive->Check() == 0 ? drive->State().What : "no disk: " + drive->State().NotReady;
}

// A 1.44 MB raw floppy as an ImageDisk file of 80 cylinders of 2 heads, each track's 18 sectors
// in order; the logical sectors in `missing` are recorded as unavailable.
std::string ImageDiskOf(const std::string& raw, const std::set<size_t>& missing) {
  std::string out = "IMD 1.18: 01/01/2000 00:00:00\r\nmade by the tests\x1a";
  for (size_t track = 0; track * kFloppyTrackSectors * kFloppySector < raw.size(); ++track) {
    out += std::string{'\x03', static_cast<char>(track / 2), static_cast<char>(track % 2),
                       static_cast<char>(kFloppyTrackSectors), '\x02'};
    for (size_t s = 1; s <= kFloppyTrackSectors; ++s) out += static_cast<char>(s);
    for (size_t s = 0; s < kFloppyTrackSectors; ++s) {
      size_t logical = track * kFloppyTrackSectors + s;
      if (missing.count(logical)) {
        out += '\0';
      } else {
        out += '\x01';
        out += raw.substr(logical * kFloppySector, kFloppySector);
      }
    }
  }
  return out;
}

char Bcd(size_t n) {
  return static_cast<char>(n / 10 * 16 + n % 10);
}

// An ISO 9660 image as raw 2352-byte Mode 1 sectors: sync, header (address from 00:02:00 on,
// mode 1), the 2048 bytes, and the error codes left as zeros, which no reader here checks.
std::string RawMode1Of(const std::string& iso) {
  std::string out;
  for (size_t i = 0; i * kCdUserBytes < iso.size(); ++i) {
    size_t lba = i + 150;
    out += std::string("\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00", 12);
    out += std::string{Bcd(lba / 4500), Bcd(lba / 75 % 60), Bcd(lba % 75), '\x01'};
    out += iso.substr(i * kCdUserBytes, kCdUserBytes);
    out += std::string(288, '\0');
  }
  return out;
}

std::string Be32(uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 8), static_cast<char>(v)};
}

// An ISO 9660 image as an NRG image of Nero 5.0, its track of Mode 2 Form 1 sectors without
// their sync and header (2336 bytes: subheader, the 2048 bytes, error codes as zeros) after a
// pregap of 150 sectors, then a track table (ETNF: offset, length, mode 3, first sector) and the
// footer that points to it. Its sectors do not lie where an ISO image's do.
std::string NrgOf(const std::string& iso) {
  const size_t kBlock = 2336, kPregap = 150;
  const std::string kSubheader("\0\0\x08\0\0\0\x08\0", 8);
  std::string track;
  for (size_t i = 0; i * kCdUserBytes < iso.size(); ++i) {
    track += kSubheader + iso.substr(i * kCdUserBytes, kCdUserBytes) + std::string(280, '\0');
  }
  uint32_t start = static_cast<uint32_t>(kPregap * kBlock);
  std::string table = Be32(start) + Be32(static_cast<uint32_t>(track.size())) + Be32(3) +
                      Be32(static_cast<uint32_t>(kPregap)) + Be32(0);
  std::string chunks =
      "ETNF" + Be32(static_cast<uint32_t>(table.size())) + table + "END!" + Be32(0);
  return std::string(start, '\0') + track + chunks + "NERO" +
         Be32(static_cast<uint32_t>(start + track.size()));
}

std::string Cue(const std::string& file, const std::string& mode) {
  return "FILE \"" + file + "\" BINARY\r\n  TRACK 01 " + mode + "\r\n    INDEX 01 00:00:00\r\n";
}

struct FloppyCase {
  std::string Type;   // as dsktrans names it
  std::string Shown;  // as the drive check names it
};

TEST(SectorHelperRun, EachFloppyContainerGivesTheCatalogueOfTheRawImage) {
  if (!HaveTool("dsktrans")) GTEST_SKIP() << "no dsktrans (libdsk-utils)";
  TempDir dir, work;
  std::string raw = dir / "floppy.img";
  testing_support::MakeSampleFloppy(work, raw);
  std::string want = DriveCatalogue(raw);
  ASSERT_NE(want.find("\r\nD:\\SUB\\DEEP\r\n"), std::string::npos) << want;
  std::vector<FloppyCase> cases = {
      {"imd", "ImageDisk"},     {"tele", "Teledisk"}, {"copyqm", "CopyQM"},
      {"edsk", "Extended DSK"}, {"dsk", "DSK"},       {"ldbs", "LDBS"},
      {"qrst", "QRST"},         {"cfi", "CFI"},       {"jv3", "JV3"},
  };
  for (const FloppyCase& c : cases) {
    SCOPED_TRACE(c.Type);
    std::string image = dir / ("floppy." + c.Type);
    ASSERT_TRUE(RunTool({"dsktrans", "-itype", "raw", "-otype", c.Type, raw, image}));
    EXPECT_EQ(DriveCatalogue(image), want);
    EXPECT_EQ(DriveWhat(image), c.Shown + " image holding FAT12");
  }
  // Our own ImageDisk writer agrees with dsktrans's.
  dir.WriteFile("own.imd", ImageDiskOf(dir.ReadFile("floppy.img"), {}));
  EXPECT_EQ(DriveCatalogue(dir / "own.imd"), want);
}

struct CdCase {
  std::string Drive;                                                     // the file the drive holds
  std::function<void(const TempDir& dir, const std::string& iso)> Make;  // makes it from cd.iso
  std::string What;
};

TEST(SectorHelperRun, EachCdImageGivesTheCatalogueOfTheIsoImage) {
  TempDir dir, work;
  std::string iso = testing_support::MakeSampleCd(work, {"-iso-level", "2"});
  ASSERT_EQ(DriveWhat(iso), "ISO 9660 image");
  std::string want = DriveCatalogue(iso);
  ASSERT_NE(want.find("\r\nD:\\SUBDIR\r\n"), std::string::npos) << want;
  std::vector<CdCase> cases = {
      {"raw.cue",
       [](const TempDir& d, const std::string& i) {
         d.WriteFile("raw.bin", RawMode1Of(d.ReadFile(i.substr(d.Path().size() + 1))));
         d.WriteFile("raw.cue", Cue("raw.bin", "MODE1/2352"));
       },
       "BIN/CUE image holding ISO 9660"},
      // The cue sheet names its file as it likes, here the ISO image itself.
      {"cooked.cue",
       [](const TempDir& d, const std::string&) {
         d.WriteFile("cooked.cue", Cue("the disc.iso", "MODE1/2048"));
       },
       "BIN/CUE image holding ISO 9660"},
      {"raw.toc",
       [](const TempDir& d, const std::string& i) {
         d.WriteFile("toc.bin", RawMode1Of(d.ReadFile(i.substr(d.Path().size() + 1))));
         d.WriteFile("raw.toc",
                     "// cdrdao's own words\nCD_ROM\n\nTRACK MODE1_RAW\n"
                     "DATAFILE \"toc.bin\"\n");
       },
       "cdrdao TOC image holding ISO 9660"},
      {"cooked.toc",
       [](const TempDir& d, const std::string&) {
         d.WriteFile("cooked.toc", "CD_ROM\nTRACK MODE1\nDATAFILE \"the disc.iso\"\n");
       },
       "cdrdao TOC image holding ISO 9660"},
      {"disc.nrg",
       [](const TempDir& d, const std::string& i) {
         d.WriteFile("disc.nrg", NrgOf(d.ReadFile(i.substr(d.Path().size() + 1))));
       },
       "NRG image holding ISO 9660"},
  };
  ASSERT_TRUE(RunTool({"cp", iso, dir / "the disc.iso"}));
  for (const CdCase& c : cases) {
    SCOPED_TRACE(c.Drive);
    c.Make(dir, dir / "the disc.iso");
    EXPECT_EQ(DriveCatalogue(dir / c.Drive), want);
    EXPECT_EQ(DriveWhat(dir / c.Drive), c.What);
  }
}

}  // namespace

namespace {

// A damaged container made in the test's folder from the raw floppy "floppy.img" and the ISO
// image "disc.iso", the file the drive holds, and what comes of it: the drive's reason, or
// with Reason empty, a catalogue that holds Shown.
struct DamagedCase {
  std::string Name;
  std::function<void(const TempDir& dir)> Make;
  std::string Drive;
  std::string Reason;
  std::string Shown;
};

// The logical sector of a 1.44 MB floppy's cluster: after the boot sector, two FATs of 9
// sectors and the 14 sectors of the root.
size_t ClusterSector(uint32_t cluster) {
  return 33 + cluster - 2;
}

TEST(SectorHelperRun, DamagedContainersGiveUnreadableDirectoriesOrTheirReason) {
  TempDir dir, work;
  testing_support::MakeSampleFloppy(work, dir / "floppy.img");
  std::string iso = testing_support::MakeSampleCd(work, {"-iso-level", "2"});
  ASSERT_TRUE(RunTool({"cp", iso, dir / "disc.iso"}));
  size_t sub = ClusterSector(testing_support::StoredPlace(dir / "floppy.img", "SUB"));
  std::vector<DamagedCase> cases = {
      {"a sector of a directory missing",
       [sub](const TempDir& d) {
         d.WriteFile("hole.imd", ImageDiskOf(d.ReadFile("floppy.img"), {sub}));
       },
       "hole.imd", "", "\r\nD:\\SUB\r\n(cannot be read)\r\n"},
      {"sector 0 missing",
       [](const TempDir& d) {
         d.WriteFile("nosec0.imd", ImageDiskOf(d.ReadFile("floppy.img"), {0}));
       },
       "nosec0.imd", "ImageDisk container, but sector 0 is missing", ""},
      {"an ImageDisk file cut short",
       [](const TempDir& d) {
         std::string imd = ImageDiskOf(d.ReadFile("floppy.img"), {});
         d.WriteFile("cut.imd", imd.substr(0, imd.size() / 2));
       },
       "cut.imd", "ImageDisk container, but it cannot be read (damaged or cut short)", ""},
      {"a cue sheet without its BIN",
       [](const TempDir& d) { d.WriteFile("lost.cue", Cue("lost.bin", "MODE1/2352")); }, "lost.cue",
       "cue sheet whose BIN file is missing: lost.bin", ""},
      {"a cue sheet naming a file outside its folder",
       [](const TempDir& d) { d.WriteFile("out.cue", Cue("../disc.iso", "MODE1/2048")); },
       "out.cue", "cue sheet naming a file outside its folder", ""},
      {"a BIN without its cue sheet",
       [](const TempDir& d) { d.WriteFile("alone.bin", RawMode1Of(d.ReadFile("disc.iso"))); },
       "alone.bin", "BIN without a cue sheet: tracks unknown", ""},
      {"an NRG image whose track table is damaged",
       [](const TempDir& d) {
         std::string nrg = NrgOf(d.ReadFile("disc.iso"));
         nrg.replace(nrg.rfind("ETNF") + 4, 4, Be32(24));
         d.WriteFile("bad.nrg", nrg);
       },
       "bad.nrg", "NRG image whose track table is damaged", ""},
      {"a BIN cut inside its directories",
       [](const TempDir& d) {
         std::string bin = RawMode1Of(d.ReadFile("disc.iso"));
         d.WriteFile("short.bin", bin.substr(0, 18 * 2352));
         d.WriteFile("short.cue", Cue("short.bin", "MODE1/2352"));
       },
       "short.cue", "", "\r\nD:\r\n(cannot be read)\r\n"},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Make(dir);
    std::string what = DriveWhat(dir / c.Drive);
    if (!c.Reason.empty()) {
      EXPECT_EQ(what, "no disk: " + c.Reason);
      continue;
    }
    std::string text = DriveCatalogue(dir / c.Drive);
    EXPECT_NE(text.find(c.Shown), std::string::npos) << what << "\n" << text;
  }
}

}  // namespace
