#include "platform/sysInfo.h"

#include <limits.h>
#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/sysError.h"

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
  std::ifstream f("/etc/os-release");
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

uint32_t processId() { return static_cast<uint32_t>(::getpid()); }

uint32_t threadId() { return static_cast<uint32_t>(::gettid()); }

}  // namespace pf
