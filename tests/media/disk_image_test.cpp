// SPDX-License-Identifier: GPL-3.0-or-later
// Disk images read as DOS disks, checked against what the system's own tools say of the same
// images: mdir and mattrib for FAT, isoinfo for ISO 9660.
#include "media/disk_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "base/dos_errors.h"
#include "base/short_names.h"
#include "support/image_tools.h"
#include "support/test_platform.h"

namespace {

using dos::DiskImage;
using dos::ImageDir;
using dos::ImageKind;
using testing_support::PatchFile;
using testing_support::ReadFileAt;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::TouchUtc;
using testing_support::ZoneScope;

// Builds sample images with the system's tools, opens them with OpenDiskImageFile and compares
// listings, labels, attributes and free space with what those tools print or with fixed values.
// FAT listings from both sides become rows of text in listing order, so one comparison covers
// names, sizes, times and sequence. Tests of damage patch bytes in the image file before opening
// it. There a directory that exists but cannot be read is expected to give kOk with Readable
// false, while a path that cannot be resolved gives kPathNotFound.
constexpr uint64_t kFloppyFatOffset = 512;

// One entry line as the catalogue and mdir both show it.
struct Row {
  std::string Name;  // 8.3, upper case
  std::string Size;  // bytes, or <DIR>
  std::string When;  // YYYY-MM-DD H:MM
  bool operator==(const Row& o) const { return Name == o.Name && Size == o.Size && When == o.When; }
};

// GoogleTest prints rows through this operator when a comparison fails; without it the message
// would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << r.Name << " " << r.Size << " " << r.When;
}

// The hour has no leading zero and the seconds are left out, to match the text built from mdir's
// output: five past nine gives "9:05".
std::string WhenOf(uint32_t packed) {
  dos::DosDateTime t = dos::UnpackDateTime(packed);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %d:%02d", t.Year, t.Month, t.Day, t.Hour,
                t.Minute);
  return text;
}

// What mdir shows of each directory, as rows.
std::map<std::string, std::vector<Row>> MdirRows(const std::string& image) {
  std::map<std::string, std::vector<Row>> dirs;
  for (const auto& [path, rows] : testing_support::MdirListing(image)) {
    for (const testing_support::ToolRow& r : rows) {
      dirs[path].push_back(
          Row{r.Name, r.IsDir ? "<DIR>" : std::to_string(r.Size), r.Date + " " + r.Time});
    }
    // Naming the key creates it, so a directory without entries still appears in the map, with no
    // rows.
    dirs[path];
  }
  return dirs;
}

// Rows keep the order of the listing, so comparing two vectors also checks the order of the
// entries.
std::vector<Row> RowsOf(const ImageDir& dir) {
  std::vector<Row> rows;
  for (const dos::ImageItem& item : dir.Items) {
    bool isDir = item.Entry.Attr & dos::kAttrDirectory;
    rows.push_back(Row{item.Entry.Name, isDir ? "<DIR>" : std::to_string(item.Entry.Size),
                       WhenOf(item.Entry.Time)});
  }
  return rows;
}

// A directory that exists but cannot be read passes here too, as its result is kOk; callers that
// care look at Readable.
std::shared_ptr<const ImageDir> Listing(DiskImage& image, const std::string& path) {
  std::shared_ptr<const ImageDir> dir;
  EXPECT_EQ(dos::ListImageDir(image, path, dir), dos::kOk) << path;
  return dir;
}

// The pointer leads into dir.Items and is good only while that listing lives; it is null when no
// entry has the name.
const dos::ImageItem* ItemNamed(const ImageDir& dir, const std::string& name) {
  for (const dos::ImageItem& item : dir.Items) {
    if (item.Entry.Name == name) return &item;
  }
  return nullptr;
}

