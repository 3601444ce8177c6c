// SPDX-License-Identifier: GPL-3.0-or-later
// Runs on drives holding exFAT, NTFS and ext4 images, and images inside VHD, VMDK and E01
// containers, made at test time by the system's tools: each image's catalogue is the catalogue
// of the same tree on a host drive, with the label and space its own tool gives, and the tree
// The Sleuth Kit's fls lists; each container's catalogue is byte for byte the one of the raw
// image it holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "catalogue/settings.h"
#include "dos/dos_config.h"
#include "image_catalogue.h"
#include "media/disk_image.h"
#include "media/image_drive.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "support/image_tools.h"
#include "support/test_platform.h"

namespace {

using image_catalogue::Body;
using image_catalogue::Catalogue;
using image_catalogue::HaveTool;
using image_catalogue::MapDrives;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::TestPlatform;

std::string Kilobytes(int64_t bytes, size_t width) {
  std::string text =
      std::to_string(static_cast<int64_t>(std::floor(static_cast<double>(bytes) / 1024.0 + 0.5)));
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string DiskLine(int64_t freeBytes, int64_t totalBytes) {
  return "Entire disk:" + Kilobytes(freeBytes, 7) + "K free" +
         Kilobytes(totalBytes - freeBytes, 9) + "K used" + Kilobytes(totalBytes, 9) + "K total";
}

// The first number after `key` in a tool's report; -1 when there is none.
int64_t NumberAfter(const std::string& report, const std::string& key) {
  size_t at = report.find(key);
  if (at == std::string::npos) return -1;
  std::istringstream in(report.substr(at + key.size()));
  int64_t n = -1;
  in >> n;
  return n;
}

// The sample tree in `root`: long names, a dated file, and unless `flat` a dot name (hidden
// on a host drive, and so on a file system without DOS bits of its own) and two levels of
// folders.
void MakeTree(const TempDir& dir, const std::string& root, bool flat) {
  dir.WriteFile(root + "/Read Me First.txt", "hello\n");
  dir.WriteFile(root + "/short.txt", "x\n");
  dir.SetTime(root + "/short.txt", 2001, 2, 3, 4, 5, 6);
  if (flat) return;
  dir.WriteFile(root + "/.hidden", "y\n");
  dir.WriteFile(root + "/Sub Dir/deeper/big data.bin", std::string(5000, 'b'));
  dir.WriteFile(root + "/Sub Dir/Another long name.text", "z");
  dir.SetTime(root + "/Sub Dir/Another long name.text", 1999, 12, 31, 23, 59, 58);
}

struct SpaceReport {
  std::vector<std::string> Tool;  // {} for one the image's kind has no tool for
  std::string FreeKey, TotalKey, UnitKey;
};

// One kind of file system: how its image of the tree is made, what the drive check calls it,
// its label and the tool that tells its space.
struct FsCase {
  std::string Kind;
  std::vector<std::string> Tools;  // the programs the image is made with
  bool Flat = false;               // only the tree's top level can be put on the image
  std::function<bool(const TempDir& dir, const std::string& tree, const std::string& img)> Make;
  std::string Label;
  std::function<SpaceReport(const std::string& img)> Space;
};

// An ext file system made by `mkfs` ("mkfs.ext2" ...) from the tree, without its lost+found,
// which the tree does not have.
bool MakeExt(const std::string& mkfs, const std::string& tree, const std::string& img) {
  return RunTool({mkfs, "-q", "-L", "ExtLabel", "-d", tree, img, "4M"}) &&
         RunTool({"debugfs", "-w", "-R", "rmdir lost+found", img});
}

bool MakeExt4(const TempDir&, const std::string& tree, const std::string& img) {
  return MakeExt("mkfs.ext4", tree, img);
}

// mkntfs and ntfscp put files only into the root; each copy is dated when it was made, which
// the host file then takes.
bool MakeNtfs(const TempDir&, const std::string& tree, const std::string& img) {
  if (!RunTool({"truncate", "-s", "8M", img}) ||
      !RunTool({"mkntfs", "-q", "-F", "-f", "-L", "NTFS Vol", img})) {
    return false;
  }
  for (const char* name : {"Read Me First.txt", "short.txt"}) {
    std::string host = tree + "/" + name, info;
    if (!RunTool({"ntfscp", "-q", img, host, name}) ||
        !RunTool({"ntfsinfo", "-F", name, img}, &info)) {
      return false;
    }
    std::string key = "File Altered Time:";
    size_t at = info.find(key);
    if (at == std::string::npos) return false;
    size_t from = info.find_first_not_of(" \t", at + key.size());
    std::string when = info.substr(from, info.find('\n', from) - from);
    if (!RunTool({"touch", "-d", when, host})) return false;
  }
  return true;
}

// No tool of the system puts files on exFAT without mounting it: the image is of an empty tree.
bool MakeExfat(const TempDir&, const std::string&, const std::string& img) {
  return RunTool({"truncate", "-s", "8M", img}) && RunTool({"mkfs.exfat", "-L", "ExLbl", img});
}

FsCase ExtCase(const std::string& kind) {
  std::string mkfs = "mkfs." + kind;
  return {
      kind,
      {mkfs, "debugfs", "dumpe2fs"},
      false,
      [mkfs](const TempDir&, const std::string& tree, const std::string& img) {
        return MakeExt(mkfs, tree, img);
      },
      "EXTLABEL",
      [](const std::string& img) {
        return SpaceReport{{"dumpe2fs", "-h", img}, "Free blocks:", "Block count:", "Block size:"};
      }};
}

std::vector<FsCase> FsCases() {
  return {
      ExtCase("ext2"),
      ExtCase("ext3"),
      ExtCase("ext4"),
      {"NTFS",
       {"mkntfs", "ntfscp", "ntfsinfo"},
       true,
       MakeNtfs,
       "NTFS VOL",
       [](const std::string& img) {
         return SpaceReport{{"ntfsinfo", "-m", img},
                            "Free Clusters:",
                            "Volume Size in Clusters:",
                            "Cluster Size:"};
       }},
      {"exFAT",
       {"mkfs.exfat", "dump.exfat"},
       true,
       MakeExfat,
       "EXLBL",
       [](const std::string& img) {
         return SpaceReport{
             {"dump.exfat", img}, "Free Clusters:", "Total Clusters:", "Cluster size:"};
       }},
  };
}

bool HaveTools(const std::vector<std::string>& tools, std::string& missing) {
  for (const std::string& tool : tools) {
    if (!HaveTool(tool)) missing += " " + tool;
  }
  return missing.empty();
}

TEST(TskImageRun, CatalogueOfEachFileSystemIsTheHostTreesWithItsOwnLabelAndSpace) {
  for (const FsCase& c : FsCases()) {
    SCOPED_TRACE(c.Kind);
    std::string missing;
    if (!HaveTools(c.Tools, missing)) {
      std::printf("skipping %s: missing%s\n", c.Kind.c_str(), missing.c_str());
      continue;
    }
    TestPlatform tp;
    TempDir work;
    std::string tree = tp.Root / "tree", img = tp.Root / "fs.img";
    if (c.Kind == "exFAT") {
      tp.Root.MakeDir("tree");
    } else {
      MakeTree(tp.Root, "tree", c.Flat);
    }
    ASSERT_TRUE(c.Make(work, tree, img));
    MapDrives(tp, "T: = tree\nD: = fs.img\n");
    std::string host = Catalogue(tp, "T"), image = Catalogue(tp, "D");
    EXPECT_EQ(Body(image, "D"), Body(host, "T"));
    EXPECT_EQ(image.substr(0, 2 + c.Label.size() + 4), "\r\n" + c.Label + " -- ");

    SpaceReport space = c.Space(img);
    std::string report;
    ASSERT_TRUE(RunTool(space.Tool, &report));
    int64_t unit = NumberAfter(report, space.UnitKey);
    int64_t freeBytes = NumberAfter(report, space.FreeKey) * unit;
    int64_t totalBytes = NumberAfter(report, space.TotalKey) * unit;
    ASSERT_GT(totalBytes, 0) << report;
    EXPECT_NE(image.find(DiskLine(freeBytes, totalBytes)), std::string::npos) << image;

    auto drive = dos::MakeImageDrive(img, {img}, false);
    ASSERT_EQ(drive->Check(), 0);
    EXPECT_EQ(drive->State().What, c.Kind + " image");
  }
}

// One entry of a listing: its own names joined by "/" below the root, whether it is a
// directory and, for a file, its size.
using Listed = std::tuple<std::string, bool, int64_t>;

// Every entry the program lists below `dir`, by its long names.
void ListTree(dos::DiskImage& image, const dos::ImageItem& dir, const std::string& path,
              std::set<Listed>& out) {
  std::shared_ptr<const dos::ImageDir> listing = dos::ImageDirOf(image, dir);
  ASSERT_TRUE(listing->Readable) << path;
  for (const dos::ImageItem& item : listing->Items) {
    bool isDir = (item.Entry.Attr & dos::kAttrDirectory) != 0;
    std::string at = path.empty() ? item.LongName : path + "/" + item.LongName;
    out.insert({at, isDir, isDir ? 0 : item.Entry.Size});
    if (isDir) ListTree(image, item, at, out);
  }
}

// Whether a row of `fls` names one of the file system's own records rather than a user's
// entry: NTFS keeps them in records 0 to 15, exFAT shows its label, allocation bitmap and
// up-case table as files.
bool IsOwnRecord(const std::string& kind, uint64_t record, const std::string& name) {
  if (kind == "NTFS") return record < 16;
  if (kind == "exFAT") return name[0] == '$' || name.find("(Volume Label Entry)") != name.npos;
  return false;
}

// What `fls -r -p -l` lists of the image: allocated files and directories, without the
// virtual ones it adds, links, the file system's own records and what lies inside them.
std::set<Listed> FlsTree(const std::string& kind, const std::string& img) {
  std::string text;
  EXPECT_TRUE(RunTool({"fls", "-r", "-p", "-l", img}, &text));
  std::set<Listed> rows;
  std::set<std::string> left;  // directories left out, with everything in them
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // "r/r 13:\tpath\tmtime\tatime\tctime\tcrtime\tsize\tuid\tgid"; "r/r * 13:" deleted.
    std::vector<std::string> fields;
    std::istringstream cut(line);
    for (std::string field; std::getline(cut, field, '\t');) fields.push_back(field);
    if (fields.size() < 7) continue;
    const std::string &head = fields[0], &path = fields[1];
    std::string parent = path.substr(0, path.rfind('/') == path.npos ? 0 : path.rfind('/'));
    bool inLeft = left.count(parent) != 0;
    bool isDir = head.compare(0, 3, "d/d") == 0;
    bool deleted = head.find(" * ") != head.npos;
    uint64_t record = std::stoull(head.substr(head.rfind(' ') + 1));
    if (inLeft || deleted || IsOwnRecord(kind, record, path)) {
      if (isDir) left.insert(path);
      continue;
    }
    if (isDir || head.compare(0, 3, "r/r") == 0) {
      rows.insert({path, isDir, isDir ? 0 : std::stoll(fields[6])});
    }
  }
  return rows;
}

// A file system whose tree `fls` is asked for: one of FsCases, made from the sample tree, and
// what is done to the image after.
struct FlsCase {
  std::string Kind;
  std::vector<std::string> After;  // a command run on the image ("" stands for it); {} none
};

TEST(TskImageRun, EachFileSystemListsTheTreeTheSleuthKitsFlsLists) {
  if (!HaveTool("fls")) GTEST_SKIP() << "no fls (sleuthkit)";
  std::vector<FlsCase> cases = {
      {"ext2", {}},
      {"ext3", {}},
      {"ext4", {}},
      // A deleted name may stay in its directory's records; neither lists it.
      {"ext4", {"debugfs", "-w", "-R", "rm /short.txt", ""}},
      // A link is no file for DOS; fls shows it as one.
      {"ext4", {"debugfs", "-w", "-R", "symlink \"/Sub Dir/to-big\" \"deeper/big data.bin\"", ""}},
      {"NTFS", {}},
      {"exFAT", {}},
  };
  std::map<std::string, FsCase> kinds;
  for (FsCase& c : FsCases()) kinds.emplace(c.Kind, std::move(c));
  for (const FlsCase& c : cases) {
    const FsCase& fs = kinds.at(c.Kind);
    SCOPED_TRACE(c.Kind + (c.After.empty() ? "" : " after " + c.After[2]));
    std::string missing;
    if (!HaveTools(fs.Tools, missing)) {
      std::printf("skipping %s: missing%s\n", c.Kind.c_str(), missing.c_str());
      continue;
    }
    TempDir dir;
    std::string img = dir / "fs.img";
    if (c.Kind == "exFAT") {
      dir.MakeDir("tree");
    } else {
      MakeTree(dir, "tree", fs.Flat);
    }
    ASSERT_TRUE(fs.Make(dir, dir / "tree", img));
    if (!c.After.empty()) {
      std::vector<std::string> after = c.After;
      std::replace(after.begin(), after.end(), std::string(), img);
      ASSERT_TRUE(RunTool(after));
    }
    auto image = dos::OpenDiskImageFile(img);
    ASSERT_TRUE(image);
    std::set<Listed> listed;
    ListTree(*image, dos::ImageRoot(*image), "", listed);
    std::set<Listed> fls = FlsTree(c.Kind, img);
    EXPECT_EQ(listed, fls);
    if (c.Kind != "exFAT") {
      EXPECT_GE(listed.size(), 2u);
    }
  }
}

uint32_t Le(const std::string& b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = n; i-- > 0;) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

// The byte offset of the DOS flags in the $STANDARD_INFORMATION of the NTFS file `name` (at
// the root): in the MFT record whose $FILE_NAME holds the name; 0 when there is none.
uint64_t NtfsFlagsAt(const std::string& image, const std::string& name) {
  std::string wide;
  for (char c : name) wide += std::string{c, '\0'};
  constexpr size_t kRecord = 1024;
  for (size_t at = image.find(wide); at != std::string::npos; at = image.find(wide, at + 1)) {
    size_t rec = at / kRecord * kRecord;
    if (image.compare(rec, 4, "FILE") != 0) continue;
    uint64_t flags = 0;
    bool named = false;
    for (size_t attr = rec + Le(image, rec + 0x14, 2);
         attr + 24 < rec + kRecord && Le(image, attr, 4) != 0xFFFFFFFF;) {
      uint32_t type = Le(image, attr, 4), length = Le(image, attr + 4, 4);
      size_t content = attr + Le(image, attr + 0x14, 2);
      if (type == 0x10) flags = content + 32;
      if (type == 0x30 && at >= content && at < attr + length) named = true;
      if (length == 0) break;
      attr += length;
    }
    if (named && flags) return flags;
  }
  return 0;
}

TEST(TskImageRun, NtfsEntriesShowTheirOwnDosBits) {
  if (!HaveTool("mkntfs") || !HaveTool("ntfscp") || !HaveTool("ntfsinfo")) {
    GTEST_SKIP() << "no mkntfs, ntfscp or ntfsinfo";
  }
  TempDir dir;
  MakeTree(dir, "tree", true);
  std::string img = dir / "fs.img";
  ASSERT_TRUE(MakeNtfs(dir, dir / "tree", img));
  std::string bytes = dir.ReadFile("fs.img");
  uint64_t at = NtfsFlagsAt(bytes, "short.txt");
  ASSERT_NE(at, 0u);
  testing_support::PatchFile(img, at, std::string("\x27\0\0\0", 4));  // R, H, S and A
  auto image = dos::OpenDiskImageFile(img);
  ASSERT_TRUE(image);
  std::map<std::string, int> bits;
  for (const dos::ImageItem& item : dos::ImageDirOf(*image, dos::ImageRoot(*image))->Items) {
    bits[item.Entry.Name] = item.Entry.Attr;
  }
  std::map<std::string, int> want = {
      {"README~1.TXT", dos::kAttrArchive},
      {"SHORT.TXT", dos::kAttrReadOnly | dos::kAttrHidden | dos::kAttrSystem | dos::kAttrArchive}};
  EXPECT_EQ(bits, want);
}

TEST(TskImageRun, LongNamesAreKeptBesideTheShortNames) {
  if (!HaveTool("mkfs.ext4") || !HaveTool("debugfs")) GTEST_SKIP() << "no mkfs.ext4 or debugfs";
  TempDir dir;
  MakeTree(dir, "tree", false);
  ASSERT_TRUE(MakeExt4(dir, dir / "tree", dir / "fs.img"));
  auto image = dos::OpenDiskImageFile(dir / "fs.img");
  ASSERT_TRUE(image);
  std::set<std::pair<std::string, std::string>> names;
  for (const dos::ImageItem& item : dos::ImageDirOf(*image, dos::ImageRoot(*image))->Items) {
    names.insert({item.Entry.Name, item.LongName});
  }
  std::set<std::pair<std::string, std::string>> want = {{"README~1.TXT", "Read Me First.txt"},
                                                        {"SHORT.TXT", "short.txt"},
                                                        {"HIDDEN~1", ".hidden"},
                                                        {"SUBDIR~1", "Sub Dir"}};
  EXPECT_EQ(names, want);
}

// An ext4 entry whose stored size says more than the disk holds: a directory stays, and
// cannot be read; a file is left out. The Sleuth Kit would set up the whole size first.
struct DamagedSizeCase {
  std::string Entry;                   // the path debugfs names it by
  std::vector<std::string> RootNames;  // the root's 8.3 names afterwards
  bool SubReadable;                    // whether SUBDIR~1 can be listed
};

TEST(TskImageRun, EntryLargerThanItsFileSystemIsLeftUnread) {
  if (!HaveTool("mkfs.ext4") || !HaveTool("debugfs")) GTEST_SKIP() << "no mkfs.ext4 or debugfs";
  std::vector<DamagedSizeCase> cases = {
      {"/Sub Dir", {"HIDDEN~1", "README~1.TXT", "SHORT.TXT", "SUBDIR~1"}, false},
      {"/short.txt", {"HIDDEN~1", "README~1.TXT", "SUBDIR~1"}, true},
  };
  for (const DamagedSizeCase& c : cases) {
    SCOPED_TRACE(c.Entry);
    TempDir dir;
    MakeTree(dir, "tree", false);
    std::string img = dir / "fs.img";
    ASSERT_TRUE(MakeExt4(dir, dir / "tree", img));
    ASSERT_TRUE(RunTool(
        {"debugfs", "-w", "-R", "set_inode_field \"" + c.Entry + "\" size 0x7fffffffffff", img}));
    auto image = dos::OpenDiskImageFile(img);
    ASSERT_TRUE(image);
    std::shared_ptr<const dos::ImageDir> root, sub;
    ASSERT_EQ(dos::ListImageDir(*image, "", root), 0);
    EXPECT_TRUE(root->Readable);
    std::vector<std::string> names;
    for (const dos::ImageItem& item : root->Items) names.push_back(item.Entry.Name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.RootNames);
    ASSERT_EQ(dos::ListImageDir(*image, "SUBDIR~1", sub), 0);
    EXPECT_EQ(sub->Readable, c.SubReadable);
  }
}

// An ext4 file system that records more blocks than any disk holds: its total space is the
// largest count there is, not a product that overflows.
TEST(TskImageRun, BlockCountLargerThanAnyDiskGivesTheLargestTotal) {
  if (!HaveTool("mkfs.ext4") || !HaveTool("debugfs")) GTEST_SKIP() << "no mkfs.ext4 or debugfs";
  TempDir dir;
  std::string img = dir / "fs.img";
  ASSERT_TRUE(RunTool({"mkfs.ext4", "-q", "-O", "64bit", img, "4M"}));
  ASSERT_TRUE(RunTool({"debugfs", "-w", "-R", "ssv blocks_count 7953674095206334720", img}));
  auto image = dos::OpenDiskImageFile(img);
  ASSERT_TRUE(image);
  int64_t freeBytes = -1, totalBytes = -1;
  dos::ImageDiskSpace(*image, freeBytes, totalBytes);
  EXPECT_EQ(totalBytes, INT64_MAX);
  EXPECT_GE(freeBytes, 0);
}

// One container of the ext4 image: the tool that writes it and its arguments before the
// source and target.
struct ContainerCase {
  std::string What;
  std::vector<std::string> Convert;
  std::string Target;  // the container's file name
};

std::vector<ContainerCase> ContainerCases() {
  return {
      {"VHD", {"qemu-img", "convert", "-f", "raw", "-O", "vpc"}, "disk.vhd"},
      {"VHD",
       {"qemu-img", "convert", "-f", "raw", "-O", "vpc", "-o", "subformat=fixed"},
       "fixed.vhd"},
      {"VMDK", {"qemu-img", "convert", "-f", "raw", "-O", "vmdk"}, "disk.vmdk"},
      {"E01", {"ewfacquire", "-u", "-f", "encase6", "-c", "none", "-S", "0", "-t"}, "disk"},
  };
}

TEST(TskImageRun, EachContainerGivesTheCatalogueOfTheDiskItHolds) {
  if (!HaveTool("mkfs.ext4") || !HaveTool("debugfs")) GTEST_SKIP() << "no mkfs.ext4 or debugfs";
  for (const ContainerCase& c : ContainerCases()) {
    SCOPED_TRACE(c.Target);
    if (!HaveTool(c.Convert[0])) {
      std::printf("skipping %s: missing %s\n", c.Target.c_str(), c.Convert[0].c_str());
      continue;
    }
    TestPlatform tp;
    TempDir work;
    MakeTree(work, "tree", false);
    std::string raw = tp.Root / "raw.img";
    ASSERT_TRUE(MakeExt4(work, work / "tree", raw));
    std::vector<std::string> args = c.Convert;
    std::string target = tp.Root / c.Target;
    // ewfacquire names its target before the source and adds the extension itself.
    if (c.What == "E01") {
      args.insert(args.end(), {target, raw});
      target += ".E01";
    } else {
      args.insert(args.end(), {raw, target});
    }
    ASSERT_TRUE(RunTool(args));
    MapDrives(tp, "D: = raw.img\nE: = " + target + "\n");
    std::string want = Catalogue(tp, "D"), got = Catalogue(tp, "E");
    EXPECT_EQ(Body(got, "E"), Body(want, "D"));
    EXPECT_EQ(got.substr(0, got.find(" -- ")), want.substr(0, want.find(" -- ")));
    EXPECT_EQ(got.substr(got.find("Entire disk:")), want.substr(want.find("Entire disk:")));

    auto drive = dos::MakeImageDrive(target, {target}, false);
    ASSERT_EQ(drive->Check(), 0);
    EXPECT_EQ(drive->State().What, c.What + " image holding ext4");
  }
}

TEST(TskImageRun, FileSystemInAnMbrPartitionIsTheDrive) {
  if (!HaveTool("mkfs.ext4") || !HaveTool("debugfs")) GTEST_SKIP() << "no mkfs.ext4 or debugfs";
  TestPlatform tp;
  TempDir work;
  MakeTree(work, "tree", false);
  std::string raw = tp.Root / "raw.img", disk = tp.Root / "disk.img";
  ASSERT_TRUE(MakeExt4(work, work / "tree", raw));
  // One partition of type 83h from sector 2048, holding the 8192 sectors of the raw image.
  std::string fs = tp.Root.ReadFile("raw.img");
  ASSERT_EQ(fs.size(), 8192u * 512);
  std::string mbr(2048 * 512, '\0');
  mbr.replace(446, 16, std::string("\0\0\0\0\x83\0\0\0\0\x08\0\0\0\x20\0\0", 16));
  mbr.replace(510, 2, "\x55\xAA");
  tp.Root.WriteFile("disk.img", mbr + fs);
  MapDrives(tp, "D: = raw.img\nE: = disk.img\n");
  std::string want = Catalogue(tp, "D"), got = Catalogue(tp, "E");
  EXPECT_EQ(Body(got, "E"), Body(want, "D"));
  EXPECT_EQ(got.substr(got.find("Entire disk:")), want.substr(want.find("Entire disk:")));
  auto drive = dos::MakeImageDrive(disk, {disk}, false);
  ASSERT_EQ(drive->Check(), 0);
  EXPECT_EQ(drive->State().What, "ext4 image");
}

// A container that gives no disk: the steps that make it from the raw image "raw.img" in the
// test's folder, the file the drive holds, and the reason the drive check gives.
struct NoDiskCase {
  std::vector<std::vector<std::string>> Steps;
  std::string Opened;
  std::string Reason;
};

TEST(TskImageRun, ContainerThatGivesNoDiskIsNoDiskWithItsReason) {
  if (!HaveTool("mkfs.ext4") || !HaveTool("debugfs") || !HaveTool("qemu-img")) {
    GTEST_SKIP() << "no mkfs.ext4, debugfs or qemu-img";
  }
  TempDir dir;
  MakeTree(dir, "tree", false);
  std::string raw = dir / "raw.img";
  ASSERT_TRUE(MakeExt4(dir, dir / "tree", raw));
  std::vector<NoDiskCase> cases = {
      {{{"qemu-img", "convert", "-f", "raw", "-O", "vpc", raw, dir / "cut.vhd"},
        {"truncate", "-s", "4096", dir / "cut.vhd"}},
       "cut.vhd",
       "VHD container that cannot be read"},
      // The extent of a split VMDK: its descriptor, which names the extents, is another file.
      {{{"qemu-img", "convert", "-f", "raw", "-O", "vmdk", "-o", "subformat=twoGbMaxExtentSparse",
         raw, dir / "split.vmdk"}},
       "split-s001.vmdk",
       "VMDK container whose disk lies in other files, which are not opened"},
  };
  for (const NoDiskCase& c : cases) {
    SCOPED_TRACE(c.Opened);
    for (const std::vector<std::string>& step : c.Steps) ASSERT_TRUE(RunTool(step));
    std::string opened = dir / c.Opened;
    auto drive = dos::MakeImageDrive(opened, {opened}, false);
    EXPECT_EQ(drive->Check(), dos::kDriveNotReady);
    EXPECT_EQ(drive->State().What, "disk image");
    EXPECT_EQ(drive->State().NotReady, c.Reason);
  }
}

}  // namespace
