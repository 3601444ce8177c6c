// SPDX-License-Identifier: GPL-3.0-or-later
// The drive check: every kind of drive and port in its words, and for a drive without a disk
// the reason, on real folders and on images made by the system's tools.
#include "shell/drives_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "support/image_tools.h"
#include "support/permission_bits.h"
#include "support/test_platform.h"

namespace {

using testing_support::PermissionBitsHold;
using testing_support::RunTool;
using testing_support::TempDir;

// The lines of the drive check of `dos`.
std::vector<std::string> Listing(dos::Dos& dos) {
  std::ostringstream out;
  EXPECT_EQ(ListDrives(dos, out), 0);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The check's line for drive or port `name`; "" when it has none.
std::string LineOf(dos::Dos& dos, const std::string& name) {
  std::string start = name + std::string(6 - name.size(), ' ');
  for (const std::string& line : Listing(dos)) {
    if (line.compare(0, start.size(), start) == 0) return line;
  }
  return "";
}

// A line with each figure of bytes as "#": a folder's free space changes as the machine's
// other programs write.
std::string Masked(const std::string& line) {
  return std::regex_replace(line, std::regex("[0-9,]+ bytes free"), "# bytes free");
}

// What the check says of drive or port `name` after its mapping and origin ("A:    nothing
// (default): " is left out), masked.
std::string WhatItSays(dos::Dos& dos, const std::string& name) {
  std::string line = LineOf(dos, name);
  size_t at = line.find("): ");
  return at == std::string::npos ? "(no line for " + name + ")" : Masked(line.substr(at + 3));
}

// The drives and ports as at start, C: on `root` and Z: on `prog`, with the DOSMAP.INI lines
// `text` read from `prog`.
void StartWith(dos::Dos& dos, const TempDir& root, const TempDir& prog, const std::string& text) {
  dos::InitDefaultDrives(dos, root.Path(), prog.Path(), "torviks");
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(dos, text, prog.Path(), error)) << error;
}

struct Case {
  const char* Line;  // of DOSMAP.INI; relative paths lie in the program's folder
  const char* Name;
  std::string Says;  // "{P}" stands for the program's folder
  std::function<void(dos::Dos&, const TempDir&)> Then = nullptr;  // done before the check
};

class DriveCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"archive", "floppies", "one"}) prog_.MakeDir(dir);
    testing_support::MakeSampleFloppy(work_, prog_ / "floppies/a.img");
    for (const char* copy : {"floppies/b.img", "one/only.img", "gone.img", "locked.img"}) {
      ASSERT_TRUE(RunTool({"cp", prog_ / "floppies/a.img", prog_ / copy}));
    }
    for (int bits : {12, 16, 32}) {
      testing_support::MakeFatTree(work_, prog_ / ("fat" + std::to_string(bits) + ".img"), bits);
    }
    std::string cd = testing_support::MakeSampleCd(work_, {});
    ASSERT_TRUE(RunTool({"cp", cd, prog_ / "cd.iso"}));
    prog_.WriteFile("old.imd", "IMD 1.18: 01/02/2003 04:05:06\r\n\x1a");
    prog_.WriteFile("empty.img", "");
    prog_.WriteFile("out.prn", "");
  }

  std::string Says(const Case& c) {
    dos::Dos dos;
    StartWith(dos, root_, prog_, std::string(c.Line) + "\n");
    if (c.Then) c.Then(dos, prog_);
    return WhatItSays(dos, c.Name);
  }

  TempDir work_, root_, prog_;
};

void Insert(dos::Dos& dos, int times) {
  for (int i = 0; i < times; ++i) dos::DiskInserted(dos, 1);
}

