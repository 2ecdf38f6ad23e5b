// Shared block: the memory file, its seals and its mapping.
#include "platform/sharedBlock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/sysError.h"

namespace pf {
namespace {

// With both seals the file's size is fixed for good, so no process can shrink it under a mapping,
// where an access past the end would raise SIGBUS.
constexpr int requiredSeals = F_SEAL_SHRINK | F_SEAL_GROW;

bool fail(int err) {
  setLastErrno(err);
  return false;
}

bool validLabel(const char* label) {
  if (!label) return false;
  // Looks at one byte more than the limit, enough to tell a label that is too long without reading
  // further.
  size_t n = ::strnlen(label, sharedBlockLabelMax + 1);
  return n > 0 && n <= sharedBlockLabelMax;
}

// The name under which the kernel shows the descriptor.
std::string linkOf(int fd) {
  std::string link(256, '\0');
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(proc.c_str(), link.data(), link.size());
  // readlink cuts off silently, so a full buffer counts as failure. The empty result matches no
  // expected name.
  if (n <= 0 || static_cast<size_t>(n) >= link.size()) return {};
  link.resize(static_cast<size_t>(n));
  return link;
}

}  // namespace

size_t sharedBlockPageSize() {
  static const size_t page = [] {
    long p = ::sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<size_t>(p) : size_t{4096};
  }();
  return page;
}

size_t sharedBlockLength(size_t size) {
  const size_t page = sharedBlockPageSize();
  // Leaves room for the rounding and the extra page; 0 reports the overflow.
  if (size > SIZE_MAX - 2 * page) return 0;
  // With 4096-byte pages, 1 and 4096 both give 8192, and 4097 gives 12288.
  return (size + page - 1) / page * page + page;
}

bool sharedBlockCreate(size_t size, const char* label, sharedBlock* out) {
  if (!out || !validLabel(label)) return fail(EINVAL);
  *out = sharedBlock{};
  const size_t length = sharedBlockLength(size);
  if (length == 0 || length > static_cast<size_t>(INT64_MAX)) return fail(EFBIG);
  int fd = ::memfd_create(label, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return fail(errno);
  // The size must be set first, as the grow seal would refuse it. F_SEAL_SEAL then bars further
  // seals.
  if (::ftruncate(fd, static_cast<off_t>(length)) != 0 || ::fcntl(fd, F_ADD_SEALS, requiredSeals | F_SEAL_SEAL) != 0) {
    // Saved before the close, which may change errno.
    int err = errno;
    ::close(fd);
    return fail(err);
  }
  void* view = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    int err = errno;
    ::close(fd);
    return fail(err);
  }
  *out = sharedBlock{fd, static_cast<uint8_t*>(view), length};
  return true;
}

// On failure the descriptor stays open and with the caller; on success the block holds it and
// sharedBlockClose closes it.
bool sharedBlockAttach(int fd, const char* label, sharedBlock* out) {
  if (!out || fd < 0 || !validLabel(label)) return fail(EINVAL);
  *out = sharedBlock{};
  // The kernel shows a memory file labelled "x" as "/memfd:x (deleted)".
  if (linkOf(fd) != std::string("/memfd:") + label + " (deleted)") return fail(EBADF);
  int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals < 0) return fail(errno);
  if ((seals & requiredSeals) != requiredSeals) return fail(EPERM);
  // Read after the seal check, so the size cannot change before the mapping.
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(errno);
  const size_t page = sharedBlockPageSize();
  if (!S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(2 * page) ||
      static_cast<uint64_t>(st.st_size) % page != 0 || static_cast<uint64_t>(st.st_size) > SIZE_MAX)
    return fail(EINVAL);
  const size_t length = static_cast<size_t>(st.st_size);
  void* view = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) return fail(errno);
  int flags = ::fcntl(fd, F_GETFD);
  // Keeps the descriptor from passing on to programs started later; a failure here does not fail
  // the attach.
  if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  *out = sharedBlock{fd, static_cast<uint8_t*>(view), length};
  return true;
}

void sharedBlockClose(sharedBlock* b) {
  if (!b) return;
  if (b->view) ::munmap(b->view, b->length);
  if (b->fd >= 0) ::close(b->fd);
  *b = sharedBlock{};
}

}  // namespace pf
