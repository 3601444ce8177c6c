// Keys from the terminal: bytes read from standard input, decoded into PC keys.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/console.h"

namespace dos {

// How long an Esc waits for the rest of a key sequence before it counts as the Esc key.
constexpr int kEscTimeoutMs = 50;

struct TerminalInput {
  std::string Pending;     // bytes not yet decoded (the start of a sequence)
  std::deque<PcKey> Keys;  // decoded, not yet read
  int64_t LastByteMs = 0;  // when the last byte arrived, on the monotonic clock
  bool Closed = false;     // the terminal has gone away
};

// Milliseconds on a monotonic clock.
int64_t MonotonicMs();

// Takes the bytes standard input holds now without waiting, and decodes them.
void PollTerminalInput(TerminalInput& in);

// Waits until a key is decoded, a signal arrives or the terminal goes away; true for a key.
bool WaitTerminalInput(TerminalInput& in);

}  // namespace dos
