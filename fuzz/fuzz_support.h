// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: reading the fuzzer's bytes as values, a property check that
// ends the run as a finding, and a headless platform on temporary drives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "screen/headless_backend.h"

namespace fuzzing {

// The fuzzer's input, taken from the front; once it is used up every read gives 0 or "".
struct ByteReader {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  size_t Pos = 0;
};

// A reader at the start of the `size` bytes at `data`, which must outlive it.
ByteReader ReadBytes(const uint8_t* data, size_t size);
// True once every byte has been taken.
bool AtEnd(const ByteReader& in);
// The next byte, or 0 at the end.
uint8_t TakeByte(ByteReader& in);
// A number lo..hi (lo <= hi) from one byte.
int TakeInt(ByteReader& in, int lo, int hi);
// A length byte (held to maxLen) followed by that many bytes, fewer at the end of the input.
std::string TakeText(ByteReader& in, size_t maxLen);
// Everything not read yet.
std::string TakeRest(ByteReader& in);
// Keys from everything not read yet: a byte is a typed character; 0 starts an extended key
// whose scan code is the next byte.
std::vector<dos::PcKey> TakeKeys(ByteReader& in);

// A property of the program that must hold: when it does not, names it on stderr and aborts,
// which libFuzzer records as a crash with the input that caused it.
void Require(bool holds, const char* property);

// A new directory under $TMPDIR (or /tmp), removed with its contents when the process exits
// or fails a Require (a sanitizer report or a hang leaves it behind). `tag` becomes part of its
// name.
std::string ProcessTempDir(const char* tag);
// Removes everything inside `dir`, which stays.
void EmptyDir(const std::string& dir);

// A platform whose C: and Z: are two directories of this process and whose console is
// headless, as the program sees it at start-up.
struct FuzzPlatform {
  std::string Root;        // host directory of C:
  std::string ProgramDir;  // host directory of Z:, the program's own
  dos::HeadlessBackend Keys;
  dos::Platform Plat;
};

// The process's platform, brought back to its start-up state on every call: default drives,
// no name tables, the clock fixed, a fresh console and no keys left over. The two directories
// keep their contents.
FuzzPlatform& FreshPlatform();

}  // namespace fuzzing
