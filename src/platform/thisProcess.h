// The running process: its id and the calling thread's id, and the wall
// clock in local time. (The program file is pf::programFilePath in
// xdgFolders.h.)
#pragma once
#include <cstdint>
#include <string>

namespace pf {

int64_t processId();
// The kernel's id of the calling thread (as the log and the temp names show it).
int64_t threadId();

// The current time as seconds since 1970 in UTC and in local wall time (UTC
// plus the zone's offset at this moment), with the milliseconds.
struct wallClock {
  int64_t utcSeconds;
  int64_t localSeconds;
  int32_t millis;
};
wallClock clockNow();

// Local wall time (seconds since 1970 as the clock shows them) to UTC, by the
// zone rule valid at that date. A time that a change to summer time skips is
// read with the offset before the change; one that occurs twice, as the
// first of the two.
int64_t localToUtc(int64_t localSeconds);

}  // namespace pf
