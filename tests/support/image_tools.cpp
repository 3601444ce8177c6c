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

extern char** environ;

namespace testing_support {

namespace {

// The caller's PATH, then the system's administration folders: mkfs.fat lives in /usr/sbin,
// which an ordinary user's PATH leaves out.
std::string ToolPath() {
  const char* path = getenv("PATH");
  return std::string(path && *path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
}

std::vector<std::string> ToolEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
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
  std::istringstream dirs(ToolPath());
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string full = (dir.empty() ? "." : dir) + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
  }
  return name;
}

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

bool RunTool(const std::vector<std::string>& args, std::string* out) {
  std::vector<std::string> argv = args;
  std::vector<std::string> env = ToolEnvironment();
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid;
  int rc = posix_spawn(&pid, FindTool(argv[0]).c_str(), &actions, nullptr, Pointers(argv).data(),
                       Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string text = ReadAll(pipeFds[0]);
  close(pipeFds[0]);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) *out = text;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

void TouchUtc(const std::string& path, const std::string& when) {
  ASSERT_TRUE(RunTool({"touch", "-d", when + " UTC", path})) << path;
}

namespace {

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
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string DosDir(std::string toolPath) {
  while (!toolPath.empty() && toolPath.back() == '/') toolPath.pop_back();
  std::replace(toolPath.begin(), toolPath.end(), '/', '\\');
  return toolPath;
}

}  // namespace

void MakeSampleFloppy(const TempDir& work, const std::string& img) {
  ASSERT_TRUE(RunTool({"mkfs.fat", "-C", "-n", "BOOTLBL", img, "1440"}));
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
  CopyOnto(img, work, {"a.txt", "longname_b.txt", "longname_a.txt", "NOEXT"}, "::/");
  ASSERT_TRUE(RunTool({"mmd", "-i", img, "::/SUB", "::/SUB/DEEP"}));
  CopyOnto(img, work, {"big.dat"}, "::/SUB/DEEP");
  ASSERT_TRUE(RunTool({"mattrib", "-i", img, "+r", "+h", "+s", "::/a.txt"}));
  ASSERT_TRUE(RunTool({"mattrib", "-i", img, "-a", "+h", "::/SUB"}));
  ASSERT_TRUE(RunTool({"mlabel", "-i", img, "::MY FLOPPY"}));
}

uint64_t FloppyRootEntry(const std::string& img, const std::string& stored) {
  const uint64_t kRootOffset = 19 * 512;  // 1.44 MB: a boot sector and two FATs of 9 sectors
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
  for (const auto& [name, when] : SampleCdTimes()) TouchUtc(work / ("cd/" + name), when);
  std::string iso = work / "cd.iso";
  std::vector<std::string> args = {"genisoimage", "-quiet", "-V", "Photos 1999", "-o", iso};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(work / "cd");
  EXPECT_TRUE(RunTool(args));
  return iso;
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
  if (!std::regex_match(line, m, kEntry) || line[0] == '.') return false;
  std::string base = Trimmed(line.substr(0, 8)), ext = Trimmed(line.substr(9, 3));
  std::string shortName = ext.empty() ? base : base + "." + ext;
  row.Name = Upper(shortName);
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
  row.Date = std::regex_replace(std::string(m[3]), std::regex(" +"), " ");
  return true;
}

}  // namespace

std::map<std::string, std::vector<ToolRow>> MdirListing(const std::string& image) {
  std::string text;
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
    if (at == std::string::npos || line.size() < 8) continue;
    std::string path = DosDir(line.substr(at + 2));
    if (path.empty()) continue;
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
  if (had_) old_ = old;
  setenv("TZ", zone, 1);
  tzset();
}

ZoneScope::~ZoneScope() {
  if (had_) {
    setenv("TZ", old_.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace testing_support
