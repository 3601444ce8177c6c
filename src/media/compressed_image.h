// SPDX-License-Identifier: GPL-3.0-or-later
// Disk images kept compressed (gzip, xz, bzip2, zstd, or one file in a zip archive), found by
// the compressor's own signature and decompressed with libarchive into memory, where the
// readers of the disk go on reading it through a descriptor.
#pragma once

#include <cstdint>
#include <string>

#include "base/unique_fd.h"

namespace dos {

// The most a compressed image may hold: a floppy or a small disk, never more memory than that.
constexpr uint64_t kDecompressedLimit = uint64_t{64} << 20;

// The compression of the file open as `fd`, by the signature at its start: "gzip", "xz",
// "bzip2", "zstd", "zip"; null when it is none of them.
const char* CompressionOf(int fd);

// The disk the compressed file open as `fd` holds (compressed as `compression` says), in a
// descriptor of its own that reads it from memory. The file is read through `fd` alone, and no
// more than kDecompressedLimit + 1 bytes are ever decompressed. None when the file is damaged,
// holds more, or (zip) holds other than one file; then `why` says so ("gzip-compressed image
// larger than 64 MiB", "xz-compressed image damaged: ...", "zip archive of 2 files, not one
// image").
UniqueFd DecompressImage(int fd, const char* compression, std::string& why);

}  // namespace dos
