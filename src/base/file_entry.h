// SPDX-License-Identifier: GPL-3.0-or-later
// The record a directory search fills: one entry of a directory in DOS form.
#pragma once

#include <cstdint>
#include <string>

#include "base/name_text.h"

namespace dos {

enum Attr : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

struct FileEntry {
  uint8_t Attr = 0;
  // Packed DOS date-time: high 16 bits date (years since 1980, month, day),
  // low 16 bits time (hours, minutes, seconds / 2).
  uint32_t Time = 0;
  int64_t Size = 0;
  // 8.3 form, upper case: up to 8 characters, then "." and up to 3 when there is an extension.
  NameText Name;
};

struct DosDateTime {
  int Year = 1980;  // 1980..2107
  int Month = 1;    // 1..12
  int Day = 1;      // 1..31
  int Hour = 0;     // 0..23
  int Minute = 0;
  int Second = 0;  // even
};

// Packs into the DOS date-time format, clamping to 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
uint32_t PackDateTime(const DosDateTime& t);
DosDateTime UnpackDateTime(uint32_t packed);

}  // namespace dos
