/*
 * Looks up programs by walking the PATH entries in order, and finds the running program through
 * its /proc link.
 */
#include "platform/pathSearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/sysError.h"

namespace pf {

std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (name.empty() || name.find('/') != std::string::npos || !path) {
    setLastError(errFileNotFound);
    return {};
  }
  std::string all = path;
  size_t start = 0;
  // An entry running to the end of the string sets start to size + 1, which ends the loop: "/a:/b"
  // has size 5 and stops at 6.
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  setLastError(errFileNotFound);
  return {};
}

std::string programFile() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) {
      setLastErrno(errno);
      return {};
    }
    // readlink cuts a long path silently, so a completely filled buffer may hold only part of it
    // and is doubled for another try, up to 1 MiB.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    if (buf.size() >= (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

}  // namespace pf
