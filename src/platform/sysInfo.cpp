#include "platform/sysInfo.h"

#include <limits.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

std::string programPath() {
  std::string buf(PATH_MAX, '\0');
  for (;;) {
    ssize_t r = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (r < 0) {
      setLastErrno(errno);
      return std::string();
    }
    if (static_cast<size_t>(r) < buf.size()) {
      buf.resize(static_cast<size_t>(r));
      return buf;
    }
    buf.resize(buf.size() * 2);  // cut: try a larger buffer
  }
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

}  // namespace pf