// A 1.44 MB floppy: long names stored in the opposite order of their short names' tails,
// dated files, R/H/S attributes, two directory levels and a volume label.
class FloppyImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    img_ = dir_ / "floppy.img";
    testing_support::MakeSampleFloppy(dir_, img_);
  }

  // The name is given as the directory stores it, 11 characters padded with spaces and without a
  // dot. Callers add the offset of a field within the entry, such as 26 for the first cluster.
  uint64_t RootEntryOffset(const std::string& stored) {
    return testing_support::FloppyRootEntry(img_, stored);
  }

  // FAT12 packs two 12-bit entries into three bytes, so entry n starts at byte n * 3 / 2 of the
  // table. Entries 4 and 5 start at bytes 6 and 7 and share byte 7. The value must fit 12 bits, or
  // it would spill into the neighbour or be cut off.
  void SetFat12(uint32_t cluster, uint32_t value) {
    uint64_t at = kFloppyFatOffset + cluster * 3 / 2;
    std::string two = ReadFileAt(img_, at, 2);
    uint32_t v = static_cast<uint8_t>(two[0]) | static_cast<uint8_t>(two[1]) << 8;
    // An odd entry is the upper 12 bits of the little-endian pair, an even one the lower 12. The
    // mask keeps the four bits of the neighbour: setting entry 5 to 5 puts 005h above the old low
    // nibble.
    v = cluster % 2 ? (v & 0x000F) | value << 4 : (v & 0xF000) | value;
    PatchFile(img_, at, std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)});
  }

  std::unique_ptr<DiskImage> Open() {
    auto image = dos::OpenDiskImageFile(img_);
    EXPECT_TRUE(image) << img_;
    return image;
  }

  TempDir dir_;
  std::string img_;
};

TEST_F(FloppyImageTest, EveryDirectoryListsWhatMdirSays) {
  std::map<std::string, std::vector<Row>> expected = MdirRows(img_);
  // The three are the root, under the empty path, SUB and SUB\DEEP. Fixing the counts first keeps
  // the loop below from passing on an empty or partial mdir listing.
  ASSERT_EQ(expected.size(), 3u);
  ASSERT_EQ(expected[""].size(), 5u);
  auto image = Open();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Kind, ImageKind::Fat12);
  for (const auto& [path, rows] : expected) {
    EXPECT_EQ(RowsOf(*Listing(*image, path)), rows) << "directory \\" << path;
  }
}

TEST_F(FloppyImageTest, NamesAreTheStoredShortNames) {
  auto image = Open();
  ASSERT_TRUE(image);
  auto root = Listing(*image, "");
  // longname_b.txt was stored first, so it holds the first tail.
  std::map<std::string, std::string> longNames;
  std::string text;
  ASSERT_TRUE(RunTool({"mdir", "-a", "-i", img_, "::/"}, &text));
  EXPECT_NE(text.find("LONGNA~1 TXT         2 1994-07-08  21:30  longname_b.txt"),
            std::string::npos)
      << text;
  ASSERT_TRUE(ItemNamed(*root, "LONGNA~1.TXT"));
  // The time is the one mdir shows for longname_b.txt, so it tells which file the ~1 belongs to;
  // tails numbered anew in another order could give the name to a different file.
  EXPECT_EQ(ItemNamed(*root, "LONGNA~1.TXT")->Entry.Time,
            dos::PackDateTime({1994, 7, 8, 21, 30, 0}));
  EXPECT_TRUE(ItemNamed(*root, "NOEXT"));
}

// The letters stand at fixed places in mattrib's order, with a dot for a clear bit: a hidden
// directory gives "..H.". The directory bit has no letter, so the test compares it separately.
std::string AttrLetters(uint8_t attr) {
  std::string letters = "....";
  if (attr & dos::kAttrArchive) letters[0] = 'A';
  if (attr & dos::kAttrSystem) letters[1] = 'S';
  if (attr & dos::kAttrHidden) letters[2] = 'H';
  if (attr & dos::kAttrReadOnly) letters[3] = 'R';
  return letters;
}

