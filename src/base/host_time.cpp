// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/host_time.h"

#include <atomic>
#include <cstdint>

namespace dos {

namespace {

// Plain localtime() re-reads the zone on every call; one tzset() lets localtime_r skip that.
void ReadZoneOnce() {
  static const bool done = [] {
    tzset();
    return true;
  }();
  (void)done;
}

// localtime_r takes a lock of the C library on every call, on which the walk's threads queue
// when they convert the times of many entries at once. So the zone's offset from UTC is asked
// once for each stretch of about 12 days and the rest is arithmetic. A stretch whose start,
// middle and end do not share one offset (a change to or from summer time falls in it), or
// whose start the arithmetic does not break down as the library does (a zone that counts leap
// seconds), is converted call by call.
constexpr time_t kStretchSeconds = time_t{1} << 20;
constexpr long kVaries = 1L << 40;
// Beyond this far from 1970 (some 36 million years) the library alone converts, and no sum
// can overflow.
constexpr time_t kArithmeticLimit = time_t{1} << 50;

time_t StretchOf(time_t t) {
  return t >= 0 ? t / kStretchSeconds : -((-t - 1) / kStretchSeconds) - 1;
}

// Days since 1970-01-01 as a civil date (proleptic Gregorian calendar).
void CivilFromDays(int64_t days, DosDateTime& out) {
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  out.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  out.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  out.Year = static_cast<int>(yoe + era * 400 + (out.Month <= 2 ? 1 : 0));
}

void Arithmetic(time_t local, DosDateTime& out) {
  int64_t days = local >= 0 ? local / 86400 : -((-local - 1) / 86400) - 1;
  int64_t secs = local - days * 86400;
  CivilFromDays(days, out);
  out.Hour = static_cast<int>(secs / 3600);
  out.Minute = static_cast<int>(secs / 60 % 60);
  out.Second = static_cast<int>(secs % 60);
}

bool FromLibrary(time_t t, DosDateTime& out, long* offset = nullptr) {
  struct tm parts;
  if (!localtime_r(&t, &parts)) return false;
  out.Year = parts.tm_year + 1900;
  out.Month = parts.tm_mon + 1;
  out.Day = parts.tm_mday;
  out.Hour = parts.tm_hour;
  out.Minute = parts.tm_min;
  out.Second = parts.tm_sec > 59 ? 59 : parts.tm_sec;  // a leap second
  if (offset) *offset = parts.tm_gmtoff;
  return true;
}

bool Same(const DosDateTime& a, const DosDateTime& b) {
  return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour &&
         a.Minute == b.Minute && a.Second == b.Second;
}

// The one offset of stretch `s`, or kVaries.
long StretchOffset(time_t s) {
  time_t start = s * kStretchSeconds;
  const time_t points[] = {start, start + kStretchSeconds / 2, start + kStretchSeconds - 1};
  long first = 0;
  for (time_t p : points) {
    DosDateTime lib, own;
    long offset = 0;
    if (!FromLibrary(p, lib, &offset)) return kVaries;
    if (p == start) first = offset;
    Arithmetic(p + offset, own);
    if (offset != first || !Same(lib, own)) return kVaries;
  }
  return first;
}

// The offsets found so far, shared by every thread: a slot holds a stretch's number and its
// offset packed into one word (0: empty), and a stretch is only ever kept in the slot its
// number picks, so a look-up is one load. Two threads that miss at once both work the offset
// out and store the same word; a stretch whose slot another holds is worked out again.
constexpr size_t kOffsetSlots = 8192;
std::atomic<uint64_t> gOffsets[kOffsetSlots];

// A word is the stretch's number (within +-2^30, so 32 bits once shifted up) above 22 bits
// of offset: an offset plus 2^20 (zone offsets stay within a day or two), or all ones for one
// that varies or is too large to hold.
constexpr int kValueBits = 22;
constexpr uint64_t kValueMask = (uint64_t{1} << kValueBits) - 1;
constexpr long kOffsetBias = 1L << 20;

uint64_t KeyOf(time_t s) {
  return static_cast<uint64_t>(s + (time_t{1} << 31)) + 1;
}

uint64_t PackOffset(time_t s, long offset) {
  bool held = offset > -kOffsetBias && offset < kOffsetBias;
  uint64_t value = held ? static_cast<uint64_t>(offset + kOffsetBias) : kValueMask;
  return KeyOf(s) << kValueBits | value;
}

long OffsetOf(time_t s) {
  std::atomic<uint64_t>& slot = gOffsets[static_cast<uint64_t>(s) % kOffsetSlots];
  uint64_t word = slot.load(std::memory_order_relaxed);
  if (word >> kValueBits != KeyOf(s)) {
    word = PackOffset(s, StretchOffset(s));
    slot.store(word, std::memory_order_relaxed);
  }
  uint64_t value = word & kValueMask;
  return value == kValueMask ? kVaries : static_cast<long>(value) - kOffsetBias;
}

}  // namespace

bool LocalDateTime(time_t t, DosDateTime& out) {
  ReadZoneOnce();
  if (t > kArithmeticLimit || t < -kArithmeticLimit) return FromLibrary(t, out);
  long offset = OffsetOf(StretchOf(t));
  if (offset == kVaries) return FromLibrary(t, out);
  Arithmetic(t + offset, out);
  return true;
}

void ReadZoneAgain() {
  ReadZoneOnce();
  tzset();
  for (std::atomic<uint64_t>& slot : gOffsets) slot.store(0, std::memory_order_relaxed);
}

uint32_t PackHostTime(time_t t) {
  DosDateTime d;
  if (!LocalDateTime(t, d)) {
    d = DosDateTime{};
    if (t > 0) d.Year = 9999;  // clamps to the last date DOS can hold
  }
  return PackDateTime(d);
}

}  // namespace dos
