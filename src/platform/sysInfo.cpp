// System information: the host, the kernel, the clock ticks and the memory figures.
#include "platform/sysInfo.h"

#include <limits.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

#include "platform/files.h"
#include "platform/sysError.h"

namespace {

// The value of "Key:   value kB" in the text of a /proc file, in bytes; 0
// when absent.
uint64_t procField(const std::string& text, const char* key) {
  // The colon makes the match exact, so a key that is only the beginning of a longer field name
  // does not match.
  std::string k = std::string(key) + ":";
  for (size_t at = 0; at < text.size();) {
    // Compared only at line starts. strtoull skips the blanks and stops at the unit: "VmRSS:
    // 1200 kB" gives 1200 * 1024 = 1228800.
    if (text.compare(at, k.size(), k) == 0) return std::strtoull(text.c_str() + at + k.size(), nullptr, 10) * 1024;
    size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return 0;
}

}  // namespace

namespace pf {

uint32_t tickCount() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Widened to 64 bits before multiplying, then cut: 4294968 seconds are 4294968000 ms, which
  // leaves a tick of 704.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

std::string hostName() {
  char buf[HOST_NAME_MAX + 1];
  if (::gethostname(buf, sizeof buf) != 0) {
    setLastErrno(errno);
    return std::string();
  }
  // A name cut to fit may come back without its terminating zero.
  buf[sizeof buf - 1] = 0;
  return buf;
}

std::string osDescription() {
  std::string d;
  struct utsname u {};
  if (::uname(&u) == 0) d = std::string(u.sysname) + " " + u.release + " " + u.machine;
  std::istringstream f(readSmallFile("/etc/os-release"));
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // 12 is the length of "PRETTY_NAME=".
    std::string v = line.substr(12);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
    d += " ; " + v;
    break;
  }
  return d;
}

}  // namespace pf

namespace pf {

memoryFigures readMemoryFigures() {
  memoryFigures m{};
  // Read once for all its fields, so the process figures come from one reading.
  std::string status = readSmallFile("/proc/self/status");
  std::string meminfo = readSmallFile("/proc/meminfo");
  m.workingSet = procField(status, "VmRSS");
  m.privateBytes = procField(status, "RssAnon") + procField(status, "VmSwap");
  m.totalPhysical = procField(meminfo, "MemTotal");
  m.availPhysical = procField(meminfo, "MemAvailable");
  uint64_t totalVirtual = 0x7FFFFFFFF000ull;
  rlimit rl{};
  // A limit counts only when it is finite and below the default figure.
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < totalVirtual)
    totalVirtual = rl.rlim_cur;
  uint64_t vmSize = procField(status, "VmSize");
  m.totalVirtual = totalVirtual;
  // The values are unsigned: without the test, a limit set below what is already mapped would wrap
  // to a huge number.
  m.availVirtual = vmSize < totalVirtual ? totalVirtual - vmSize : 0;
  return m;
}

void keepFreedBlocks() {
  // Setting these also stops glibc from adjusting the mmap threshold by itself.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the allocator takes
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

uint64_t heapFreeAfterTrim() {
  // Trimmed first, so that memory given back from the top of the heap is not counted as free.
  malloc_trim(0);
  struct mallinfo2 mi = mallinfo2();
  return mi.fordblks;
}

}  // namespace pf