TEST_F(FloppyImageTest, AttributesAreWhatMattribSays) {
  std::map<std::string, std::string> letters = testing_support::MattribLetters(img_);
  // These two fixed values show that the sample really carries the attributes, so the loop does
  // not merely compare blanks with blanks.
  EXPECT_EQ(letters["\\a.txt"], "ASHR");
  EXPECT_EQ(letters["\\SUB"], "..H.");
  auto image = Open();
  ASSERT_TRUE(image);
  size_t compared = 0;
  for (const auto& [path, rows] : testing_support::MdirListing(img_)) {
    auto dir = Listing(*image, path);
    ASSERT_EQ(dir->Items.size(), rows.size()) << path;
    for (size_t i = 0; i < rows.size(); ++i) {
      // The key is built from the name as mdir shows it, not the 8.3 name: a.txt in the root
      // becomes "\a.txt", and an entry of SUB gets "\SUB\" before its name.
      std::string key = "\\" + (path.empty() ? "" : path + "\\") + rows[i].Shown;
      // Checked before the lookup, since letters[key] would add an empty string for a missing key
      // and hide which name was not found.
      ASSERT_EQ(letters.count(key), 1u) << key;
      EXPECT_EQ(AttrLetters(dir->Items[i].Entry.Attr), letters[key]) << key;
      EXPECT_EQ((dir->Items[i].Entry.Attr & dos::kAttrDirectory) != 0, rows[i].IsDir) << key;
      ++compared;
    }
  }
  // Five entries in the root, one in SUB and one in SUB\DEEP; a smaller count would mean that a
  // directory was skipped.
  EXPECT_EQ(compared, 7u);
}

TEST_F(FloppyImageTest, FreeAndTotalBytesAreTheFloppysOwn) {
  auto image = Open();
  ASSERT_TRUE(image);
  // Minus one is no possible size, so a value left unset cannot pass for a real one.
  int64_t freeBytes = -1, totalBytes = -1;
  dos::ImageDiskSpace(*image, freeBytes, totalBytes);
  EXPECT_EQ(freeBytes, testing_support::MdirFreeBytes(img_));
  // 2847 clusters of one 512-byte sector: four files (one of them empty, one of ten
  // clusters) and two directories take 15 of them.
  EXPECT_EQ(totalBytes, 2847 * 512);
  // Space is counted in whole clusters: the 5000 bytes of BIG.DAT take ten, as nine hold only
  // 4608. What stays free is 2832 clusters, or 1449984 bytes.
  EXPECT_EQ(freeBytes, (2847 - 15) * 512);
}

TEST_F(FloppyImageTest, PathsResolveInAnyCaseAndOnlyThroughDirectories) {
  auto image = Open();
  ASSERT_TRUE(image);
  std::shared_ptr<const ImageDir> dir;
  ASSERT_EQ(dos::ListImageDir(*image, "sub\\Deep", dir), dos::kOk);
  ASSERT_EQ(dir->Items.size(), 1u);
  EXPECT_EQ(dir->Items[0].Entry.Name, "BIG.DAT");
  EXPECT_EQ(dir->Items[0].Entry.Size, 5000);
  // Files are refused as directories with the same code as names that do not exist. The last path
  // is SUB followed by two backslashes, so it holds an empty part.
  for (const char* missing : {"NOPE", "A.TXT", "SUB\\NOPE", "SUB\\DEEP\\BIG.DAT", "SUB\\\\"}) {
    EXPECT_EQ(dos::ListImageDir(*image, missing, dir), dos::kPathNotFound) << missing;
  }
}

