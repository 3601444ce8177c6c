// SPDX-License-Identifier: GPL-3.0-or-later
// Turns terminal input bytes, with the times they arrived, into PC keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"

namespace dos {

// Decodes as many keys as `bytes` holds from its start; returns the number of bytes used.
// Esc and a byte below 80h is Alt and that key, an extended key with the PC's Alt scan code.
// A lone Esc (or an Esc sequence that is incomplete) is decoded only when `timedOut` is true,
// otherwise 0 is returned for it so the caller waits for more bytes. UTF-8 characters that have
// a code page 437 form become that character; others are dropped.
size_t DecodeKeys(const std::string& bytes, bool timedOut, std::vector<PcKey>& keys);

// How long, in milliseconds, the decoder waits for the byte after an Esc (after which the Esc
// alone is the Esc key) and for each later byte of a CSI or SS3 sequence or a UTF-8 character.
struct KeyTimeouts {
  int64_t EscMs = 200;
  int64_t SequenceMs = 300;
};

// The default time-outs, with the Esc wait from `escDelay` (the value of $ESCDELAY, may be
// null) when it is a whole number of milliseconds from 0 to 10000.
KeyTimeouts KeyTimeoutsFor(const char* escDelay);

// Bytes of a key still to come, and when the last of them arrived.
struct KeyDecoder {
  KeyTimeouts Timeouts;
  std::string Pending;
  int64_t LastByteMs = 0;
};

// `bytes` arrived at `nowMs` (milliseconds on any steady clock). What had waited past its
// time-out before them is decoded first, then every key the bytes complete; keys are appended.
void FeedKeyBytes(KeyDecoder& dec, std::string_view bytes, int64_t nowMs, std::vector<PcKey>& keys);

// No byte came until `nowMs`: decodes what has waited past its time-out by then.
void ExpireKeyBytes(KeyDecoder& dec, int64_t nowMs, std::vector<PcKey>& keys);

// When ExpireKeyBytes will next have something to decode; -1 when nothing waits.
int64_t KeyDeadline(const KeyDecoder& dec);

}  // namespace dos
