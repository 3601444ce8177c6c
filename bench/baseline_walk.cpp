// SPDX-License-Identifier: GPL-3.0-or-later
#include "baseline_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <vector>

namespace {

// Lists a directory tree with raw Linux calls and writes it out as text, batched through one
// buffer. BaselineWalk opens both ends and starts ListDir, which adds a heading, has ListEntries
// add the directory's lines, then recurses into the names it returned. One Out goes by reference
// through the whole walk, carrying the output descriptor, the pending text and the entry count.
struct Dirent64 {
  uint64_t Ino;
  int64_t Off;
  unsigned short Reclen;
  unsigned char Type;
  char Name[1];
};

struct Out {
  int Fd = -1;
  std::string Buffer;
  size_t Entries = 0;
};

void Flush(Out& out) {
  if (!out.Buffer.empty() && write(out.Fd, out.Buffer.data(), out.Buffer.size()) < 0) return;
  out.Buffer.clear();
}

void AppendNumber(std::string& line, long long n, int width, char fill) {
  char digits[24];
  int len = 0;
  bool negative = n < 0;
  // Negated as unsigned, since negating the lowest long long would overflow.
  unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(n) : n;
  do {
    // Digits come out lowest first and are read back from the end: 7 with width 2 and fill '0'
    // gives 07.
    digits[len++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u > 0);
  if (negative) digits[len++] = '-';
  for (int i = len; i < width; ++i) line += fill;
  while (len > 0) line += digits[--len];
}

// name, size right-aligned in 10, MM-DD-YYYY HH:MM in local time.
void AppendLine(Out& out, const char* name, const struct stat& st) {
  std::string& line = out.Buffer;
  line += name;
  line += ' ';
  AppendNumber(line, static_cast<long long>(st.st_size), 10, ' ');
  struct tm t;
  localtime_r(&st.st_mtime, &t);
  line += ' ';
  AppendNumber(line, t.tm_mon + 1, 2, '0');
  line += '-';
  AppendNumber(line, t.tm_mday, 2, '0');
  line += '-';
  AppendNumber(line, t.tm_year + 1900, 4, '0');
  line += ' ';
  AppendNumber(line, t.tm_hour, 2, '0');
  line += ':';
  AppendNumber(line, t.tm_min, 2, '0');
  line += "\r\n";
  ++out.Entries;
  if (out.Buffer.size() >= 64 * 1024) Flush(out);
}

// Writes the lines of one directory and returns the names of its sub-directories.
std::vector<std::string> ListEntries(int fd, Out& out) {
  // One buffer serves every level of the recursion. That works because a directory is read to its
  // end before ListDir descends; recursing inside this loop would overwrite records not yet
  // parsed.
  static std::vector<char> buf(64 * 1024);
  std::vector<std::string> subdirs;
  for (long n; (n = syscall(SYS_getdents64, fd, buf.data(), buf.size())) > 0;) {
    for (long at = 0; at < n;) {
      const auto* d = reinterpret_cast<const Dirent64*>(buf.data() + at);
      at += d->Reclen;
      const char* name = d->Name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      struct stat st;
      // A symbolic link is examined itself, so it is listed but not descended into.
      if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      AppendLine(out, name, st);
      if (S_ISDIR(st.st_mode)) subdirs.emplace_back(name);
    }
  }
  return subdirs;
}

void ListDir(int fd, const std::string& path, Out& out) {
  out.Buffer += path;
  out.Buffer += "\r\n";
  std::vector<std::string> subdirs = ListEntries(fd, out);
  for (const std::string& name : subdirs) {
    int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) continue;
    ListDir(child, path + "/" + name, out);
    close(child);
  }
}

}  // namespace

size_t BaselineWalk(const std::string& root, const std::string& outPath) {
  // localtime_r need not read the time zone itself, so it is set up here.
  tzset();
  Out out;
  out.Fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (out.Fd < 0 || fd < 0) {
    if (out.Fd >= 0) close(out.Fd);
    if (fd >= 0) close(fd);
    return 0;
  }
  ListDir(fd, root, out);
  close(fd);
  // Text that stayed below the 64 KiB threshold is still in the buffer.
  Flush(out);
  close(out.Fd);
  return out.Entries;
}