TEST_F(FloppyImageTest, LabelComesFromTheRootEntryThenTheBootSector) {
  // Offset 43 is the label field of a FAT12 or FAT16 boot sector. It is 11 bytes long, so the
  // labels patched in below are padded with spaces to that length.
  const uint64_t kBootLabel = 43;
  // Opens the image anew on each call, so each check sees the patch made just before it.
  auto labelOf = [&] { return dos::ImageVolumeLabel(*Open()); };
  EXPECT_EQ(labelOf(), "MY FLOPPY");
  PatchFile(img_, kBootLabel, "OTHER      ");
  EXPECT_EQ(labelOf(), "MY FLOPPY");
  // E5h as the first byte marks a directory entry as deleted, which takes the root's label away
  // and leaves the boot sector's.
  PatchFile(img_, RootEntryOffset("MY FLOPPY  "), std::string(1, '\xE5'));
  EXPECT_EQ(labelOf(), "OTHER");
  // "NO NAME" is what formatting tools write when there is no label, so it must read as an empty
  // one.
  PatchFile(img_, kBootLabel, "NO NAME    ");
  EXPECT_EQ(labelOf(), "");
}

TEST_F(FloppyImageTest, DirectoryPastTheEndOfTheImageCannotBeRead) {
  // SUB starts in cluster 2800, which an image cut to 1 MB no longer holds.
  PatchFile(img_, RootEntryOffset("SUB        ") + 26, std::string("\xF0\x0A", 2));
  ASSERT_EQ(truncate(img_.c_str(), 1 << 20), 0);
  auto image = Open();
  ASSERT_TRUE(image);
  EXPECT_EQ(Listing(*image, "")->Items.size(), 5u);
  std::shared_ptr<const ImageDir> dir;
  int rc = dos::ListImageDir(*image, "SUB", dir);
  EXPECT_TRUE(rc == dos::kOk && !dir->Readable) << rc;
  // SUB itself is found through the root, but DEEP would have to be looked up in records that
  // cannot be read, so the path fails.
  EXPECT_EQ(dos::ListImageDir(*image, "SUB\\DEEP", dir), dos::kPathNotFound);
}

// A damaged entry is still listed: a directory whose records cannot be found cannot be read.
TEST_F(FloppyImageTest, DirectoryThatCannotBeListedIsListedAndCannotBeRead) {
  // Offset counts from the start of the 32-byte entry. At 26 stands the first cluster, where A0 0F
  // is 0FA0h, or 4000; at 11 stands the attribute byte, where 10h marks a directory.
  const struct {
    const char* What;
    const char* Stored;
    uint64_t Offset;
    std::string Bytes;
    const char* Name;
  } cases[] = {
      // Cluster 4000 lies past the floppy's 2847 clusters.
      {"first cluster out of range", "SUB        ", 26, std::string("\xA0\x0F", 2), "SUB"},
      // A file's text, read as directory records, does not begin with a "." entry.
      {"file flagged as a directory", "A       TXT", 11, std::string("\x10", 1), "A.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case starts from a fresh floppy, so the damage of the one before does not add to its
    // own.
    unlink(img_.c_str());
    testing_support::MakeSampleFloppy(dir_, img_);
    PatchFile(img_, RootEntryOffset(c.Stored) + c.Offset, c.Bytes);
    auto image = Open();
    ASSERT_TRUE(image);
    auto root = Listing(*image, "");
    EXPECT_EQ(root->Items.size(), 5u);
    const dos::ImageItem* item = ItemNamed(*root, c.Name);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->Entry.Attr & dos::kAttrDirectory);
    EXPECT_FALSE(Listing(*image, c.Name)->Readable);
  }
}

TEST_F(FloppyImageTest, LoopingClusterChainEnds) {
  std::string entry = ReadFileAt(img_, RootEntryOffset("SUB        "), 32);
  uint32_t cluster = static_cast<uint8_t>(entry[26]) | static_cast<uint8_t>(entry[27]) << 8;
  // The directory's cluster now names itself as the next one, so the chain never reaches an end
  // mark and the reader has to stop by its own means.
  SetFat12(cluster, cluster);
  auto image = Open();
  ASSERT_TRUE(image);
  std::shared_ptr<const ImageDir> dir;
  ASSERT_EQ(dos::ListImageDir(*image, "SUB", dir), dos::kOk);
  // SUB holds one entry, DEEP. Reading the same cluster again would list it twice; an empty
  // listing is accepted as well.
  EXPECT_LE(dir->Items.size(), 1u);
}

