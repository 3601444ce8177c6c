// Disk image fixtures made at test time by the system's own tools (dosfstools, mtools,
// genisoimage), and the bytes of an image patched in place to damage it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Runs `args[0]` (found in PATH, no shell) with `args`, TZ=UTC and MTOOLS_SKIP_CHECK=1 added
// to the environment; its standard output is kept in `out` when given. True when it exits 0.
bool RunTool(const std::vector<std::string>& args, std::string* out = nullptr);

// Overwrites bytes of a file at `offset`; reads `count` bytes from one.
void PatchFile(const std::string& path, uint64_t offset, const std::string& bytes);
std::string ReadFileAt(const std::string& path, uint64_t offset, size_t count);

// A modification time in UTC, "YYYY-MM-DD HH:MM:SS", for the files copied onto an image.
void TouchUtc(const std::string& path, const std::string& when);

}  // namespace testing_support
