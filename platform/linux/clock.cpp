/*
 * Gives the local time and date, each from its own reading of the real-time clock, so a pair taken
 * around midnight may not belong together.
 */
#include "platform/linux/clock.h"

#include <time.h>

namespace korvo::linux_pc {

namespace {

struct tm Now(long& nanoseconds) {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  nanoseconds = ts.tv_nsec;
  struct tm local {};
  // localtime_r: localtime() re-reads the zone file on every call.
  localtime_r(&ts.tv_sec, &local);
  return local;
}

}  // namespace

TimeOfDay LocalTime() {
  long ns = 0;
  struct tm t = Now(ns);
  TimeOfDay out;
  out.Hour = static_cast<uint16_t>(t.tm_hour);
  out.Minute = static_cast<uint16_t>(t.tm_min);
  // A leap second can give 60, which is held at 59.
  out.Second = static_cast<uint16_t>(t.tm_sec > 59 ? 59 : t.tm_sec);
  // 990000000 ns give 99, the highest value.
  out.Hundredths = static_cast<uint16_t>(ns / 10000000);
  return out;
}

Date LocalDate() {
  long ns = 0;
  struct tm t = Now(ns);
  Date out;
  out.Year = static_cast<uint16_t>(t.tm_year + 1900);
  out.Month = static_cast<uint16_t>(t.tm_mon + 1);
  out.Day = static_cast<uint16_t>(t.tm_mday);
  return out;
}

}  // namespace korvo::linux_pc
