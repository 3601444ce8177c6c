// SPDX-License-Identifier: GPL-3.0-or-later
// The owner of a descriptor: it closes what it holds exactly once, wherever the descriptor has
// been moved to. A pipe shows it: its reader sees the end once the last writer is closed.
#include "base/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <type_traits>
#include <utility>

namespace {

using dos::UniqueFd;

static_assert(!std::is_copy_constructible_v<UniqueFd> && !std::is_copy_assignable_v<UniqueFd>);
static_assert(std::is_nothrow_move_constructible_v<UniqueFd> &&
              std::is_nothrow_move_assignable_v<UniqueFd>);

// A pipe whose write end the test hands to an owner; the read end is the test's own.
struct Pipe {
  int Read = -1;
  int Write = -1;
  Pipe() {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    Read = ends[0];
    Write = ends[1];
  }
  ~Pipe() { close(Read); }
  // True once every descriptor of the write end is closed.
  bool WriterClosed() const {
    char c;
    return read(Read, &c, 1) == 0;
  }
};

bool IsOpenDescriptor(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ClosesWhatItHoldsWhenItGoes) {
  Pipe p;
  {
    UniqueFd owner(p.Write);
    EXPECT_EQ(owner.get(), p.Write);
    EXPECT_FALSE(p.WriterClosed());
  }
  EXPECT_TRUE(p.WriterClosed());
}

TEST(UniqueFd, AMoveHandsTheDescriptorOn) {
  Pipe p;
  UniqueFd last;
  {
    UniqueFd first(p.Write);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    last = std::move(second);
    EXPECT_FALSE(second.IsOpen());
  }
  EXPECT_EQ(last.get(), p.Write);
  EXPECT_FALSE(p.WriterClosed());
  last = UniqueFd();  // an owner given another descriptor closes its own
  EXPECT_TRUE(p.WriterClosed());
}

TEST(UniqueFd, ResetClosesTheOldOneAndHoldsTheNew) {
  Pipe a, b;
  UniqueFd owner(a.Write);
  owner.reset(b.Write);
  EXPECT_TRUE(a.WriterClosed());
  EXPECT_FALSE(b.WriterClosed());
  owner.reset();
  EXPECT_TRUE(b.WriterClosed());
  EXPECT_EQ(owner.get(), -1);
}

TEST(UniqueFd, ReleaseLeavesTheDescriptorToTheCaller) {
  Pipe p;
  int fd;
  {
    UniqueFd owner(p.Write);
    fd = owner.release();
    EXPECT_FALSE(owner.IsOpen());
  }
  EXPECT_EQ(fd, p.Write);
  EXPECT_TRUE(IsOpenDescriptor(fd));
  close(fd);
}

TEST(UniqueFd, CloseReportsAFailedCloseAndLeavesErrnoAlone) {
  Pipe p;
  UniqueFd owner(p.Write);
  errno = ENOENT;
  EXPECT_EQ(owner.Close(), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(p.WriterClosed());
  EXPECT_EQ(owner.Close(), 0);  // none held: nothing to close

  UniqueFd stale(p.Write);  // the number was closed above, and nothing has been opened since
  EXPECT_EQ(stale.Close(), EBADF);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(stale.IsOpen());
}

}  // namespace
