// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/image_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "base/host_time.h"

// Disk images are built and listed with mkfs.fat, mtools, genisoimage and isoinfo, and edited byte
// by byte. The tools are started through RunTool, which gives them a fixed time zone and a wider
// PATH. The builders write host files first, stamp them where times matter and then copy them into
// an image. The functions for stored places and names walk the image's own FAT or ISO 9660 folders
// to a byte offset, which PatchFile can overwrite. Listings are parsed into rows grouped by DOS
// folder path, for tests to compare with.
extern char** environ;

namespace testing_support {

namespace {

// The caller's PATH, then the system's administration folders: mkfs.fat lives in /usr/sbin,
// which an ordinary user's PATH leaves out.
std::string ToolPath() {
  // The caller's folders come first, so a tool found there wins over the system's.
  const char* path = getenv("PATH");
  return std::string(path && *path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
}

// The caller's environment with TZ and PATH replaced. The old values are left out rather than
// followed by new ones, since with two of a name it is open which one a tool reads. UTC keeps the
// times in images the same on every host.
std::vector<std::string> ToolEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // The lengths take in the "=", so a variable such as TZDIR is kept.
    if (std::strncmp(*e, "TZ=", 3) != 0 && std::strncmp(*e, "PATH=", 5) != 0) env.emplace_back(*e);
  }
  env.emplace_back("PATH=" + ToolPath());
  env.emplace_back("TZ=UTC");
  env.emplace_back("MTOOLS_SKIP_CHECK=1");
  return env;
}

// The first executable `name` in the folders of ToolPath; `name` itself when it holds a slash
// or is found nowhere.
std::string FindTool(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  // The search is done here because posix_spawn takes a path and does not look through PATH.
  std::istringstream dirs(ToolPath());
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty element of PATH means the current folder.
    std::string full = (dir.empty() ? "." : dir) + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
  }
  return name;
}

// The pointers lead into `texts`, which must outlive them and stay unchanged. The null at the end
// is how the started program finds the end of its list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> ptrs;
  for (std::string& t : texts) ptrs.push_back(t.data());
  ptrs.push_back(nullptr);
  return ptrs;
}

std::string ReadAll(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

}  // namespace

