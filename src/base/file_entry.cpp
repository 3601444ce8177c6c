// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/file_entry.h"

namespace dos {

namespace {

// Converts between separate date and time fields and one packed 32-bit word. PackDateTime first
// pulls the whole moment into range with Compare, then clamps each field while shifting it into
// place. UnpackDateTime reverses the shifts without checking, and an odd second comes back one
// lower.
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Orders two date-times field by field, year first.
int Compare(const DosDateTime& a, const DosDateTime& b) {
  const int av[] = {a.Year, a.Month, a.Day, a.Hour, a.Minute, a.Second};
  const int bv[] = {b.Year, b.Month, b.Day, b.Hour, b.Minute, b.Second};
  for (int i = 0; i < 6; ++i) {
    if (av[i] != bv[i]) return av[i] < bv[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace

uint32_t PackDateTime(const DosDateTime& t) {
  static const DosDateTime kFirst{kFirstYear, 1, 1, 0, 0, 0};
  static const DosDateTime kLast{kLastYear, 12, 31, 23, 59, 58};
  DosDateTime c = t;
  // Only a date in or beyond the first or the last year can pass a bound.
  if (c.Year <= kFirstYear && Compare(c, kFirst) < 0) c = kFirst;
  // The year has seven bits, and 2108 would need 128; replacing the whole moment turns 2108-01-01
  // into 2107-12-31, not 2107-01-01.
  if (c.Year >= kLastYear && Compare(c, kLast) > 0) c = kLast;
  // 2024-03-15 gives 44 << 9 | 3 << 5 | 15 = 586Fh.
  uint32_t date = static_cast<uint32_t>(((c.Year - kFirstYear) << 9) |
                                        (Clamp(c.Month, 1, 12) << 5) | Clamp(c.Day, 1, 31));
  uint32_t time = static_cast<uint32_t>(
      (Clamp(c.Hour, 0, 23) << 11) | (Clamp(c.Minute, 0, 59) << 5) | (Clamp(c.Second, 0, 59) / 2));
  return (date << 16) | time;
}

DosDateTime UnpackDateTime(uint32_t packed) {
  DosDateTime t;
  uint32_t date = packed >> 16;
  uint32_t time = packed & 0xFFFF;
  t.Year = kFirstYear + static_cast<int>(date >> 9);
  // A packed 0 yields month 0 and day 0.
  t.Month = static_cast<int>((date >> 5) & 15);
  t.Day = static_cast<int>(date & 31);
  t.Hour = static_cast<int>(time >> 11);
  t.Minute = static_cast<int>((time >> 5) & 63);
  t.Second = static_cast<int>(time & 31) * 2;
  return t;
}

}  // namespace dos
