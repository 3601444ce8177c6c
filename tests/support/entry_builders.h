// SPDX-License-Identifier: GPL-3.0-or-later
// Directory entries made by hand, as a directory search returns them.
#pragma once

#include <cstdint>
#include <string>

#include "base/file_entry.h"

namespace testing_support {

// A packed DOS date-time on a whole minute.
inline uint32_t Packed(int year, int month, int day, int hour, int minute) {
  return dos::PackDateTime(dos::DosDateTime{year, month, day, hour, minute, 0});
}

// An entry with its 8.3 name, attributes, size and packed date-time.
inline dos::FileEntry Entry(const std::string& name, uint8_t attr, int64_t size,
                            uint32_t time = 0) {
  dos::FileEntry e;
  e.Attr = attr;
  e.Size = size;
  e.Time = time;
  e.Name = name;
  return e;
}

}  // namespace testing_support
