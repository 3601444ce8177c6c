// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/temp_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace dos {

namespace {

constexpr int kTempTries = 100;
constexpr size_t kTailLength = 6;
const char kTailCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Six characters no other run is likely to choose; a clash only costs another try.
std::string RandomTail() {
  unsigned char bytes[kTailLength];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long mix =
        static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 16);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mix);
      mix = mix * 2654435761u + 1;
    }
  }
  std::string tail;
  for (unsigned char b : bytes) tail += kTailCharacters[b % (sizeof kTailCharacters - 1)];
  return tail;
}

}  // namespace

std::string HiddenBeside(const std::string& path, const std::string& suffix) {
  size_t slash = path.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, base) + "." + path.substr(base) + suffix;
}

UniqueFd CreateNewFile(const std::string& path) {
  // The kernel applies the umask to 0666, as for any other file the program makes.
  return UniqueFd(
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
}

UniqueFd CreateTempFile(const std::string& path, std::string& temp) {
  for (int attempt = 0; attempt < kTempTries; ++attempt) {
    temp = HiddenBeside(path, "." + RandomTail());
    UniqueFd fd = CreateNewFile(temp);
    if (fd.IsOpen() || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return UniqueFd();
}

int TakeFreeName(const std::string& temp, const std::string& path) {
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system that cannot rename without replacing (NFS) still makes a link only where
  // no entry is.
  if (link(temp.c_str(), path.c_str()) != 0) return -1;
  unlink(temp.c_str());
  return 0;
}

}  // namespace dos
