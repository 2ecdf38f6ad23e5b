// Local time: the zone rule valid at a date.
#include "platform/localTime.h"

#include <cerrno>
#include <ctime>

namespace pf {

bool zoneOffsetAtUtc(int64_t utcSeconds, int32_t* offset) {
  if (!offset) return false;
  time_t t = static_cast<time_t>(utcSeconds);
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return false;
  *offset = static_cast<int32_t>(tm.tm_gmtoff);
  return true;
}

bool zoneOffsetAtLocal(int64_t localSeconds, int32_t* offset) {
  if (!offset) return false;
  time_t t = static_cast<time_t>(localSeconds);
  struct tm tm {};
  if (!gmtime_r(&t, &tm)) return false;  // the wall-clock fields
  tm.tm_isdst = -1;                      // the rule valid at that date decides
  errno = 0;
  time_t u = mktime(&tm);
  if (u == static_cast<time_t>(-1) && errno != 0) return false;
  *offset = static_cast<int32_t>(localSeconds - static_cast<int64_t>(u));
  return true;
}

int64_t nowUnix100ns() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

}  // namespace pf
