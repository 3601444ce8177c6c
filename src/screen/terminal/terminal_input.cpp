// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/terminal/terminal_input.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/terminal_signals.h"
#include "screen/key_decoder.h"

namespace dos {

namespace {

void TakeKeys(TerminalInput& in, const std::vector<PcKey>& keys) {
  in.Keys.insert(in.Keys.end(), keys.begin(), keys.end());
}

// Decodes what has waited for the rest of its sequence long enough.
void Expire(TerminalInput& in) {
  std::vector<PcKey> keys;
  ExpireKeyBytes(in.Decoder, MonotonicMs(), keys);
  TakeKeys(in, keys);
}

// Reads what standard input holds; an end of input or a read error means the terminal is gone.
void ReadAvailable(TerminalInput& in) {
  char buf[256];
  ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n > 0) {
    std::vector<PcKey> keys;
    FeedKeyBytes(in.Decoder, std::string_view(buf, static_cast<size_t>(n)), MonotonicMs(), keys);
    TakeKeys(in, keys);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    in.Closed = true;
  }
}

// The poll time-out: forever, unless bytes wait for the rest of their key.
int WaitTimeout(const TerminalInput& in) {
  int64_t deadline = KeyDeadline(in.Decoder);
  if (deadline < 0) return -1;
  int64_t left = deadline - MonotonicMs();
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

}  // namespace

int64_t MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void PollTerminalInput(TerminalInput& in) {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  while (!in.Closed && poll(&p, 1, 0) > 0) {
    if (p.revents & (POLLERR | POLLNVAL)) {
      in.Closed = true;
      break;
    }
    ReadAvailable(in);
  }
  Expire(in);
}

bool WaitTerminalInput(TerminalInput& in) {
  Expire(in);
  if (!in.Keys.empty()) return true;
  if (in.Closed) return false;
  struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
  int ready = poll(p, p[1].fd >= 0 ? 2 : 1, WaitTimeout(in));
  if (ready < 0) return false;  // interrupted: the caller looks at the signal flags
  if (p[1].fd >= 0 && (p[1].revents & POLLIN)) {
    DrainSignalWakes();
    return false;
  }
  if (p[0].revents & (POLLERR | POLLNVAL)) {
    in.Closed = true;
    return false;
  }
  if (p[0].revents & (POLLIN | POLLHUP)) ReadAvailable(in);
  Expire(in);
  return !in.Keys.empty();
}

}  // namespace dos
