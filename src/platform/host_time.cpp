#include "platform/host_time.h"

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

}  // namespace

bool LocalDateTime(time_t t, DosDateTime& out) {
  ReadZoneOnce();
  struct tm parts;
  if (!localtime_r(&t, &parts)) return false;
  out.Year = parts.tm_year + 1900;
  out.Month = parts.tm_mon + 1;
  out.Day = parts.tm_mday;
  out.Hour = parts.tm_hour;
  out.Minute = parts.tm_min;
  out.Second = parts.tm_sec > 59 ? 59 : parts.tm_sec;  // a leap second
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
