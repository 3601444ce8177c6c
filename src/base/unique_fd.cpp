// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace dos {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

int UniqueFd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset(int fd) {
  (void)Close();
  fd_ = fd < 0 ? -1 : fd;
}

// The descriptor is gone after close even when it fails, so it is never retried; a close that
// a signal interrupted has still closed it (Linux), and is no failure of the file. errno is
// left as it was: an owner going out of scope on an error path must not change the error its
// caller is about to read.
int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  int saved = errno;
  int err = close(release()) == 0 ? 0 : errno;
  errno = saved;
  return err == EINTR ? 0 : err;
}

}  // namespace dos
