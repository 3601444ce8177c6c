// SPDX-License-Identifier: GPL-3.0-or-later
// Runs on drives holding a disk image kept compressed (gzip, xz, bzip2, zstd, zip) or split
// into numbered segments, made at test time by the system's tools: each gives the catalogue of
// the plain image byte for byte, and each one that holds no disk says why in the drive check,
// as does a disk whose file system is damaged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/settings.h"
#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "media/disk_image.h"
#include "media/image_drive.h"
#include "shell/drives_command.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "support/image_tools.h"
#include "support/test_platform.h"
#include "text_file_run.h"

namespace {

using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::TestPlatform;

bool HaveTool(const std::string& name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    if (access((dir + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The catalogue, with subdirectories and sorted by name, of the image at `image` as drive D:
// of a platform of its own, whose clock is the same for every run.
std::string CatalogueOf(const std::string& image) {
  TestPlatform tp;
  std::string error;
  EXPECT_TRUE(dos::ApplyDosMap(tp.Plat.dos, "D: = " + image + "\n", tp.Root.Path(), error))
      << error;
  tp.Root.MakeDir("OUT");
  Program prog(tp.Plat);
  UseTextFile(prog, kListingWithSubdirs, "C:\\OUT\\D.TXT");
  prog.Set.SortOption = kSortNameExtension;
  prog.Set.StartPath = "D:";
  ProcessDisk(prog);
  return tp.Root.ReadFile("OUT/D.TXT");
}

// What the drive check says of a drive on `image` after "D:    PATH (DOSMAP.INI line 1): ".
std::string DriveCheckOf(const std::string& image) {
  TempDir root, prog;
  dos::Dos dos;
  dos::InitDefaultDrives(dos, root.Path(), prog.Path(), "torviks");
  std::string error;
  EXPECT_TRUE(dos::ApplyDosMap(dos, "D: = " + image + "\n", prog.Path(), error)) << error;
  std::ostringstream out;
  EXPECT_EQ(ListDrives(dos, out), 0);
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 2, "D:") == 0) return line.substr(line.find("): ") + 3);
  }
  return "(no line for D:)";
}

// One way of keeping the sample floppy "floppy.img": the tool that makes it, its arguments
// naming files of the work folder as "@NAME", the file it leaves there, and what the drive
// check calls the drive.
struct PackedCase {
  std::vector<std::string> Make;
  std::string File;
  std::string What;
};

std::vector<PackedCase> PackedCases() {
  return {
      {{"gzip", "-k", "@floppy.img"}, "floppy.img.gz", "gzip-compressed image holding FAT12"},
      {{"xz", "-k", "@floppy.img"}, "floppy.img.xz", "xz-compressed image holding FAT12"},
      {{"bzip2", "-k", "@floppy.img"}, "floppy.img.bz2", "bzip2-compressed image holding FAT12"},
      {{"zstd", "-q", "-k", "@floppy.img"},
       "floppy.img.zst",
       "zstd-compressed image holding FAT12"},
      {{"zip", "-q", "-j", "@floppy.zip", "@floppy.img"},
       "floppy.zip",
       "zip-compressed image holding FAT12"},
      // Named for none of them: the signature tells.
      {{"gzip", "-k", "-S", ".img2", "@floppy.img"},
       "floppy.img.img2",
       "gzip-compressed image holding FAT12"},
      // Segments of 10 KiB: the root directory runs across the first two.
      {{"split", "-b", "10240", "-a", "3", "--numeric-suffixes=1", "@floppy.img", "@part."},
       "part.001",
       "split raw image holding FAT12"},
  };
}

// `args` with each "@NAME" made the path of NAME in `dir`.
std::vector<std::string> InFolder(const TempDir& dir, std::vector<std::string> args) {
  for (std::string& arg : args) {
    if (arg[0] == '@') arg = dir / arg.substr(1);
  }
  return args;
}

TEST(PackedImageRun, EachPackingGivesTheCatalogueOfThePlainImage) {
  TempDir work;
  std::string plain = work / "floppy.img";
  testing_support::MakeSampleFloppy(work, plain);
  std::string want = CatalogueOf(plain), plainCheck = DriveCheckOf(plain);
  ASSERT_NE(want.find("LONGNA~1"), std::string::npos) << want;
  ASSERT_EQ(plainCheck.substr(0, 13), "FAT12 image; ") << plainCheck;
  for (const PackedCase& c : PackedCases()) {
    SCOPED_TRACE(c.File);
    if (!HaveTool(c.Make[0])) {
      std::printf("skipping %s: no %s\n", c.File.c_str(), c.Make[0].c_str());
      continue;
    }
    ASSERT_TRUE(RunTool(InFolder(work, c.Make)));
    EXPECT_EQ(CatalogueOf(work / c.File), want);
    EXPECT_EQ(DriveCheckOf(work / c.File), c.What + plainCheck.substr(11));
  }
}

// The disk of a VHD container, itself compressed: the container's library reads the disk that
// was decompressed, never the file the drive holds.
TEST(PackedImageRun, CompressedContainerGivesTheDiskItHolds) {
  if (!HaveTool("qemu-img")) GTEST_SKIP() << "no qemu-img";
  TempDir work;
  std::string plain = work / "floppy.img";
  testing_support::MakeSampleFloppy(work, plain);
  ASSERT_TRUE(RunTool({"qemu-img", "convert", "-f", "raw", "-O", "vpc", plain, work / "f.vhd"}));
  ASSERT_TRUE(RunTool({"gzip", work / "f.vhd"}));
  EXPECT_EQ(CatalogueOf(work / "f.vhd.gz"), CatalogueOf(plain));
  std::string plainCheck = DriveCheckOf(plain);
  ASSERT_EQ(plainCheck.substr(0, 13), "FAT12 image; ") << plainCheck;
  EXPECT_EQ(DriveCheckOf(work / "f.vhd.gz"),
            "gzip-compressed VHD image holding FAT12" + plainCheck.substr(11));
}

// A packing that gives no disk: the steps that make it from the sample floppy "floppy.img"
// (arguments as in PackedCase), the file the drive holds, and how the drive check begins.
struct NoDiskCase {
  std::vector<std::vector<std::string>> Steps;
  std::string File;
  std::string Says;
};

std::vector<NoDiskCase> NoDiskCases() {
  const std::string noDisk = "disk image; no disk: ";
  return {
      {{{"truncate", "-s", "70M", "@zeros.img"}, {"gzip", "@zeros.img"}},
       "zeros.img.gz",
       noDisk + "gzip-compressed image larger than 64 MiB"},
      {{{"xz", "-k", "@floppy.img"}, {"truncate", "-s", "300", "@floppy.img.xz"}},
       "floppy.img.xz",
       noDisk + "xz-compressed image damaged: "},
      {{{"gzip", "-k", "@floppy.img"}, {"truncate", "-s", "600", "@floppy.img.gz"}},
       "floppy.img.gz",
       noDisk + "gzip-compressed image damaged: "},
      {{{"bzip2", "-k", "@floppy.img"}, {"truncate", "-s", "200", "@floppy.img.bz2"}},
       "floppy.img.bz2",
       noDisk + "bzip2-compressed image damaged: "},
      {{{"zstd", "-q", "-k", "@floppy.img"}, {"truncate", "-s", "200", "@floppy.img.zst"}},
       "floppy.img.zst",
       noDisk + "zstd-compressed image damaged: "},
      {{{"cp", "@floppy.img", "@copy.img"},
        {"zip", "-q", "-j", "@two.zip", "@floppy.img", "@copy.img"}},
       "two.zip",
       noDisk + "zip archive of 2 files, not one image"},
      {{{"tar", "-C", "@", "-czf", "@floppy.tar.gz", "floppy.img"}},
       "floppy.tar.gz",
       noDisk + "gzip-compressed image, not a FAT or ISO 9660 image: starts with the bytes "
                "66 6C 6F 70 ('flop')"},
      {{{"split", "-b", "10240", "-a", "3", "--numeric-suffixes=1", "@floppy.img", "@part."},
        {"rm", "@part.003"}},
       "part.001",
       noDisk + "split raw image: segment .003 missing"},
      // A first segment without a second is an image cut short, read as far as it goes.
      {{{"head", "-c", "20480", "@floppy.img"}}, "", "FAT12 image; label MY FLOPPY"},
  };
}

TEST(PackedImageRun, PackingThatGivesNoDiskSaysWhy) {
  for (const NoDiskCase& c : NoDiskCases()) {
    SCOPED_TRACE(c.Says);
    TempDir work;
    testing_support::MakeSampleFloppy(work, work / "floppy.img");
    std::string file = c.File;
    for (const std::vector<std::string>& step : c.Steps) {
      std::string out;
      ASSERT_TRUE(RunTool(InFolder(work, step), &out));
      // A tool that writes to its standard output writes the first segment.
      if (file.empty()) {
        work.WriteFile("cut.001", out);
        file = "cut.001";
      }
    }
    std::string says = DriveCheckOf(work / file);
    EXPECT_EQ(says.substr(0, c.Says.size()), c.Says) << says;
  }
}

uint32_t Le32At(const std::string& path, uint64_t at) {
  std::string b = testing_support::ReadFileAt(path, at, 4);
  uint32_t v = 0;
  for (size_t i = 4; i-- > 0;) v = v << 8 | static_cast<uint8_t>(b[i]);
  return v;
}

// The byte offset of the root directory of the exFAT volume in `img`, from its boot sector.
uint64_t ExfatRootAt(const std::string& img) {
  std::string boot = testing_support::ReadFileAt(img, 108, 2);
  unsigned sectorShift = static_cast<uint8_t>(boot[0]),
           clusterShift = static_cast<uint8_t>(boot[1]);
  uint64_t heap = Le32At(img, 88), root = Le32At(img, 96);
  return (heap << sectorShift) + ((root - 2) << (sectorShift + clusterShift));
}

// The byte offset of the first root directory entry of exFAT of `type` (81h: the allocation
// bitmap).
uint64_t ExfatEntryAt(const std::string& img, uint8_t type) {
  uint64_t root = ExfatRootAt(img);
  std::string entries = testing_support::ReadFileAt(img, root, 4096);
  for (size_t e = 0; e + 32 <= entries.size(); e += 32) {
    if (static_cast<uint8_t>(entries[e]) == type) return root + e;
  }
  ADD_FAILURE() << "no exFAT entry " << int{type};
  return 0;
}

// A VHD, dynamic or fixed, is read through the descriptor the drive holds alone: its file may
// be gone from its folder.
TEST(PackedImageRun, VhdIsReadThroughItsDescriptorAlone) {
  if (!HaveTool("qemu-img")) GTEST_SKIP() << "no qemu-img";
  TempDir work;
  std::string plain = work / "floppy.img";
  testing_support::MakeSampleFloppy(work, plain);
  auto want = dos::OpenDiskImageFile(plain);
  ASSERT_TRUE(want);
  for (const std::string subformat : {"dynamic", "fixed"}) {
    SCOPED_TRACE(subformat);
    std::string vhd = work / (subformat + ".vhd");
    ASSERT_TRUE(RunTool({"qemu-img", "convert", "-f", "raw", "-O", "vpc", "-o",
                         "subformat=" + subformat, plain, vhd}));
    dos::UniqueFd fd(open(vhd.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.IsOpen());
    ASSERT_EQ(unlink(vhd.c_str()), 0);
    std::string why;
    auto image = dos::OpenDiskImage(std::move(fd), &why);
    ASSERT_TRUE(image) << why;
    EXPECT_EQ(dos::ImageWhat(*image), "VHD image holding FAT12");
    for (const char* path : {"", "SUB\\DEEP"}) {
      std::shared_ptr<const dos::ImageDir> got, expected;
      ASSERT_EQ(dos::ListImageDir(*image, path, got), dos::kOk);
      ASSERT_EQ(dos::ListImageDir(*want, path, expected), dos::kOk);
      ASSERT_EQ(got->Items.size(), expected->Items.size()) << path;
      for (size_t i = 0; i < got->Items.size(); ++i) {
        EXPECT_EQ(got->Items[i].Entry.Name, expected->Items[i].Entry.Name);
        EXPECT_EQ(got->Items[i].Entry.Size, expected->Items[i].Entry.Size);
        EXPECT_EQ(got->Items[i].Entry.Time, expected->Items[i].Entry.Time);
      }
    }
  }
}

uint64_t BeAt(const std::string& path, uint64_t at, size_t count) {
  std::string b = testing_support::ReadFileAt(path, at, count);
  uint64_t v = 0;
  for (char c : b) v = v << 8 | static_cast<uint8_t>(c);
  return v;
}

// A sector of a dynamic VHD that its block's bitmap does not mark as written reads as zeros,
// whatever the file holds there: the floppy's first root directory sector (19), and so an
// empty root.
TEST(PackedImageRun, VhdSectorNotWrittenReadsAsZeros) {
  if (!HaveTool("qemu-img")) GTEST_SKIP() << "no qemu-img";
  TempDir work;
  std::string plain = work / "floppy.img", vhd = work / "floppy.vhd";
  testing_support::MakeSampleFloppy(work, plain);
  ASSERT_TRUE(RunTool({"qemu-img", "convert", "-f", "raw", "-O", "vpc", plain, vhd}));
  uint64_t header = BeAt(vhd, 16, 8), table = BeAt(vhd, header + 16, 8);
  uint64_t bitmap = BeAt(vhd, table, 4) * 512;
  constexpr uint64_t kRootSector = 19;
  std::string byte = testing_support::ReadFileAt(vhd, bitmap + kRootSector / 8, 1);
  ASSERT_NE(byte[0] & (0x80 >> kRootSector % 8), 0);
  byte[0] = static_cast<char>(byte[0] & ~(0x80 >> kRootSector % 8));
  testing_support::PatchFile(vhd, bitmap + kRootSector / 8, byte);
  auto image = dos::OpenDiskImageFile(vhd);
  ASSERT_TRUE(image);
  std::shared_ptr<const dos::ImageDir> root;
  ASSERT_EQ(dos::ListImageDir(*image, "", root), dos::kOk);
  EXPECT_TRUE(root->Items.empty());
  EXPECT_EQ(dos::ListImageDir(*dos::OpenDiskImageFile(plain), "", root), dos::kOk);
  EXPECT_EQ(root->Items.size(), 5u);
}

// A file system made by its tool in "fs.img" and damaged in place, and the reason the drive
// check gives.
struct DamagedCase {
  std::vector<std::vector<std::string>> Make;
  std::function<void(const std::string& img)> Damage;
  std::string Reason;
  std::string Container;  // "vpc": the damaged image converted into a VHD
};

std::vector<DamagedCase> DamagedCases() {
  const std::vector<std::vector<std::string>> exfat = {{"truncate", "-s", "8M", "@fs.img"},
                                                       {"mkfs.exfat", "@fs.img"}};
  const std::vector<std::vector<std::string>> ext4 = {{"mkfs.ext4", "-q", "@fs.img", "4M"}};
  const std::vector<std::vector<std::string>> ntfs = {{"truncate", "-s", "8M", "@fs.img"},
                                                      {"mkntfs", "-q", "-F", "-f", "@fs.img"}};
  auto patch = [](uint8_t type, uint64_t offset, std::string bytes) {
    return [=](const std::string& img) {
      testing_support::PatchFile(img, ExfatEntryAt(img, type) + offset, bytes);
    };
  };
  return {
      {exfat, patch(0x81, 0, std::string(1, '\0')), "exFAT: allocation bitmap missing", ""},
      {exfat, patch(0x81, 20, "\xFF\xFF\xFF\x7F"), "exFAT: allocation bitmap damaged", ""},
      {exfat, patch(0x81, 24, std::string(8, '\0')), "exFAT: allocation bitmap damaged", ""},
      {exfat, patch(0x81, 0, std::string(1, '\0')),
       "VHD image holding exFAT: allocation bitmap missing", "vpc"},
      // The number of blocks in a group, at 32 in the superblock.
      {ext4,
       [](const std::string& img) {
         testing_support::PatchFile(img, 1024 + 32, std::string(4, '\0'));
       },
       "ext4: not an EXTxFS file system (blocks per group)", ""},
      // The bytes of a sector, at 11 in the boot sector.
      {ntfs,
       [](const std::string& img) { testing_support::PatchFile(img, 11, std::string(2, '\0')); },
       "NTFS: not a NTFS file system (invalid sector size 0)", ""},
  };
}

TEST(PackedImageRun, DamagedFileSystemSaysWhatIsDamaged) {
  for (const DamagedCase& c : DamagedCases()) {
    SCOPED_TRACE(c.Reason);
    std::string tool = c.Make.back()[0];
    if (!HaveTool(tool) || (!c.Container.empty() && !HaveTool("qemu-img"))) {
      std::printf("skipping %s: missing %s or qemu-img\n", c.Reason.c_str(), tool.c_str());
      continue;
    }
    TempDir work;
    for (const std::vector<std::string>& step : c.Make) ASSERT_TRUE(RunTool(InFolder(work, step)));
    std::string img = work / "fs.img";
    EXPECT_EQ(DriveCheckOf(img).substr(0, 7), tool == "mkfs.ext4" ? "ext4 im"
                                              : tool == "mkntfs"  ? "NTFS im"
                                                                  : "exFAT i");
    c.Damage(img);
    if (!c.Container.empty()) {
      ASSERT_TRUE(
          RunTool({"qemu-img", "convert", "-f", "raw", "-O", c.Container, img, work / "fs.vhd"}));
      img = work / "fs.vhd";
    }
    EXPECT_EQ(DriveCheckOf(img), "disk image; no disk: " + c.Reason);
  }
}

}  // namespace