// FAT16 and FAT32 file systems, bare and as the first partition of an MBR partition table.
TEST(FatImageKinds, EachKindListsItsFiles) {
  TempDir dir;
  dir.WriteFile("file.txt", "12345");
  TouchUtc(dir / "file.txt", "2020-02-29 12:34:56");
  const struct {
    std::vector<std::string> mkfs;
    uint64_t partitionSector;
    ImageKind kind;
  } cases[] = {
      {{"-F", "12"}, 0, ImageKind::Fat12},
      {{"-F", "16"}, 0, ImageKind::Fat16},
      {{"-F", "32"}, 0, ImageKind::Fat32},
      {{"-F", "16", "--offset=2048"}, 2048, ImageKind::Fat16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mkfs[1] + " at sector " + std::to_string(c.partitionSector));
    std::string img = dir / "disk.img";
    // The partitioned case opens the file without truncating it, so what an earlier kind left
    // behind has to be removed first.
    unlink(img.c_str());
    const uint64_t kSectors = 80 * 1024;  // 40 MiB: large enough for FAT32
    std::vector<std::string> mkfs = {"mkfs.fat", "-n", "KIND"};
    mkfs.insert(mkfs.end(), c.mkfs.begin(), c.mkfs.end());
    // With an offset the file must already exist at its full size, 2048 sectors more than the file
    // system; otherwise -C creates it. mkfs.fat counts in blocks of 1024 bytes, hence half the
    // number of sectors, 40960.
    if (c.partitionSector) {
      int fd = open(img.c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_EQ(ftruncate(fd, static_cast<off_t>((kSectors + c.partitionSector) * 512)), 0);
      close(fd);
      mkfs.insert(mkfs.end(), {img, std::to_string(kSectors / 2)});
    } else {
      mkfs.insert(mkfs.end(), {"-C", img, std::to_string(kSectors / 2)});
    }
    ASSERT_TRUE(RunTool(mkfs));
    if (c.partitionSector) {
      // One primary partition of type 06h (FAT16) from the given sector on.
      std::string part(16, '\0');
      // In a partition entry byte 4 is the type, bytes 8 to 11 the first sector and 12 to 15 the
      // sector count, low byte first. A start of 2048 is stored as 00 08 00 00. The cylinder, head
      // and sector fields stay zero, so the reader has to go by the sector numbers.
      part[4] = 0x06;
      uint32_t start = static_cast<uint32_t>(c.partitionSector), count = kSectors;
      for (int i = 0; i < 4; ++i) {
        part[8 + i] = static_cast<char>(start >> (8 * i));
        part[12 + i] = static_cast<char>(count >> (8 * i));
      }
      // The partition table starts at byte 446 of the first sector, and the signature 55 AA at
      // byte 510 marks the sector as valid.
      PatchFile(img, 446, part);
      PatchFile(img, 510, "\x55\xAA");
    }
    // The mtools take a byte offset after "@@", so sector 2048 becomes "@@1048576"; without it
    // they would look for a file system at the start of the file.
    std::string target =
        c.partitionSector ? img + "@@" + std::to_string(c.partitionSector * 512) : img;
    ASSERT_TRUE(RunTool({"mcopy", "-m", "-i", target, dir / "file.txt", "::/"}));
    auto image = dos::OpenDiskImageFile(img);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Kind, c.kind);
    EXPECT_EQ(dos::ImageVolumeLabel(*image), "KIND");
    auto root = Listing(*image, "");
    ASSERT_EQ(root->Items.size(), 1u);
    EXPECT_EQ(RowsOf(*root)[0], (Row{"FILE.TXT", "5", "2020-02-29 12:34"}));
    int64_t freeBytes = -1, totalBytes = -1;
    dos::ImageDiskSpace(*image, freeBytes, totalBytes);
    EXPECT_EQ(freeBytes, testing_support::MdirFreeBytes(target));
    EXPECT_GT(totalBytes, freeBytes);
  }
}

