// Turns terminal input bytes into PC keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"

namespace dos {

// Decodes as many keys as `bytes` holds from its start; returns the number of bytes used.
// A lone Esc (or an Esc sequence that is incomplete) is decoded only when `timedOut` is true,
// otherwise 0 is returned for it so the caller waits for more bytes. UTF-8 characters that have
// a code page 437 form become that character; others are dropped.
size_t DecodeKeys(const std::string& bytes, bool timedOut, std::vector<PcKey>& keys);

}  // namespace dos
