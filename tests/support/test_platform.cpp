#include "test_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testing_support {

namespace {

// Removes `name` in the directory `dirfd` and everything beneath it, through descriptors and
// never through a link: a test tree may hold links to "/", "/etc/passwd" or "..", and only the
// tree's own directories may have their modes changed (to empty one a test made unreadable).
void RemoveTree(int dirfd, const char* name) {
  struct stat st;
  if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    unlinkat(dirfd, name, 0);
    return;
  }
  if ((st.st_mode & 0700) != 0700) fchmodat(dirfd, name, 0700, 0);
  int fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    std::vector<std::string> names;
    if (DIR* dir = fdopendir(dup(fd))) {
      while (dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
      }
      closedir(dir);
    }
    for (const std::string& n : names) RemoveTree(fd, n.c_str());
    close(fd);
  }
  unlinkat(dirfd, name, AT_REMOVEDIR);
}

void MakeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
}

}  // namespace

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/torviks-test-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  RemoveTree(AT_FDCWD, path_.c_str());
}

void TempDir::MakeDir(const std::string& rel) const {
  MakeDirs(*this / rel);
}

void TempDir::WriteFile(const std::string& rel, const std::string& content) const {
  std::string full = *this / rel;
  size_t slash = full.rfind('/');
  MakeDirs(full.substr(0, slash));
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + full);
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
  utimensat(AT_FDCWD, (*this / rel).c_str(), times, AT_SYMLINK_NOFOLLOW);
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
