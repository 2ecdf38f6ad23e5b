#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sysError.h"

namespace pf {

int64_t readAt(fileHandle fd, uint64_t offset, void* buf, size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      setLastErrno(errno);
      return -1;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(done);
}

int64_t writeAt(fileHandle fd, uint64_t offset, const void* buf, size_t n) {
  auto* p = static_cast<const unsigned char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      setLastErrno(errno);
      return -1;
    }
    done += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(done);
}

int64_t fileSizeOf(fileHandle fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    setLastErrno(errno);
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

}  // namespace pf
