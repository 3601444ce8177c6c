// SPDX-License-Identifier: GPL-3.0-or-later
// Which part of a table split in parts, each under a lock of its own, a number falls in.
#pragma once

#include <cstddef>
#include <cstdint>

// The part of `parts` (at least 1) that `number` falls in. Numbers that come in strides, as
// the clusters of a FAT directory and its files or the blocks of an image do, spread over every
// part, where `number % parts` would leave most parts unused and the rest shared by every thread.
inline size_t PartOf(uint64_t number, size_t parts) {
  constexpr uint64_t kSpread = 0x9E3779B97F4A7C15u;  // 2^64 over the golden ratio, odd
  return static_cast<size_t>((number * kSpread) >> 32) % parts;
}
