// This process: ids, the tag of its temp names, environment and the wall clock.
#include "platform/thisProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
int64_t parentProcessId() { return static_cast<int64_t>(::getppid()); }

bool stdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

void waitForKey(char key) {
  termios saved{};
  const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == key) break;
  }
  if (terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

namespace {

// The start time of the process (field 22 of /proc/<pid>/stat), 0 when it
// cannot be read (no such process, or /proc hidden).
uint64_t startTicksOf(int64_t pid) {
  char path[48];
  std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1024];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  buf[n] = 0;
  // The name in field 2 may hold blanks and parentheses: count behind the last ')'.
  const char* p = std::strrchr(buf, ')');
  if (!p) return 0;
  ++p;
  for (int field = 3; field < 22 && *p; ++field) {
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
  }
  while (*p == ' ') ++p;
  return std::strtoull(p, nullptr, 10);
}

bool isDigits(std::string_view s) {
  if (s.empty() || s.size() > 20) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string processTempTag() {
  // Computed once per process; a forked child is a process of its own.
  static std::atomic<int64_t> taggedPid{0};
  static std::atomic<uint64_t> ticks{0};
  const int64_t pid = processId();
  if (taggedPid.load(std::memory_order_acquire) != pid) {
    ticks.store(startTicksOf(pid), std::memory_order_relaxed);
    taggedPid.store(pid, std::memory_order_release);
  }
  return "tmp-" + std::to_string(pid) + "-" + std::to_string(ticks.load(std::memory_order_relaxed));
}

bool tempTagProcessGone(std::string_view name, size_t pos, size_t* end) {
  if (pos > name.size() || name.substr(pos, 4) != "tmp-") return false;
  size_t a = pos + 4, b = name.find('-', a);
  if (b == std::string_view::npos) return false;
  size_t c = name.find('-', b + 1);
  if (c == std::string_view::npos) return false;
  std::string_view pid = name.substr(a, b - a), start = name.substr(b + 1, c - b - 1);
  if (!isDigits(pid) || !isDigits(start)) return false;
  if (end) *end = c;
  const int64_t id = std::strtoll(std::string(pid).c_str(), nullptr, 10);
  if (id <= 0 || id > 0x7FFFFFFF) return false;  // no process id of ours
  if (::kill(static_cast<pid_t>(id), 0) != 0) return errno == ESRCH;
  // A process of that id runs: the same one unless it started at another time.
  const uint64_t now = startTicksOf(id);
  return now != 0 && std::to_string(now) != start;
}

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
