// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/dos_clock.h"

#include <ctime>

#include "base/host_time.h"
#include "dos/dos_drives.h"

namespace dos {

namespace {

// Day of the week of a Gregorian date, 0 = Sunday.
int DayOfWeek(int year, int month, int day) {
  static const int kMonthOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 1 || month > 12) month = 1;
  // January and February count with the year before, which puts the leap day last: 1 January 2000
  // gives 1999 + 499 - 19 + 4 + 0 + 1 = 2484, and 2484 % 7 = 6, Saturday.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kMonthOffset[month - 1] + day) % 7;
}

DosDateTime Now(const Dos& dos) {
  if (dos.FixedClock) return *dos.FixedClock;
  DosDateTime now;
  LocalDateTime(time(nullptr), now);
  return now;
}

}  // namespace

SystemDate GetDate(const Dos& dos) {
  // One reading fills every field, so midnight cannot split a date; GetTime takes its own reading.
  DosDateTime now = Now(dos);
  return SystemDate{now.Year, now.Month, now.Day, DayOfWeek(now.Year, now.Month, now.Day)};
}

SystemTime GetTime(const Dos& dos) {
  DosDateTime now = Now(dos);
  return SystemTime{now.Hour, now.Minute, now.Second};
}

}  // namespace dos
