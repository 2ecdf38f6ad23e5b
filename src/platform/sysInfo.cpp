#include "platform/sysInfo.h"

#include <limits.h>
#include <malloc.h>
#include <sys/random.h>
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

// Reads "Key:   value kB" from a /proc file; 0 when absent.
uint64_t procField(const char* path, const char* key) {
  FILE* f = std::fopen(path, "re");
  if (!f) return 0;
  char line[256];
  size_t klen = std::strlen(key);
  uint64_t v = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, key, klen) == 0 && line[klen] == ':') {
      v = std::strtoull(line + klen + 1, nullptr, 10) * 1024;
      break;
    }
  }
  std::fclose(f);
  return v;
}

}  // namespace

namespace pf {

bool randomBytes(void* buf, size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::getrandom(p + done, n - done, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      setLastErrno(errno);
      return false;
    }
    done += static_cast<size_t>(r);
  }
  return true;
}

uint32_t tickCount() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

std::string hostName() {
  char buf[HOST_NAME_MAX + 1];
  if (::gethostname(buf, sizeof buf) != 0) {
    setLastErrno(errno);
    return std::string();
  }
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
  m.workingSet = procField("/proc/self/status", "VmRSS");
  m.privateBytes = procField("/proc/self/status", "RssAnon") + procField("/proc/self/status", "VmSwap");
  m.totalPhysical = procField("/proc/meminfo", "MemTotal");
  m.availPhysical = procField("/proc/meminfo", "MemAvailable");
  uint64_t totalVirtual = 0x7FFFFFFFF000ull;
  rlimit rl{};
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < totalVirtual)
    totalVirtual = rl.rlim_cur;
  uint64_t vmSize = procField("/proc/self/status", "VmSize");
  m.totalVirtual = totalVirtual;
  m.availVirtual = vmSize < totalVirtual ? totalVirtual - vmSize : 0;
  return m;
}

uint64_t heapFreeAfterTrim() {
  malloc_trim(0);
  struct mallinfo2 mi = mallinfo2();
  return mi.fordblks;
}

}  // namespace pf
