// Local time by the time-zone rules of the system (tzdata, the TZ variable):
// each conversion uses the rule valid at the time being converted, in both
// directions, so a stored time keeps its wall-clock reading whether it is
// converted in summer or in winter.
#pragma once
#include <cstdint>

namespace pf {

// Seconds east of UTC of the rule valid at the instant (seconds since
// 1970-01-01 00:00 UTC). False when the system cannot convert it.
bool zoneOffsetAtUtc(int64_t utcSeconds, int32_t* offset);

// Seconds east of UTC of the rule valid at a local wall-clock time (its
// fields counted as seconds since 1970-01-01 00:00), so that UTC = local -
// offset. A time that the change to summer time skips, or that occurs twice
// when it ends, takes the system's choice (mktime with tm_isdst -1). False
// when the system cannot convert it.
bool zoneOffsetAtLocal(int64_t localSeconds, int32_t* offset);

// The current time in 100-nanosecond units since 1970-01-01 00:00 UTC.
int64_t nowUnix100ns();

}  // namespace pf
