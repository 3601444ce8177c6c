// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers stored least significant byte first, as FAT and ISO 9660 store them, read from a
// byte buffer with no regard to its alignment or the host's byte order.
#pragma once

#include <cstdint>

namespace dos {

// The 16-bit number at p[0..1], widened for the arithmetic that follows it.
inline uint32_t Le16(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8;
}

// The 32-bit number at p[0..3].
inline uint32_t Le32(const uint8_t* p) {
  return Le16(p) | Le16(p + 2) << 16;
}

}  // namespace dos
