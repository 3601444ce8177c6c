// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "base/whole_io.h"

namespace testing_support {

namespace {

// A test tree may hold links to "/", "/etc/passwd" or "..": whatever the fixture does in it
// goes one name at a time from a directory descriptor and never through a link, so only the
// tree's own entries are ever changed.

// The names in the directory open at `fd`, "." and ".." left out.
std::vector<std::string> NamesIn(int fd) {
  std::vector<std::string> names;
  int copy = dup(fd);
  DIR* dir = copy >= 0 ? fdopendir(copy) : nullptr;
  if (!dir) {
    if (copy >= 0) close(copy);
    return names;
  }
  while (dirent* e = readdir(dir)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  }
  closedir(dir);
  return names;
}

// A directory being emptied: its name in the one above, its identity, and the names it held
// when it was entered, of which the first `Next` are dealt with.
struct Emptying {
  std::string Name;
  dev_t Dev;
  ino_t Ino;
  std::vector<std::string> Entries;
  size_t Next = 0;
};

void Push(std::vector<Emptying>& stack, int fd, const std::string& name) {
  struct stat st = {};
  fstat(fd, &st);
  stack.push_back(Emptying{name, st.st_dev, st.st_ino, NamesIn(fd)});
}

// Removes `name` in `dirfd` when it is no directory (a link goes itself, never what it names).
// A directory gets its owner's rights back when a test took them, and a descriptor to read it
// comes back; -1 otherwise.
int EnterOrUnlink(int dirfd, const char* name) {
  struct stat st;
  if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) {
    unlinkat(dirfd, name, 0);
    return -1;
  }
  bool rightsBack =
      (st.st_mode & 0700) == 0700 || fchmodat(dirfd, name, 0700, AT_SYMLINK_NOFOLLOW) == 0;
  // Root reads a directory whatever its mode, so one whose mode stays is still tried.
  if (!rightsBack && geteuid() != 0) return -1;
  return openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The directory above `fd` when it is still `above`, else -1: a directory moved away meanwhile
// never leads the removal out of the tree.
int Up(int fd, const Emptying& above) {
  int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (up >= 0 && fstat(up, &st) == 0 && st.st_dev == above.Dev && st.st_ino == above.Ino) {
    return up;
  }
  if (up >= 0) close(up);
  return -1;
}

// Removes `top` and everything beneath it. One directory is open at a time, climbing back
// through "..", so a chain of directories deeper than the descriptors a process may hold goes
// as well.
void RemoveTree(const std::string& top) {
  int fd = EnterOrUnlink(AT_FDCWD, top.c_str());
  if (fd < 0) return;
  std::vector<Emptying> stack;
  Push(stack, fd, top);
  while (!stack.empty()) {
    Emptying& dir = stack.back();
    if (dir.Next < dir.Entries.size()) {
      std::string name = dir.Entries[dir.Next++];
      int child = EnterOrUnlink(fd, name.c_str());
      if (child >= 0) {
        close(fd);
        fd = child;
        Push(stack, fd, name);
      }
      continue;
    }
    std::string name = dir.Name;
    stack.pop_back();
    int up = stack.empty() ? AT_FDCWD : Up(fd, stack.back());
    close(fd);
    if (up == -1) return;
    unlinkat(up, name.c_str(), AT_REMOVEDIR);
    fd = up;
  }
}

// The names of a path below the root; ".." would lead out of the tree and is refused.
std::vector<std::string> NamesOf(const std::string& rel) {
  std::vector<std::string> names;
  std::istringstream parts(rel);
  for (std::string name; std::getline(parts, name, '/');) {
    if (name == "..") throw std::runtime_error("a test path leaves its tree: " + rel);
    if (!name.empty() && name != ".") names.push_back(name);
  }
  return names;
}

// The directory reached from `root` through the first `count` of `names`, each made first when
// `make` is set, as an O_PATH descriptor; throws when one of them is a link or no directory.
int OpenBelow(const std::string& root, const std::vector<std::string>& names, size_t count,
              bool make) {
  int fd = open(root.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  for (size_t i = 0; i < count && fd >= 0; ++i) {
    if (make) mkdirat(fd, names[i].c_str(), 0755);
    int next = openat(fd, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  if (fd < 0) throw std::runtime_error("no directory without a link on the way below " + root);
  return fd;
}

// The directory that holds the entry `rel` (made when `make` is set) and the entry's name.
int OpenParent(const std::string& root, const std::string& rel, bool make, std::string& leaf) {
  std::vector<std::string> names = NamesOf(rel);
  if (names.empty()) throw std::runtime_error("no entry named in \"" + rel + "\"");
  leaf = names.back();
  return OpenBelow(root, names, names.size() - 1, make);
}

bool WriteAll(int fd, const std::string& content) {
  return dos::WriteWhole(fd, content.data(), content.size()) == 0;
}

}  // namespace

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/torviks-test-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  RemoveTree(path_);
}

void TempDir::MakeDir(const std::string& rel) const {
  std::vector<std::string> names = NamesOf(rel);
  close(OpenBelow(path_, names, names.size(), true));
}

void TempDir::WriteFile(const std::string& rel, const std::string& content) const {
  std::string leaf;
  int dir = OpenParent(path_, rel, true, leaf);
  int fd = openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  close(dir);
  bool written = fd >= 0 && WriteAll(fd, content);
  if (fd >= 0) written = close(fd) == 0 && written;
  if (!written) throw std::runtime_error("cannot write " + *this / rel);
}

std::string TempDir::ReadFile(const std::string& rel) const {
  std::ifstream in(*this / rel, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void TempDir::SetTime(const std::string& rel, int year, int month, int day, int hour, int minute,
                      int second) const {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = mktime(&t);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  std::string leaf;
  int dir = OpenParent(path_, rel, false, leaf);
  utimensat(dir, leaf.c_str(), times, AT_SYMLINK_NOFOLLOW);
  close(dir);
}

void TempDir::SetMode(const std::string& rel, mode_t mode) const {
  std::string leaf;
  int dir = OpenParent(path_, rel, false, leaf);
  // A link has no mode of its own on Linux: the call refuses it (EOPNOTSUPP) and it is left so.
  bool done = fchmodat(dir, leaf.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0 || errno == EOPNOTSUPP;
  close(dir);
  if (!done) throw std::runtime_error("cannot set the mode of " + rel);
}

TestPlatform::TestPlatform() {
  dos::InitDefaultDrives(Plat.dos, Root.Path(), ProgramDir.Path(), "torviks");
  Plat.dos.FixedClock = dos::DosDateTime{1992, 1, 5, 15, 7, 0};
  dos::InitConsole(Plat.con, &Keys);
}

dos::ProgramStop StopOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const dos::ProgramStop& stop) {
    return stop;
  }
  return dos::ProgramStop{-1, "(no stop)"};
}

}  // namespace testing_support
