// The clock of the platform layer: local wall-clock time broken down to the
// millisecond, the program's minute count (local minutes since 1960-01-01
// 00:00, the unit of stored dates and of timers counted in minutes) and a
// monotonic tick count.
#pragma once
#include <cstdint>
#include <ctime>

namespace pf {

struct localTime {
  int year;    // as it is, e.g. 2024
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;
  int minute;
  int second;
  int millisecond;
};

// Local time by the zone rule in force at that moment.
localTime localTimeNow();
localTime localTimeOf(const timespec& t);

// The local wall-clock time as minutes since 1960-01-01 00:00, counted as if
// that time were UTC (so a day always has 1,440 minutes and the count shows
// the clock on the wall).
int64_t localMinutesOf(const timespec& t);
int64_t localMinutesNow();

// Milliseconds of a monotonic clock (not changed by setting the time).
uint64_t tickCountMs();

}  // namespace pf