// Only the date is shown, as in "Apr 5 2003", so comparing it says nothing of the hour. The month
// must be 1 to 12, as it indexes the table.
std::string IsoDate(uint32_t packed) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  dos::DosDateTime t = dos::UnpackDateTime(packed);
  return std::string(kMonths[t.Month - 1]) + " " + std::to_string(t.Day) + " " +
         std::to_string(t.Year);
}

class CdImageTest : public ::testing::Test {
 protected:
  std::string MakeIso(const std::vector<std::string>& options) {
    return testing_support::MakeSampleCd(dir_, options);
  }

  TempDir dir_;
};

TEST_F(CdImageTest, EveryDirectoryListsWhatIsoinfoSays) {
  // Entries carry local time, so in another zone a time close to midnight could fall on a
  // different day than the one expected here.
  ZoneScope zone("UTC");
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"-iso-level", "2"}}) {
    std::string iso = MakeIso(options);
    auto expected = testing_support::IsoinfoListing(iso);
    ASSERT_EQ(expected.size(), 2u);
    auto image = dos::OpenDiskImageFile(iso);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Kind, ImageKind::Iso9660);
    for (const auto& [path, rows] : expected) {
      auto dir = Listing(*image, path);
      ASSERT_EQ(dir->Items.size(), rows.size()) << path;
      for (size_t i = 0; i < rows.size(); ++i) {
        const dos::FileEntry& e = dir->Items[i].Entry;
        bool isDir = e.Attr & dos::kAttrDirectory;
        std::string stored = rows[i].Name;
        dos::ShortBasis basis = dos::MakeBasis(stored);
        // A stored name that fits 8.3 must come through unchanged. For one that does not, only the
        // first six characters are compared, as the rest gives way to a tail such as "~1".
        bool fits = !basis.NeedsTail;
        EXPECT_EQ(fits ? e.Name.str() : e.Name.substr(0, 6),
                  fits ? stored : basis.Base.substr(0, 6));
        EXPECT_EQ(isDir, rows[i].IsDir) << stored;
        EXPECT_EQ(e.Size, rows[i].Size) << stored;
        EXPECT_EQ(IsoDate(e.Time), rows[i].Date) << stored;
        EXPECT_EQ(e.Attr, isDir ? dos::kAttrDirectory : dos::kAttrReadOnly) << stored;
      }
    }
  }
}

TEST_F(CdImageTest, LongNamesGetShortNamesAsHostNamesDo) {
  auto image = dos::OpenDiskImageFile(MakeIso({"-iso-level", "2"}));
  ASSERT_TRUE(image);
  std::vector<std::string> names;
  for (const dos::ImageItem& item : Listing(*image, "")->Items) names.push_back(item.Entry.Name);
  // The two long names agree in their first six characters, so only the number in the tail tells
  // them apart; their extension is cut to three letters.
  EXPECT_EQ(names, (std::vector<std::string>{"AVERYL~1.TEX", "AVERYL~2.TEX", "NOEXT", "README.TXT",
                                             "SUBDIR"}));
}

TEST_F(CdImageTest, HiddenFilesAreHidden) {
  auto image = dos::OpenDiskImageFile(MakeIso({"-hidden", "noext"}));
  ASSERT_TRUE(image);
  auto root = Listing(*image, "");
  ASSERT_TRUE(ItemNamed(*root, "NOEXT"));
  EXPECT_EQ(ItemNamed(*root, "NOEXT")->Entry.Attr, dos::kAttrReadOnly | dos::kAttrHidden);
  // The control: the option names one file, so the flag must not spread to its neighbours.
  EXPECT_EQ(ItemNamed(*root, "README.TXT")->Entry.Attr, dos::kAttrReadOnly);
}

