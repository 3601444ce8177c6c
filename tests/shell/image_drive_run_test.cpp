// SPDX-License-Identifier: GPL-3.0-or-later
// Runs on drives that hold disk images: the catalogue of each image, byte for byte, as mdir
// and isoinfo describe the same image; the disk tag with the floppy's own free space; a damaged
// image as a drive without a disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "screen/headless_backend.h"
#include "shell/option_prompts.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "support/image_tools.h"
#include "support/test_platform.h"
#include "text_file_run.h"

namespace {

using testing_support::TempDir;
using testing_support::TestPlatform;
using testing_support::ToolRow;

// Relative image names in the map are looked up under the fixture's Root, which is why the tests
// put their images there. A failed ASSERT_TRUE leaves just this helper, so the test would go on
// with the failure recorded.
void MapDrives(TestPlatform& tp, const std::string& lines) {
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(tp.Plat.dos, lines, tp.Root.Path(), error)) << error;
}

void RunToTextFile(TestPlatform& tp, char listingType, const std::string& startPath) {
  tp.Root.MakeDir("OUT");
  Program prog(tp.Plat);
  UseTextFile(prog, listingType, "C:\\OUT\\CAT.TXT");
  prog.Set.StartPath = startPath;
  ProcessDisk(prog);
}

