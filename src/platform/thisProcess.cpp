#include "platform/thisProcess.h"

#include <sys/time.h>
#include <unistd.h>

#include <ctime>

namespace pf {

int64_t processId() { return static_cast<int64_t>(::getpid()); }
int64_t threadId() { return static_cast<int64_t>(::gettid()); }

wallClock clockNow() {
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm lt;
  time_t t = ts.tv_sec;
  ::localtime_r(&t, &lt);
  return wallClock{static_cast<int64_t>(ts.tv_sec), static_cast<int64_t>(ts.tv_sec) + lt.tm_gmtoff,
                   static_cast<int32_t>(ts.tv_nsec / 1000000)};
}

int64_t localToUtc(int64_t localSeconds) {
  // Split the wall time into its fields (as if it were UTC) and let mktime
  // apply the zone's rule for that date; tm_isdst -1 asks it to find out.
  time_t asUtc = static_cast<time_t>(localSeconds);
  struct tm fields;
  ::gmtime_r(&asUtc, &fields);
  fields.tm_isdst = -1;
  time_t utc = ::mktime(&fields);
  return static_cast<int64_t>(utc);
}

}  // namespace pf