TEST_F(CdImageTest, RecordingTimesAreShownInLocalTime) {
  std::string iso = MakeIso({});
  // The same recorded moment, 06:07:08 UTC, is expected in three zones: nine hours later in Tokyo
  // and five hours earlier in New York, where summer time had not yet begun on that day.
  const struct {
    const char* zone;
    dos::DosDateTime readme;
  } cases[] = {
      {"UTC", {2003, 4, 5, 6, 7, 8}},
      {"Asia/Tokyo", {2003, 4, 5, 15, 7, 8}},
      {"America/New_York", {2003, 4, 5, 1, 7, 8}},
  };
  for (const auto& c : cases) {
    ZoneScope zone(c.zone);
    auto image = dos::OpenDiskImageFile(iso);
    ASSERT_TRUE(image);
    const dos::ImageItem* readme = ItemNamed(*Listing(*image, ""), "README.TXT");
    ASSERT_TRUE(readme);
    EXPECT_EQ(readme->Entry.Time, dos::PackDateTime(c.readme)) << c.zone;
  }
}

TEST_F(CdImageTest, LabelIsTheVolumeIdentifierAndNothingIsFree) {
  std::string iso = MakeIso({});
  std::string text;
  ASSERT_TRUE(RunTool({"isoinfo", "-d", "-i", iso}, &text));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(Volume size is: (\d+))")));
  auto image = dos::OpenDiskImageFile(iso);
  ASSERT_TRUE(image);
  EXPECT_EQ(dos::ImageVolumeLabel(*image), "PHOTOS 1999");
  int64_t freeBytes = -1, totalBytes = -1;
  dos::ImageDiskSpace(*image, freeBytes, totalBytes);
  EXPECT_EQ(freeBytes, 0);
  // The volume size isoinfo prints is a count of blocks of 2048 bytes.
  EXPECT_EQ(totalBytes, std::stoll(m[1]) * 2048);
}

TEST_F(CdImageTest, DirectoryOutsideTheImageCannotBeRead) {
  std::string iso = MakeIso({});
  // The directory's record claims a size far past the end of the image.
  std::string all = ReadFileAt(iso, 0, 1 << 20);
  // In a directory record the name follows a byte with its length, here 6, so the search finds
  // that length byte and not just the text.
  size_t at = all.find(std::string("\x06SUBDIR", 7));
  ASSERT_NE(at, std::string::npos);
  // The length byte is at offset 32 of the record, so at - 32 is the record's start, and 10 is
  // where the low-byte-first copy of the data size stands. It becomes 7FFFFFFFh, just under 2 GiB.
  PatchFile(iso, at - 32 + 10, std::string("\xFF\xFF\xFF\x7F", 4));
  auto image = dos::OpenDiskImageFile(iso);
  ASSERT_TRUE(image);
  EXPECT_EQ(Listing(*image, "")->Items.size(), 5u);
  std::shared_ptr<const ImageDir> dir;
  int rc = dos::ListImageDir(*image, "SUBDIR", dir);
  EXPECT_TRUE(rc == dos::kOk && !dir->Readable) << rc;
}

TEST_F(CdImageTest, RootRecordThatClaimsMoreThanItsFixedPartIsRead) {
  std::string iso = MakeIso({});
  // The root's record in the primary volume descriptor says it is 255 bytes long.
  PatchFile(iso, 16 * 2048 + 156, "\xFF");
  auto image = dos::OpenDiskImageFile(iso);
  ASSERT_TRUE(image);
  EXPECT_EQ(Listing(*image, "")->Items.size(), 5u);
}

