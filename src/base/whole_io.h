// SPDX-License-Identifier: GPL-3.0-or-later
// Reads and writes that go on until the whole transfer is made, whatever a signal or a short
// transfer does to a single call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

// Reads `size` bytes at `offset` of `fd` into `buf`, call after call; the count read, less than
// `size` only at the end of the file or on an error.
size_t ReadWholeAt(int fd, uint64_t offset, void* buf, size_t size);

// Writes all `size` bytes of `data` to `fd`: 0, or the errno of the write that failed (EIO for
// one that wrote nothing).
int WriteWhole(int fd, const void* data, size_t size);

}  // namespace dos
