// This process: ids, environment and the wall clock.
#include "platform/thisProcess.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace pf {
namespace {

timespec startNow() {
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}
const timespec g_started = startNow();

}  // namespace

timespec processStartTime() { return g_started; }

int64_t processId() { return static_cast<int64_t>(::getpid()); }
int64_t threadId() { return static_cast<int64_t>(::gettid()); }

std::optional<std::string> environmentValue(const char* name) {
  const char* v = name ? std::getenv(name) : nullptr;
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string localeFromEnvironment(const char* category) {
  for (const char* var : {"LC_ALL", category, "LANG"}) {
    const char* v = var ? std::getenv(var) : nullptr;
    if (!v || !*v) continue;
    std::string name(v);
    name = name.substr(0, name.find_first_of(".@"));  // de_DE.UTF-8@euro -> de_DE
    if (name == "C" || name == "POSIX") return std::string();
    return name;
  }
  return std::string();
}

wallClock clockNow() {
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm lt;
  time_t t = ts.tv_sec;
  ::localtime_r(&t, &lt);
  return wallClock{static_cast<int64_t>(ts.tv_sec),
                   static_cast<int64_t>(ts.tv_sec) + lt.tm_gmtoff,
                   static_cast<int32_t>(ts.tv_nsec / 1000000),
                   lt.tm_year + 1900,
                   lt.tm_mon + 1,
                   lt.tm_mday,
                   lt.tm_hour,
                   lt.tm_min,
                   lt.tm_sec};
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
