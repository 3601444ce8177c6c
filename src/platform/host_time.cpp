#include "platform/host_time.h"

#include <unordered_map>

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

}  // namespace

bool LocalDateTime(time_t t, DosDateTime& out) {
  ReadZoneOnce();
  if (t > kArithmeticLimit || t < -kArithmeticLimit) return FromLibrary(t, out);
  thread_local std::unordered_map<time_t, long> offsets;
  time_t s = StretchOf(t);
  auto it = offsets.find(s);
  if (it == offsets.end()) it = offsets.emplace(s, StretchOffset(s)).first;
  if (it->second == kVaries) return FromLibrary(t, out);
  Arithmetic(t + it->second, out);
  return true;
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
