// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/whole_io.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace dos {

size_t ReadWholeAt(int fd, uint64_t offset, void* buf, size_t size) {
  auto* at = static_cast<char*>(buf);
  size_t done = 0;
  while (done < size) {
    // pread leaves the descriptor's own position alone; offset + done resumes just after the bytes
    // already in `buf`.
    ssize_t n = pread(fd, at + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // End of file and an error both stop here, keeping the count so far.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

int WriteWhole(int fd, const void* data, size_t size) {
  const auto* from = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, from + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 sets no errno, so EIO stands in for it.
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace dos
