// SPDX-License-Identifier: GPL-3.0-or-later
// System date and time as DOS gives them.
#pragma once

#include "base/file_entry.h"

namespace dos {

struct Dos;

struct SystemDate {
  int Year, Month, Day;
  int DayOfWeek;  // 0 = Sunday
};
struct SystemTime {
  int Hour, Minute, Second;
};

SystemDate GetDate(const Dos& dos);
SystemTime GetTime(const Dos& dos);

}  // namespace dos
