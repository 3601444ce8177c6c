// SPDX-License-Identifier: GPL-3.0-or-later
// Keys from the terminal: bytes read from standard input, decoded into PC keys.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "screen/console.h"
#include "screen/key_decoder.h"

namespace dos {

struct TerminalInput {
  KeyDecoder Decoder;      // bytes of a key not yet complete
  std::deque<PcKey> Keys;  // decoded, not yet read
  bool Closed = false;     // the terminal has gone away
};

// Milliseconds on a monotonic clock.
int64_t MonotonicMs();

// Takes the bytes standard input holds now without waiting, and decodes them.
void PollTerminalInput(TerminalInput& in);

// Waits until a key is decoded, a signal arrives or the terminal goes away; true for a key.
bool WaitTerminalInput(TerminalInput& in);

}  // namespace dos