// Right-aligns text. Text as wide as the column or wider comes back whole; the test also keeps the
// unsigned subtraction from wrapping.
std::string Field(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Rounds halves up: 7680 bytes are 7.5K and give 8.
std::string Kilobytes(int64_t bytes, size_t width) {
  return Field(
      std::to_string(static_cast<int64_t>(std::floor(static_cast<double>(bytes) / 1024.0 + 0.5))),
      width);
}

// Holds for 0 to 99 only, since the tens digit is added straight to '0'.
std::string TwoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// An entry line of the directory layout in a text file, from what a tool says of the entry.
std::string EntryLine(const ToolRow& r, int year, int month, int day, int hour, int minute,
                      const std::string& attrs) {
  // Splits at the first dot into a base of 9 columns and an extension of 3, so README.TXT becomes
  // "README   TXT". A longer base or extension would wrap the unsigned pad count.
  size_t dot = r.Name.find('.');
  std::string base = r.Name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : r.Name.substr(dot + 1);
  std::string name =
      base + std::string(9 - base.size(), ' ') + ext + std::string(3 - ext.size(), ' ');
  if (dot == std::string::npos) name = base + std::string(12 - base.size(), ' ');
  // The hour is padded with a blank and taken modulo 12, so 15:07 gives " 3:07Pm", while midnight
  // and noon both show hour 0, as Am and Pm.
  return name + Field(std::to_string(r.Size), 9) + "\t" + TwoDigits(month) + "-" + TwoDigits(day) +
         "-" + std::to_string(year) + "   " + Field(std::to_string(hour % 12), 2) + ":" +
         TwoDigits(minute) + (hour < 12 ? "A" : "P") + "m  " + attrs;
}

// The catalogue the directory layout gives for a tool's listing of a disk: the sections in
// depth-first order, files in stored order, sub-directories only as sections of their own.
struct ExpectedCatalogue {
  // Not owned: the map must outlive this object. The root's key is the empty string, and deeper
  // keys join names with backslashes.
  const std::map<std::string, std::vector<ToolRow>>* Dirs;
  // Must be set before Section runs; it gets the directory's key and one file row, and returns the
  // line without its line end.
  std::function<std::string(const std::string& dir, const ToolRow&)> Line;
  // Text and both totals grow across the whole recursion and are never reset, so each expected
  // catalogue needs a fresh object.
  std::string Text;
  int Files = 0;
  int64_t Bytes = 0;

  // Writes the heading, then the files, then recurses. A directory missing from the map makes at()
  // throw.
  void Section(const std::string& drive, const std::string& dir) {
    Text += "\r\n" + drive + (dir.empty() ? "" : "\\" + dir) + "\r\n";
    for (const ToolRow& r : Dirs->at(dir)) {
      if (r.IsDir) continue;
      Text += Line(dir, r) + "\r\n";
      ++Files;
      Bytes += r.Size;
    }
    // A second pass, so that a directory's own files all stand before the first sub-directory
    // heading, whatever the stored order.
    for (const ToolRow& r : Dirs->at(dir)) {
      if (r.IsDir) Section(drive, dir.empty() ? r.Name : dir + "\\" + r.Name);
    }
  }
};

// Section must run first, as it fills the text and totals used below. The date is fixed, so the
// run must see that same time. For the sample floppy the last line rounds each figure separately:
// 1416K free, 7.5K used as 8K, 1423.5K total as 1424K.
std::string Catalogue(const std::string& label, ExpectedCatalogue& c, const std::string& drive,
                      int64_t freeBytes, int64_t totalBytes) {
  c.Section(drive, "");
  return "\r\n" + label + " -- Sun Jan 05, 1992  03:07Pm\r\n" + c.Text +
         "\r\nThis listing:" + Field(std::to_string(c.Files), 6) + "  files" +
         Kilobytes(c.Bytes, 8) + "K bytes\r\n" + "Entire disk:" + Kilobytes(freeBytes, 7) +
         "K free" + Kilobytes(totalBytes - freeBytes, 9) + "K used" + Kilobytes(totalBytes, 9) +
         "K total\r\n\r\n";
}

TEST(ImageDriveRun, FloppyCatalogueIsWhatMdirSays) {
  TestPlatform tp;
  TempDir work;
  std::string img = tp.Root / "floppy.img";
  testing_support::MakeSampleFloppy(work, img);
  MapDrives(tp, "A: = floppy.img\n");
  RunToTextFile(tp, 'A', "A:");
  auto dirs = testing_support::MdirListing(img);
  auto letters = testing_support::MattribLetters(img);
  ExpectedCatalogue c;
  c.Dirs = &dirs;
  c.Line = [&](const std::string& dir, const ToolRow& r) {
    int y, mo, d, h, mi;
    EXPECT_EQ(std::sscanf((r.Date + " " + r.Time).c_str(), "%d-%d-%d %d:%d", &y, &mo, &d, &h, &mi),
              5);
    // The attribute key is the full path from the root with the name as shown by the tool. A
    // missing key yields empty letters, which then show up as a difference in the comparison.
    return EntryLine(r, y, mo, d, h, mi, letters["\\" + (dir.empty() ? "" : dir + "\\") + r.Shown]);
  };
  std::string want =
      Catalogue("MY FLOPPY", c, "A:", testing_support::MdirFreeBytes(img), 2847 * 512);
  // Checked after Catalogue, which does the counting.
  EXPECT_EQ(c.Files, 5);
  EXPECT_EQ(tp.Root.ReadFile("OUT/CAT.TXT"), want);
}

TEST(ImageDriveRun, CdCatalogueIsWhatIsoinfoSays) {
  testing_support::ZoneScope zone("UTC");
  TestPlatform tp;
  TempDir work;
  std::string iso = testing_support::MakeSampleCd(work, {"-iso-level", "2"});
  MapDrives(tp, "D: = " + iso + "\n");
  RunToTextFile(tp, 'A', "D:");
  auto dirs = testing_support::IsoinfoListing(iso);
  std::string text;
  ASSERT_TRUE(testing_support::RunTool({"isoinfo", "-d", "-i", iso}, &text));
  // Skips the 16 characters of the label; stoll stops at the first character that is no digit.
  int64_t blocks = std::stoll(text.substr(text.find("Volume size is: ") + 16));
  // A long name's short form stands in the catalogue (tails in bytewise order of the names);
  // isoinfo shows the name stored.
  std::map<std::string, std::string> shortNames = {{"AVERYLONGNAME.TEX2", "AVERYL~1.TEX"},
                                                   {"AVERYLONGNAME.TEXT", "AVERYL~2.TEX"}};
  ExpectedCatalogue c;
  c.Dirs = &dirs;
  // Dates come from the table the sample was made with, matched by upper-cased path. The match
  // uses the stored name, so the short name is put in afterwards, on a copy of the row.
  c.Line = [&](const std::string& dir, const ToolRow& r) {
    std::string host = dir.empty() ? r.Name : dir + "/" + r.Name;
    for (const auto& [name, when] : testing_support::SampleCdTimes()) {
      std::string upper = name;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (upper != host) continue;
      int y, mo, d, h, mi, s;
      EXPECT_EQ(std::sscanf(when.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);
      ToolRow shown = r;
      if (shortNames.count(r.Name)) shown.Name = shortNames[r.Name];
      return EntryLine(shown, y, mo, d, h, mi, "...R");
    }
    // The empty line lets the test go on to the full comparison.
    ADD_FAILURE() << "no time for " << host;
    return std::string();
  };
  // Free space is 0, so used equals total.
  std::string want = Catalogue("PHOTOS 1999", c, "D:", 0, blocks * 2048);
  EXPECT_EQ(c.Files, 5);
  EXPECT_EQ(tp.Root.ReadFile("OUT/CAT.TXT"), want);
}

TEST(ImageDriveRun, FloppyTagShowsItsOwnFreeAndUsedSpace) {
  TestPlatform tp;
  TempDir work;
  testing_support::MakeSampleFloppy(work, tp.Root / "floppy.img");
  MapDrives(tp, "A: = floppy.img\n");
  // The tag layout reads two lines of input, which have to be waiting before the run starts.
  tp.Keys.Type("first\rsecond\r");
  RunToTextFile(tp, 'F', "A:");
  std::istringstream lines(tp.Root.ReadFile("OUT/CAT.TXT"));
  std::vector<std::string> got;
  // getline splits at the line feed, so each line keeps its carriage return.
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // 1,449,984 bytes free of 1,457,664: 1416K free, 7.5K used shown as 8K.
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[1], "MY FLOPPY\r");
  EXPECT_EQ(got[5], "   1416K free        8K used\r");
  EXPECT_EQ(testing_support::MdirFreeBytes(tp.Root / "floppy.img"), 1449984);
}

TEST(ImageDriveRun, DirectoryThatCannotBeReadIsShownSoAndTheRunGoesOn) {
  TestPlatform tp;
  TempDir work;
  std::string img = tp.Root / "floppy.img";
  testing_support::MakeSampleFloppy(work, img);
  // SUB starts in cluster 2800, past the end of an image cut to 1 MB.
  testing_support::PatchFile(img, testing_support::FloppyRootEntry(img, "SUB        ") + 26,
                             std::string("\xF0\x0A", 2));
  ASSERT_EQ(truncate(img.c_str(), 1 << 20), 0);
  MapDrives(tp, "A: = floppy.img\n");
  RunToTextFile(tp, 'A', "A:");
  std::string text = tp.Root.ReadFile("OUT/CAT.TXT");
  EXPECT_NE(text.find("\r\nA:\\SUB\r\n(cannot be read)\r\n"), std::string::npos) << text;
  // The whole sample has five files; the one in SUB cannot be reached and is left out of the
  // count.
  EXPECT_NE(text.find("This listing:     4  files"), std::string::npos) << text;
}

// Answers every key wait with Enter, cutting the image to nothing at the first: the screen's
// first page is full and the walk is under way.
class TruncatingScreen : public dos::HeadlessBackend {
 public:
  explicit TruncatingScreen(std::string image) : image_(std::move(image)) {}
  bool KeyWaiting() override { return false; }
  dos::PcKey ReadKey() override {
    if (Waits++ == 0) {
      EXPECT_EQ(truncate(image_.c_str(), 0), 0);
    }
    if (Waits > 50) throw dos::KeysExhausted();
    return dos::PcKey{'\r', 0};
  }
  int Waits = 0;

 private:
  std::string image_;
};

TEST(ImageDriveRun, ImageTruncatedDuringTheRunEndsItWithItsSpaceUnknown) {
  TestPlatform tp;
  TempDir work;
  std::string img = tp.Root / "floppy.img";
  ASSERT_TRUE(testing_support::RunTool({"mkfs.fat", "-C", img, "1440"}));
  // The root fills the first screen page; SUB waits for its turn when the image is cut. Its
  // records lie past a large file, far from anything read before (and kept by the reader).
  work.WriteFile("BIG.DAT", std::string(300000, 'b'));
  std::vector<std::string> copy = {"mcopy", "-i", img, work / "BIG.DAT"};
  for (int i = 0; i < 30; ++i) {
    std::string name = "F" + std::to_string(i) + ".TXT";
    work.WriteFile(name, "x");
    copy.push_back(work / name);
  }
  copy.push_back("::/");
  ASSERT_TRUE(testing_support::RunTool(copy));
  work.WriteFile("LOST.TXT", "lost");
  ASSERT_TRUE(testing_support::RunTool({"mmd", "-i", img, "::/SUB"}));
  ASSERT_TRUE(testing_support::RunTool({"mcopy", "-i", img, work / "LOST.TXT", "::/SUB"}));
  MapDrives(tp, "A: = floppy.img\n");
  TruncatingScreen screen(img);
  dos::InitConsole(tp.Plat.con, &screen);
  Program prog(tp.Plat);
  prog.WalkWorkers = 0;  // no worker has read SUB before the image is cut
  prog.Set.StartPath = "A:";
  ProcessDisk(prog);
  EXPECT_GE(screen.Waits, 2);  // the page, then the end of the catalogue
  EXPECT_EQ(prog.Rep.Values.ListedFiles, 31);
  EXPECT_EQ(prog.Rep.Values.DiskFree, 0);
  EXPECT_EQ(prog.Rep.Values.DiskTotal, 0);
  EXPECT_EQ(prog.Rep.Values.DiskUsed, 0);
}

// A directory inside itself is catalogued once, as a directory that cannot be read, and the
// run ends as on a sound disk, with the walk on one thread or with workers reading ahead.
TEST(ImageDriveRun, DirectoryInsideItselfIsCataloguedAsOneThatCannotBeRead) {
  const struct {
    const char* What;
    int FatBits;  // 0: ISO 9660
  } cases[] = {{"FAT32", 32}, {"ISO 9660", 0}};
  for (const auto& c : cases) {
    for (int workers : {0, 8}) {
      SCOPED_TRACE(std::string(c.What) + ", " + std::to_string(workers) + " workers");
      TestPlatform tp;
      TempDir work;
      std::string img = tp.Root / "disk.img";
      if (c.FatBits) {
        testing_support::MakeFatTree(work, img, c.FatBits);
      } else {
        ASSERT_EQ(rename(testing_support::MakeCdTree(work).c_str(), img.c_str()), 0);
      }
      testing_support::SetStoredPlace(img, "DIR1\\DIR2", testing_support::StoredPlace(img, ""));
      MapDrives(tp, "A: = disk.img\n");
      tp.Root.MakeDir("OUT");
      Program prog(tp.Plat);
      prog.WalkWorkers = workers;
      prog.Set.Destination = 'E';
      prog.Set.PortName = "C:\\OUT\\CAT.TXT";
      prog.Set.ToTextFile = true;
      prog.Set.StartPath = "A:";
      ProcessDisk(prog);
      std::string text = tp.Root.ReadFile("OUT/CAT.TXT");
      EXPECT_NE(text.find("\r\nA:\\DIR1\\DIR2\r\n(cannot be read)\r\n\r\nA:\\DIR3\r\n"),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("This listing:     2  files"), std::string::npos) << text;
    }
  }
}

TEST(ImageDriveRun, OutputFileCannotLandOnAnImage) {
  TestPlatform tp;
  TempDir work;
  std::string img = tp.Root / "floppy.img";
  testing_support::MakeSampleFloppy(work, img);
  std::string before = tp.Root.ReadFile("floppy.img");
  MapDrives(tp, "A: = floppy.img\n");
  for (const char* output : {"A:\\CAT.TXT", "A:\\NOEXT"}) {
    Program prog(tp.Plat);
    prog.Set.ListingType = 'A';
    prog.Set.Destination = 'E';
    prog.Set.PortName = output;
    prog.Set.ToTextFile = true;
    prog.Set.StartPath = "A:";
    // With no key waiting, the message box runs out of input and throws, which leaves its text on
    // the screen to be checked. The key typed below lets the second run get past the box and
    // return.
    EXPECT_THROW(ProcessDisk(prog), dos::KeysExhausted) << output;  // on the message box
    EXPECT_NE(dos::ScreenRow(tp.Plat.con, 21).find("That file cannot be accessed!"),
              std::string::npos)
        << output;
    tp.Keys.Type("\r");
    ProcessDisk(prog);
  }
  // Compared inside EXPECT_TRUE so that a failure does not print two whole images.
  EXPECT_TRUE(tp.Root.ReadFile("floppy.img") == before);
}

TEST(ImageDriveRun, DamagedImageIsAnInvalidPath) {
  TestPlatform tp;
  tp.Root.WriteFile("broken.img", std::string(1474560, '\xF6'));
  MapDrives(tp, "A: = broken.img\n");
  // Answers the message box; the exception comes when the prompt then wants another key. Mapping
  // the image succeeds, and the damage is noticed at the path check.
  tp.Keys.Type("\r");
  EXPECT_THROW(CheckStartPath(tp.Plat, "A:"), dos::KeysExhausted);
  EXPECT_EQ(dos::ScreenRow(tp.Plat.con, 21).substr(5, 25), "  A: is an invalid path! ");
}

}  // namespace