// What is no FAT or ISO 9660 file system is a drive with no disk in it.
TEST(NoDiskImage, AnythingElseIsNoDisk) {
  TempDir dir;
  std::string floppy = dir / "floppy.img";
  ASSERT_TRUE(RunTool({"mkfs.fat", "-C", floppy, "1440"}));
  // Just the first sector is blanked; the FAT and the root directory stay, so they alone must not
  // be enough to recognise a floppy.
  PatchFile(floppy, 0, std::string(512, '\0'));
  std::string noise;
  uint32_t x = 12345;
  // A fixed seed and wrapping 32-bit arithmetic give the same noise on each run. Its 70000 bytes
  // reach past 32768, where the descriptor of a CD would stand.
  for (int i = 0; i < 70000; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 16);
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty.img", ""},
      {"short.img", "FAT12   "},
      {"zeros.img", std::string(1474560, '\0')},
      {"noise.img", noise},
  };
  for (const auto& c : cases) {
    dir.WriteFile(c.name, c.content);
    EXPECT_FALSE(dos::OpenDiskImageFile(dir / c.name)) << c.name;
  }
  EXPECT_FALSE(dos::OpenDiskImageFile(floppy)) << "a floppy without its boot sector";
  EXPECT_FALSE(dos::OpenDiskImageFile(dir / "missing.img"));
  EXPECT_FALSE(dos::OpenDiskImageFile(dir.Path())) << "a directory";
}

}  // namespace

// The Sleuth Kit's file systems: one volume lists each directory as a volume opened for that
// directory alone does, whatever it listed before (its listings share one record of the
// library's).
TEST(TskImageListings, EachDirectoryListsAsAloneWhateverWasListedBefore) {
  TempDir dir;
  dir.WriteFile("tree/top.txt", std::string(3000, 't'));
  dir.WriteFile("tree/a/short.txt", "12345");
  dir.WriteFile("tree/a/big.bin", std::string(70000, 'b'));
  dir.WriteFile("tree/b/one.txt", "1");
  dir.WriteFile("tree/b/deep/inner.txt", "inner");
  TouchUtc(dir / "tree/a/short.txt", "2001-02-03 04:05:06");
  TouchUtc(dir / "tree/b/one.txt", "2019-12-31 23:59:58");
  std::string img = dir / "ext4.img";
  // The -d option fills the file system from the folder while making it, so nothing has to be
  // mounted.
  if (!RunTool({"mkfs.ext4", "-q", "-F", "-d", dir / "tree", img, "8M"})) {
    GTEST_SKIP() << "no mkfs.ext4";
  }
  auto rows = [](const ImageDir& listed) {
    std::vector<std::string> out;
    for (const dos::ImageItem& item : listed.Items) {
      out.push_back(std::string(item.Entry.Name) + " " + std::to_string(item.Entry.Size) + " " +
                    WhenOf(item.Entry.Time) + " " + std::to_string(item.Entry.Attr));
    }
    return out;
  };
  // A directory's item by its path of 8.3 names, found from the root down.
  auto itemAt = [](DiskImage& image, const std::vector<std::string>& path) {
    dos::ImageItem item = dos::ImageRoot(image);
    for (const std::string& name : path) {
      std::shared_ptr<const ImageDir> listed = dos::ReadImageDir(image, item);
      const dos::ImageItem* next = ItemNamed(*listed, name);
      EXPECT_TRUE(next) << name;
      if (!next) return item;
      // Copied, because next points into a listing that is released at the end of this round.
      item = *next;
    }
    return item;
  };
  // A and B each come twice, before and after other directories, so entries left over from an
  // earlier listing, or lost to it, would show.
  const std::vector<std::vector<std::string>> order = {{"B"},         {"A"}, {},
                                                       {"B", "DEEP"}, {"A"}, {"B"}};
  auto image = dos::OpenDiskImageFile(img);
  ASSERT_TRUE(image);
  for (const auto& path : order) {
    // Opened anew for each path, this volume has listed nothing but the directories on the way
    // down.
    auto alone = dos::OpenDiskImageFile(img);
    ASSERT_TRUE(alone);
    std::vector<std::string> expected = rows(*dos::ReadImageDir(*alone, itemAt(*alone, path)));
    // Without this, two listings that both came out empty would count as equal.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(rows(*dos::ReadImageDir(*image, itemAt(*image, path))), expected)
        << (path.empty() ? "root" : path.back());
  }
}