TEST_F(DriveCheck, EveryKindAndEveryReasonInItsWords) {
  const Case cases[] = {
      {"", "A:", "no disk: not mapped"},
      {"D: = archive", "D:", "folder; No label; # bytes free"},
      {"D: = archive  label=Photos1999", "D:", "folder; label PHOTOS1999; # bytes free"},
      {"E: = fat12.img", "E:", "FAT12 image; No label; # bytes free"},
      {"E: = fat16.img", "E:", "FAT16 image; No label; # bytes free"},
      {"E: = fat32.img", "E:", "FAT32 image; No label; # bytes free"},
      {"F: = cd.iso", "F:", "ISO 9660 image; label PHOTOS 1999; # bytes free"},
      {"A: = floppies/*.img", "A:",
       "series of 2 images, image 1 in: {P}/floppies/a.img; FAT12 image; label MY FLOPPY; "
       "# bytes free"},
      // The first request for a disk keeps the first image in; each later one takes the next.
      {"B: = one/*.img", "B:", "series of 1 image, none in; no disk: no image left in the series",
       [](dos::Dos& d, const TempDir&) { Insert(d, 2); }},
      {"B: = nomatch/*.img",
       "B:", "series of 0 images, none in; no disk: no file matches the pattern"},
      {"G: = unmounted", "G:", "folder; no disk: no such folder"},
      {"G: = gone.img", "G:", "disk image; no disk: image file missing",
       [](dos::Dos&, const TempDir& prog) { ASSERT_EQ(unlink((prog / "gone.img").c_str()), 0); }},
      // An ImageDisk header without a track: the sector helper knows the container.
      {"G: = old.imd", "G:", "disk image; no disk: ImageDisk container, but sector 0 is missing"},
      {"G: = empty.img",
       "G:", "disk image; no disk: not a FAT or ISO 9660 image: the file is empty"},
      {"LPT1 = /dev/null", "LPT1", "device"},
      {"LPT1 = /dev/torviks-no-such-printer", "LPT1", "device, not there"},
      {"LPT2 = out.prn", "LPT2", "file"},
      {"LPT2 = new.prn", "LPT2", "file, not there yet"},
      {"LPT3 = |cat", "LPT3", "command"},
      {"COM1 = pdf:cat.pdf", "COM1", "PDF file"},
      {"COM2 = pdf|cat  paper=a4", "COM2", "PDF command"},
      {"COM1 = pdf:tags.pdf sheet", "COM1", "PDF file, label sheets"},
      {"COM1 = pdf:tags.pdf sheet stock=5163", "COM1", "PDF file, label sheets of stock 5163"},
      {"COM2 = pdf|cat sheet stock=5160", "COM2",
       "PDF command, label sheets of stock 5160; refused: a 3.5\" x 1\" tag is larger than the "
       "2.625\" x 1\" labels of the sheet; refused: a 2.75\" x 1\" tag is larger than the "
       "2.625\" x 1\" labels of the sheet"},
  };
  for (const Case& c : cases) {
    std::string says = std::regex_replace(c.Says, std::regex("\\{P\\}"), prog_.Path());
    EXPECT_EQ(Says(c), says) << c.Line;
  }
}

// The figure is the one the system's own tool gives, in groups of three digits.
TEST_F(DriveCheck, AnImageHasTheFreeSpaceItsFileSystemCounts) {
  dos::Dos dos;
  StartWith(dos, root_, prog_, "E: = fat12.img\n");
  std::smatch m;
  std::string line = LineOf(dos, "E:");
  ASSERT_TRUE(std::regex_search(line, m, std::regex("; ([0-9]{1,3}(,[0-9]{3})*) bytes free$")))
      << line;
  EXPECT_EQ(std::regex_replace(std::string(m[1]), std::regex(","), ""),
            std::to_string(testing_support::MdirFreeBytes(prog_ / "fat12.img")));
}

TEST_F(DriveCheck, AFileOrFolderThatMayNotBeReadIsPermissionDenied) {
  prog_.SetMode("locked.img", 0);
  prog_.MakeDir("shut/inner");
  prog_.SetMode("shut", 0);
  PermissionBitsHold hold;
  if (!hold.Holds()) GTEST_SKIP() << "permission bits do not hold";
  dos::Dos dos;
  StartWith(dos, root_, prog_, "G: = locked.img\nH: = shut/inner\n");
  EXPECT_EQ(WhatItSays(dos, "G:"), "disk image; no disk: permission denied");
  EXPECT_EQ(WhatItSays(dos, "H:"), "folder; no disk: permission denied");
}

// Each drive that exists, A: to Z:, then every port, with the file and the line each mapping
// came from.
TEST_F(DriveCheck, TheListingNamesTheFileAndTheLineOfEachMapping) {
  dos::Dos dos;
  dos::InitDefaultDrives(dos, root_.Path(), prog_.Path(), "torviks");
  EXPECT_EQ(Listing(dos)[0], "DOSMAP.INI: none");
  prog_.WriteFile("dosmap.ini", "; the archive\nD: = archive\nLPT2 = |cat\n");
  std::string error;
  ASSERT_TRUE(dos::LoadDosMap(dos, prog_.Path(), error)) << error;
  std::vector<std::string> lines = Listing(dos);
  ASSERT_EQ(lines.size(), 11u);
  const std::string drives[] = {
      "DOSMAP.INI: " + (prog_ / "dosmap.ini"),
      "A:    nothing (default): no disk: not mapped",
      "B:    nothing (default): no disk: not mapped",
      "C:    " + root_.Path() + " (default): folder; No label; # bytes free",
      "D:    " + (prog_ / "archive") + " (DOSMAP.INI line 2): folder; No label; # bytes free",
      "Z:    " + prog_.Path() + " (default): folder; No label; # bytes free",
  };
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(Masked(lines[i]), drives[i]);
  }
  EXPECT_EQ(lines[7], "LPT2  |cat (DOSMAP.INI line 3): command");
  const char* ports[] = {"LPT1  /dev/lp0 (default): ", "", "LPT3  /dev/lp2 (default): ",
                         "COM1  /dev/ttyS0 (default): ", "COM2  /dev/ttyS1 (default): "};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(lines[6 + i].rfind(ports[i], 0), 0u) << lines[6 + i];
  }
}

}  // namespace
