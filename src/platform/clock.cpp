/*
 * Breaks a time down into local calendar fields or counts it in local minutes, both through
 * localtime_r; the Now forms pass the real-time clock to the Of forms.
 */
#include "platform/clock.h"

namespace pf {

namespace {

// Ten years with three leap days (1960, 1964, 1968): 3650 + 3 days.
constexpr int64_t minutes1960to1970 = 3653LL * 1440;

timespec now() {
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

}  // namespace

localTime localTimeOf(const timespec& t) {
  struct tm local {};
  time_t sec = t.tv_sec;
  ::localtime_r(&sec, &local);
  return localTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min,         local.tm_sec,     static_cast<int>(t.tv_nsec / 1000000)};
}

localTime localTimeNow() { return localTimeOf(now()); }

int64_t localMinutesOf(const timespec& t) {
  struct tm local {};
  time_t sec = t.tv_sec;
  ::localtime_r(&sec, &local);
  // timegm reads the local fields as UTC, which keeps the zone offset in the count. Below, -1
  // second gives -(60 / 60) = -1 minute, and -61 gives -(120 / 60) = -2.
  int64_t wall = static_cast<int64_t>(::timegm(&local));
  // Floor division, so that times before 1970 count whole minutes down.
  int64_t minutes = wall >= 0 ? wall / 60 : -((-wall + 59) / 60);
  return minutes + minutes1960to1970;
}

int64_t localMinutesNow() { return localMinutesOf(now()); }

uint64_t tickCountMs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace pf
