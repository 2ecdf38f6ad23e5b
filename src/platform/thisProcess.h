// The running process: its id and the calling thread's id, its environment,
// and the wall clock in local time. (The program file is
// pf::programFilePath in xdgFolders.h.)
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace pf {

int64_t processId();
// The kernel's id of the calling thread (as the log and the temp names show it).
int64_t threadId();
// The id of the parent process (1 or a subreaper's once the parent has ended).
int64_t parentProcessId();

// Whether standard input is a terminal.
bool stdinIsTerminal();
// Reads standard input, unbuffered and without echo while it is a terminal,
// until the key is typed or the input ends.
void waitForKey(char key);

// The owner part of the names of this process's temp files and folders:
// "tmp-<process id>-<start time>" (the start in clock ticks since boot, so
// that a process id used again later is not taken for the same process).
// What a process that was killed left behind is known by it.
std::string processTempTag();
// For a name holding such a tag at pos (and then "-"): true when the tag is
// well formed and its process no longer runs; *end receives the index of
// the "-" behind the tag. A process whose start cannot be read counts as
// running, so that nothing of a live process is ever taken for a leftover.
bool tempTagProcessGone(std::string_view name, size_t pos, size_t* end);

// The value of an environment variable; none when it is not set.
std::optional<std::string> environmentValue(const char* name);

// The locale that the environment names for a category ("LC_COLLATE",
// "LC_TIME" …): LC_ALL, else the category's own variable, else LANG, the
// first that is set and not empty, without encoding and modifier
// ("de_DE.UTF-8@euro" gives "de_DE"); empty for "C", "POSIX" or none.
std::string localeFromEnvironment(const char* category);

// The current time as seconds since 1970 in UTC and in local wall time (UTC
// plus the zone's offset at this moment), with the milliseconds and the
// local date and time of day.
struct wallClock {
  int64_t utcSeconds;
  int64_t localSeconds;
  int32_t millis;
  int32_t year, month, day;       // month and day from 1
  int32_t hour, minute, second;
};
wallClock clockNow();

// Local wall time (seconds since 1970 as the clock shows them) to UTC, by the
// zone rule valid at that date. A time that a change to summer time skips is
// read with the offset before the change; one that occurs twice, as the
// first of the two.
int64_t localToUtc(int64_t localSeconds);

// When this process started (UTC, taken as the program was loaded).
timespec processStartTime();

}  // namespace pf