// True only when the tool started, ended by itself and returned 0. `args` must hold at least the
// tool's name. Standard error is not captured and goes where the test's own goes.
bool RunTool(const std::vector<std::string>& args, std::string* out) {
  // A copy, because posix_spawn wants pointers to writable text.
  std::vector<std::string> argv = args;
  std::vector<std::string> env = ToolEnvironment();
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid;
  // The two temporary pointer lists live until the end of this statement, which is as long as
  // posix_spawn needs them.
  int rc = posix_spawn(&pid, FindTool(argv[0]).c_str(), &actions, nullptr, Pointers(argv).data(),
                       Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's writing end must be closed before the reading starts, or the read would never see
  // the end of the output.
  close(pipeFds[1]);
  // Read to the end before waiting: a tool with more output than the pipe holds would block, and
  // waiting first would then hang both.
  std::string text = ReadAll(pipeFds[0]);
  close(pipeFds[0]);
  // No process was started, so `pid` holds nothing to wait for.
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) *out = text;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Overwrites bytes in place; the file must exist and is not cut short. A failed ASSERT leaves only
// this function, so the caller runs on with the failure noted.
void PatchFile(const std::string& path, uint64_t offset, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
  close(fd);
}

std::string ReadFileAt(const std::string& path, uint64_t offset, size_t count) {
  std::string bytes(count, '\0');
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return "";
  ssize_t n = pread(fd, bytes.data(), count, static_cast<off_t>(offset));
  close(fd);
  // Near the end of the file the result is shorter than `count`, and it is empty when the read
  // fails.
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

// The zone is part of the text given to touch, so `when` is read as UTC.
void TouchUtc(const std::string& path, const std::string& when) {
  ASSERT_TRUE(RunTool({"touch", "-d", when + " UTC", path})) << path;
}

namespace {

// "-m" keeps the host file's modification time, which the caller has set beforehand.
void CopyOnto(const std::string& img, const TempDir& work, const std::vector<std::string>& files,
              const std::string& to) {
  std::vector<std::string> args = {"mcopy", "-m", "-i", img};
  for (const std::string& f : files) args.push_back(work / f);
  args.push_back(to);
  ASSERT_TRUE(RunTool(args)) << to;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trimmed(std::string s) {
  // For a text of blanks only, find_last_not_of gives npos; adding 1 wraps to 0 and the whole text
  // is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// "DIR1/DIR2/" becomes "DIR1\DIR2" and "/" becomes the empty root path. A slash at the front of a
// longer path stays, as a backslash.
std::string DosDir(std::string toolPath) {
  while (!toolPath.empty() && toolPath.back() == '/') toolPath.pop_back();
  std::replace(toolPath.begin(), toolPath.end(), '/', '\\');
  return toolPath;
}

}  // namespace

void MakeSampleFloppy(const TempDir& work, const std::string& img) {
  ASSERT_TRUE(RunTool({"mkfs.fat", "-C", "-n", "BOOTLBL", img, "1440"}));
  // The seconds are all even, because FAT keeps times in steps of two seconds. 1980 is the first
  // year it can hold.
  const struct {
    const char* name;
    std::string content;
    const char* when;
  } files[] = {
      {"a.txt", "hi\n", "2001-02-03 04:05:06"},
      {"longname_b.txt", "b\n", "1994-07-08 21:30:00"},
      {"longname_a.txt", "a\n", "2010-11-12 13:14:16"},
      {"NOEXT", "", "1980-01-01 00:00:00"},
      {"big.dat", std::string(5000, 'x'), "1999-12-31 23:59:58"},
  };
  for (const auto& f : files) {
    work.WriteFile(f.name, f.content);
    TouchUtc(work / f.name, f.when);
  }
  // The order matters: longname_b.txt goes in first and so gets LONGNA~1, and longname_a.txt gets
  // LONGNA~2.
  CopyOnto(img, work, {"a.txt", "longname_b.txt", "longname_a.txt", "NOEXT"}, "::/");
  ASSERT_TRUE(RunTool({"mmd", "-i", img, "::/SUB", "::/SUB/DEEP"}));
  CopyOnto(img, work, {"big.dat"}, "::/SUB/DEEP");
  ASSERT_TRUE(RunTool({"mattrib", "-i", img, "+r", "+h", "+s", "::/a.txt"}));
  ASSERT_TRUE(RunTool({"mattrib", "-i", img, "-a", "+h", "::/SUB"}));
  ASSERT_TRUE(RunTool({"mlabel", "-i", img, "::MY FLOPPY"}));
}

// `stored` is the 11-byte form in the folder: name and extension padded with blanks and no dot,
// such as "LONGNA~1TXT".
uint64_t FloppyRootEntry(const std::string& img, const std::string& stored) {
  const uint64_t kRootOffset = 19 * 512;  // 1.44 MB: a boot sector and two FATs of 9 sectors
  // 14 sectors of 512 bytes are 7168 bytes, the 224 entries of 32 bytes in this floppy's root.
  std::string root = ReadFileAt(img, kRootOffset, 14 * 512);
  for (size_t at = 0; at + 32 <= root.size(); at += 32) {
    if (root.compare(at, 11, stored) == 0) return kRootOffset + at;
  }
  ADD_FAILURE() << "no root entry " << stored;
  return 0;
}

const std::map<std::string, std::string>& SampleCdTimes() {
  static const std::map<std::string, std::string> kTimes = {
      {"readme.txt", "2003-04-05 06:07:08"},         {"noext", "1999-12-31 23:30:00"},
      {"averylongname.text", "2011-01-01 00:00:00"}, {"averylongname.tex2", "2011-01-01 00:00:02"},
      {"SUBDIR/a.b", "2024-06-30 18:00:00"},         {"SUBDIR", "2024-06-30 18:00:10"},
  };
  return kTimes;
}

std::string MakeSampleCd(const TempDir& work, const std::vector<std::string>& options) {
  const std::map<std::string, std::string> contents = {
      {"readme.txt", "hello\n"},      {"noext", "y\n"},        {"averylongname.text", "z\n"},
      {"averylongname.tex2", "zz\n"}, {"SUBDIR/a.b", "xyz\n"},
  };
  for (const auto& [name, content] : contents) work.WriteFile("cd/" + name, content);
  // Times are set after all the files exist, since making a.b would change the time of SUBDIR.
  for (const auto& [name, when] : SampleCdTimes()) TouchUtc(work / ("cd/" + name), when);
  std::string iso = work / "cd.iso";
  std::vector<std::string> args = {"genisoimage", "-quiet", "-V", "Photos 1999", "-o", iso};
  // The caller's options go before the folder, which is the last argument.
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(work / "cd");
  EXPECT_TRUE(RunTool(args));
  return iso;
}

namespace {

// Each file holds its own path and a line end, so its content tells which file was really read.
void WriteTree(const TempDir& work, const std::string& root) {
  for (const char* file :
       {"ROOT.TXT", "DIR1/DIR2/FILE2.TXT", "DIR1/DIR2/DIR4/FILE4.TXT", "DIR3/FILE3.TXT"}) {
    work.WriteFile(root + "/" + file, std::string(file) + "\n");
  }
}

// The number in `count` bytes (at most 4), lowest byte first: 34 12 gives 0x1234. The step through
// uint8_t keeps bytes from 0x80 up from turning negative. `bytes` must reach to at + count.
uint32_t Le(const std::string& bytes, size_t at, size_t count) {
  uint32_t v = 0;
  for (size_t i = 0; i < count; ++i)
    v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return v;
}

// The reverse of Le: 0x1234 in 2 bytes gives 34 12. Higher bytes than `count` are dropped.
std::string LeBytes(uint32_t v, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += static_cast<char>(v >> (8 * i));
  return out;
}

// The empty path gives no parts, so the walks below do not run for the root. A path must not start
// with a backslash, which would give an empty first part.
std::vector<std::string> Components(const std::string& dosPath) {
  std::vector<std::string> parts;
  std::stringstream in(dosPath);
  for (std::string part; std::getline(in, part, '\\');) parts.push_back(part);
  return parts;
}

// The first volume descriptor is in sector 16 of 2048 bytes, and its mark follows one type byte,
// at offset 32769.
bool IsIsoImage(const std::string& image) {
  return ReadFileAt(image, 16 * 2048 + 1, 5) == "CD001";
}

// A FAT file system's layout, read from its boot sector.
struct FatGeometry {
  // Sizes and offsets are all in bytes from the start of the image.
  uint64_t SectorBytes, ClusterBytes, RootOffset, RootBytes, FirstCluster;
  bool Fat32;
  uint64_t ClusterOffset(uint32_t cluster) const {
    // FAT numbers its data clusters from 2, so cluster 2 lies at FirstCluster itself; a smaller
    // number is no data cluster.
    return FirstCluster + (cluster - 2) * ClusterBytes;
  }
};

// On a 1.44 MB floppy, 1 reserved sector and 2 FATs of 9 put the root at 19 * 512 = 9728; its 224
// entries take 7168 bytes, so the first cluster lies at 16896.
FatGeometry FatGeometryOf(const std::string& img) {
  std::string b = ReadFileAt(img, 0, 512);
  FatGeometry g{};
  g.SectorBytes = Le(b, 11, 2);
  g.ClusterBytes = g.SectorBytes * static_cast<uint8_t>(b[13]);
  // A zero in the 16-bit FAT size marks FAT32, which keeps the size in 32 bits at offset 36.
  uint64_t fatSectors = Le(b, 22, 2) ? Le(b, 22, 2) : Le(b, 36, 4);
  g.Fat32 = Le(b, 22, 2) == 0;
  uint64_t data = (Le(b, 14, 2) + static_cast<uint8_t>(b[16]) * fatSectors) * g.SectorBytes;
  // FAT32 has no root area of fixed size: its root is a chain of clusters, of which only the first
  // is looked at.
  g.RootBytes = g.Fat32 ? g.ClusterBytes : Le(b, 17, 2) * 32;
  g.FirstCluster = data + (g.Fat32 ? 0 : g.RootBytes);
  g.RootOffset = g.Fat32 ? g.FirstCluster + (Le(b, 44, 4) - 2) * g.ClusterBytes : data;
  return g;
}

// The offset of the 32-byte entry at `dosPath` of a FAT image.
uint64_t FatEntryOffset(const std::string& img, const std::string& dosPath) {
  FatGeometry g = FatGeometryOf(img);
  // `found` stays 0 for an empty path, as the root has no entry of its own.
  uint64_t dir = g.RootOffset, bytes = g.RootBytes, found = 0;
  for (const std::string& part : Components(dosPath)) {
    size_t dot = part.find('.');
    std::string base = part.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : part.substr(dot + 1);
    // Pads to the stored form: "FILE2.TXT" becomes "FILE2   TXT". Parts must be upper-case 8.3
    // names; with a longer one the count of blanks would wrap round and the string could not be
    // made.
    std::string stored =
        base + std::string(8 - base.size(), ' ') + ext + std::string(3 - ext.size(), ' ');
    std::string records = ReadFileAt(img, dir, bytes);
    found = 0;
    for (size_t at = 0; at + 32 <= records.size() && !found; at += 32) {
      if (records.compare(at, 11, stored) == 0) found = dir + at;
    }
    EXPECT_NE(found, 0u) << "no entry " << dosPath;
    if (!found) return 0;
    std::string entry = ReadFileAt(img, found, 32);
    // The first cluster is split: the low 16 bits at offset 26 and, on FAT32, the high 16 bits at
    // 20.
    dir = g.ClusterOffset(Le(entry, 26, 2) | (g.Fat32 ? Le(entry, 20, 2) << 16 : 0));
    // Only the first cluster of a subfolder is searched, which is enough for the small trees made
    // here.
    bytes = g.ClusterBytes;
  }
  return found;
}

// The offset of the directory record at `dosPath` of an ISO 9660 image; the root's lies in the
// primary volume descriptor.
uint64_t IsoRecordOffset(const std::string& iso, const std::string& dosPath) {
  uint64_t found = 16 * 2048 + 156;
  for (const std::string& part : Components(dosPath)) {
    // A record has 33 fixed bytes before its name, with the first sector at 2 and the length at
    // 10.
    std::string record = ReadFileAt(iso, found, 34);
    // Widened before multiplying, so an offset past 4 GB does not overflow.
    uint64_t dir = uint64_t{Le(record, 2, 4)} * 2048;
    std::string records = ReadFileAt(iso, dir, Le(record, 10, 4));
    found = 0;
    // A record starts with its own length, which leads to the next one. A zero is padding and ends
    // the search, so only records before the first padding are seen.
    for (size_t at = 0; at < records.size() && records[at] != 0 && !found;
         at += static_cast<uint8_t>(records[at])) {
      std::string name = records.substr(at + 33, static_cast<uint8_t>(records[at + 32]));
      // Stored names carry a version, and a dot even without an extension: "ROOT.TXT;1" becomes
      // "ROOT.TXT" and "NOEXT.;1" becomes "NOEXT".
      name = name.substr(0, name.find(';'));
      if (!name.empty() && name.back() == '.') name.pop_back();
      if (name == part) found = dir + at;
    }
    EXPECT_NE(found, 0u) << "no record " << dosPath;
    if (!found) return 0;
  }
  return found;
}

}  // namespace

void MakeFatTree(const TempDir& work, const std::string& img, int fatBits) {
  WriteTree(work, "fat");
  // The smallest sizes mkfs.fat makes each kind in, in KiB.
  std::string size = fatBits == 12 ? "1440" : fatBits == 16 ? "32768" : "40960";
  ASSERT_TRUE(RunTool({"mkfs.fat", "-C", "-F", std::to_string(fatBits), img, size}));
  // "-s" copies the two folders with all that is in them.
  ASSERT_TRUE(RunTool({"mcopy", "-s", "-i", img, work / "fat/ROOT.TXT", work / "fat/DIR1",
                       work / "fat/DIR3", "::/"}));
}

std::string MakeCdTree(const TempDir& work) {
  WriteTree(work, "tree");
  std::string iso = work / "tree.iso";
  EXPECT_TRUE(RunTool({"genisoimage", "-quiet", "-o", iso, work / "tree"}));
  return iso;
}

// Where an entry's data starts: a sector number on a CD, a first cluster on FAT. The FAT32 root
// has its cluster in the boot sector at 44; the root of FAT12 and FAT16 has none and gives 0.
uint32_t StoredPlace(const std::string& image, const std::string& dosPath) {
  if (IsIsoImage(image)) return Le(ReadFileAt(image, IsoRecordOffset(image, dosPath), 6), 2, 4);
  FatGeometry g = FatGeometryOf(image);
  if (dosPath.empty()) return g.Fat32 ? Le(ReadFileAt(image, 44, 4), 0, 4) : 0;
  std::string entry = ReadFileAt(image, FatEntryOffset(image, dosPath), 32);
  return Le(entry, 26, 2) | (g.Fat32 ? Le(entry, 20, 2) << 16 : 0);
}

void SetStoredPlace(const std::string& image, const std::string& dosPath, uint32_t place) {
  if (IsIsoImage(image)) {
    // ISO 9660 keeps the number twice, lowest byte first and then highest byte first, and both are
    // written so that they agree: 18 becomes 12 00 00 00 00 00 00 12.
    std::string big = LeBytes(place, 4);
    std::reverse(big.begin(), big.end());
    PatchFile(image, IsoRecordOffset(image, dosPath) + 2, LeBytes(place, 4) + big);
    return;
  }
  // On FAT the path must name an entry; the root has none to change.
  uint64_t at = FatEntryOffset(image, dosPath);
  PatchFile(image, at + 26, LeBytes(place, 2));
  if (FatGeometryOf(image).Fat32) PatchFile(image, at + 20, LeBytes(place >> 16, 2));
}

// `bytes` must be in the image's stored form. They are written over the name and no length is
// changed, so more bytes than the old name has would run into the fields after it.
void SetStoredName(const std::string& image, const std::string& dosPath, const std::string& bytes) {
  uint64_t at =
      IsIsoImage(image) ? IsoRecordOffset(image, dosPath) + 33 : FatEntryOffset(image, dosPath);
  PatchFile(image, at, bytes);
}

namespace {

// A tool's listing: directory headings (the path in the first group of `heading`), each
// followed by lines that `entry` takes as rows or passes over.
std::map<std::string, std::vector<ToolRow>> ParseListing(
    const std::string& text, const std::regex& heading,
    const std::function<bool(const std::string&, ToolRow&)>& entry) {
  std::map<std::string, std::vector<ToolRow>> dirs;
  std::string dir;
  std::istringstream lines(text);
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    ToolRow row;
    if (std::regex_match(line, m, heading)) {
      dir = DosDir(m[1]);
      // Makes the folder's key even when no row follows, so empty folders show in the result.
      dirs[dir];
    } else if (entry(line, row)) {
      dirs[dir].push_back(row);
    }
  }
  return dirs;
}

bool MdirEntry(const std::string& line, ToolRow& row) {
  static const std::regex kEntry(
      R"(^.{8} .{3} +(<DIR>|\d+) +(\d{4}-\d\d-\d\d) +(\d+:\d\d) *(.*)$)");
  std::smatch m;
  // Leaves out "." and "..". The pattern is tried first, so a line that gets to the second test is
  // not empty.
  if (!std::regex_match(line, m, kEntry) || line[0] == '.') return false;
  // mdir prints in fixed columns: 8 for the name, a blank, 3 for the extension.
  std::string base = Trimmed(line.substr(0, 8)), ext = Trimmed(line.substr(9, 3));
  std::string shortName = ext.empty() ? base : base + "." + ext;
  row.Name = Upper(shortName);
  // The last column holds the long name when there is one; otherwise the 8.3 name is shown in the
  // case mdir printed it.
  row.Shown = m[4].length() ? Trimmed(m[4]) : shortName;
  row.IsDir = m[1] == "<DIR>";
  row.Size = row.IsDir ? 0 : std::stoll(m[1]);
  row.Date = m[2];
  row.Time = m[3];
  return true;
}

bool IsoinfoEntry(const std::string& line, ToolRow& row) {
  static const std::regex kEntry(
      R"(^(.)\S+ +\d+ +\d+ +\d+ +(\d+) (\w{3} +\d+ \d{4}) \[ *\d+ \d+\]  (.*?) ?$)");
  std::smatch m;
  if (!std::regex_match(line, m, kEntry) || m[4] == "." || m[4] == "..") return false;
  std::string stored = m[4];
  row.Name = stored.substr(0, stored.find(';'));
  if (!row.Name.empty() && row.Name.back() == '.') row.Name.pop_back();
  row.Shown = row.Name;
  row.IsDir = m[1] == "d";
  row.Size = row.IsDir ? 0 : std::stoll(m[2]);
  // Runs of blanks become one, so "Jan  1 2011" reads "Jan 1 2011". The listing has no time of
  // day, so Time is left alone.
  row.Date = std::regex_replace(std::string(m[3]), std::regex(" +"), " ");
  return true;
}

}  // namespace

std::map<std::string, std::vector<ToolRow>> MdirListing(const std::string& image) {
  std::string text;
  // "-/" goes down into subfolders and "-a" also lists hidden entries, which the sample floppy
  // has.
  EXPECT_TRUE(RunTool({"mdir", "-/", "-a", "-i", image, "::/"}, &text));
  return ParseListing(text, std::regex(R"(^Directory for ::/(.*)$)"), MdirEntry);
}

std::map<std::string, std::vector<ToolRow>> IsoinfoListing(const std::string& image) {
  std::string text;
  EXPECT_TRUE(RunTool({"isoinfo", "-l", "-i", image}, &text));
  return ParseListing(text, std::regex(R"(^Directory listing of /(.*)$)"), IsoinfoEntry);
}

int64_t MdirFreeBytes(const std::string& image) {
  std::string text;
  EXPECT_TRUE(RunTool({"mdir", "-i", image, "::/"}, &text));
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(R"(([\d ]+) bytes free)"))) {
    ADD_FAILURE() << "mdir gives no free bytes: " << text;
    return -1;
  }
  std::string digits = m[1];
  // mdir groups the digits with blanks, and stoll would stop at the first: "1 457 664" must become
  // 1457664, not 1.
  digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
  return std::stoll(digits);
}

std::map<std::string, std::string> MattribLetters(const std::string& image) {
  std::string text;
  EXPECT_TRUE(RunTool({"mattrib", "-/", "-i", image, "::/"}, &text));
  std::map<std::string, std::string> letters;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    size_t at = line.find("::/");
    // Column 7 is read below, so shorter lines are passed over.
    if (at == std::string::npos || line.size() < 8) continue;
    // Starts at the slash of "::/", so paths keep a backslash in front: "::/SUB/DEEP" becomes
    // "\SUB\DEEP". The root alone becomes empty and is skipped.
    std::string path = DosDir(line.substr(at + 2));
    if (path.empty()) continue;
    // One place each for A, S, H and R, with a dot for a letter not set: an entry with archive and
    // read-only gives "A..R".
    std::string flags = "....";
    const char kLetters[] = {'A', 'S', 'H', 'R'};
    const size_t kColumns[] = {2, 5, 6, 7};
    for (int i = 0; i < 4; ++i) {
      if (line[kColumns[i]] == kLetters[i]) flags[i] = kLetters[i];
    }
    letters[path] = flags;
  }
  return letters;
}

ZoneScope::ZoneScope(const char* zone) {
  const char* old = std::getenv("TZ");
  had_ = old != nullptr;
  // Copied before setenv, which may make the text that getenv returned invalid.
  if (had_) old_ = old;
  setenv("TZ", zone, 1);
  // Must follow the change of TZ, so that the host time code takes up the new zone.
  dos::ReadZoneAgain();
}

// Puts back the old value, or removes TZ if there was none, since an empty TZ is not the same as
// an unset one.
ZoneScope::~ZoneScope() {
  if (had_) {
    setenv("TZ", old_.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  dos::ReadZoneAgain();
}

}  // namespace testing_support
