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
  // mktime cannot be used: for a time that occurs twice its choice depends
  // on what it converted before. The zone's offsets a day before and a day
  // after (changes lie further apart than that) give the candidates.
  auto offsetAt = [](int64_t utc) {
    time_t t = static_cast<time_t>(utc);
    struct tm lt;
    ::localtime_r(&t, &lt);
    return static_cast<int64_t>(lt.tm_gmtoff);
  };
  const int64_t before = localSeconds - offsetAt(localSeconds - 86400);
  const int64_t after = localSeconds - offsetAt(localSeconds + 86400);
  const bool beforeValid = before + offsetAt(before) == localSeconds;
  const bool afterValid = after + offsetAt(after) == localSeconds;
  if (beforeValid && afterValid) return before < after ? before : after;  // the first of the two
  if (afterValid) return after;
  return before;  // valid, or skipped by a change: the offset before it
}

}  // namespace pf
