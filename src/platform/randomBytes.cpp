// Random bytes: the kernel's random source.
#include "platform/randomBytes.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/sysError.h"

namespace pf {

// On failure the buffer may be partly filled. A length of zero succeeds without a system call.
bool randomBytes(void* buf, size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  size_t done = 0;
  while (done < n) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what has arrived.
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

// There is no failure result: if randomBytes fails, the value is mixed from the clock and the
// process id.
uint64_t randomNumber() {
  uint64_t r = 0;
  if (randomBytes(&r, sizeof r)) return r;
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return (static_cast<uint64_t>(ts.tv_nsec) ^ (static_cast<uint64_t>(ts.tv_sec) << 30)) * 0x9E3779B97F4A7C15ull +
         static_cast<uint64_t>(::getpid());
}

// Returns an empty string for an empty alphabet or one over 256 characters, more than one byte can
// index.
std::string randomName(size_t n, std::string_view alphabet) {
  std::string out;
  if (alphabet.empty() || alphabet.size() > 256) return out;
  out.reserve(n);
  // Bytes at or above the largest multiple of the alphabet's size are drawn
  // again, so that every character is equally likely.
  const unsigned size = static_cast<unsigned>(alphabet.size());
  // With 62 characters the limit is 248, so bytes 248 to 255 are skipped.
  const unsigned limit = 256 / size * size;
  uint8_t pool[64];
  // Marks the pool as used up, so the first pass fills it.
  size_t used = sizeof pool;
  while (out.size() < n) {
    if (used == sizeof pool) {
      if (!randomBytes(pool, sizeof pool))
        for (size_t i = 0; i < sizeof pool; i += 8) {
          const uint64_t r = randomNumber() + i;
          for (size_t k = 0; k < 8; ++k) pool[i + k] = static_cast<uint8_t>(r >> (8 * k));
        }
      used = 0;
    }
    const unsigned b = pool[used++];
    if (b < limit) out += alphabet[b % size];
  }
  return out;
}

}  // namespace pf
