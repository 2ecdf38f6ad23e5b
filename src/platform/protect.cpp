// Protect: data protection with the per-user key.
#include "platform/protect.h"

#include <sodium.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/xdgFolders.h"
#include "platform/sysError.h"

namespace pf {
namespace {

constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// The header gives these sizes as plain numbers, so the build stops if they part from libsodium's.
// The overhead is 1 + 24 + 16 = 41 bytes.
static_assert(kNonceBytes == 24 && kTagBytes == 16 && protectOverhead == 1 + kNonceBytes + kTagBytes);
static_assert(protectKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// The static local runs sodium_init once, even when several threads arrive together, and keeps the
// outcome, so a failed start is not retried.
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Reads an existing key file; 1 read, 0 missing, -1 refused or unreadable.
int readKeyFile(const std::string& path, uint8_t key[protectKeyBytes]) {
  // With O_NOFOLLOW a symbolic link at this name fails with an error other than ENOENT, so it
  // counts as refused, not as missing.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    setLastErrno(errno);
    return errno == ENOENT ? 0 : -1;
  }
  struct stat st;
  int result = -1;
  // fstat examines the file already opened, so the path cannot be swapped between check and read.
  // Mode 0600 passes the 077 mask; 0640 leaves 040 and is refused.
  if (::fstat(fd, &st) != 0) {
    setLastErrno(errno);
  } else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
             st.st_size != static_cast<off_t>(protectKeyBytes)) {
    setLastError(errAccessDenied);
  } else {
    size_t got = 0;
    while (got < protectKeyBytes) {
      ssize_t r = ::read(fd, key + got, protectKeyBytes - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    if (got == protectKeyBytes) result = 1;
    else setLastError(errInvalidData);
  }
  ::close(fd);
  // A read that stopped early may have left part of a key in the caller's buffer.
  if (result != 1) sodium_memzero(key, protectKeyBytes);
  return result;
}

// Writes a new random key under a private temporary name and links it into
// place, which fails when a key file appeared meanwhile; so no process ever
// sees a half-written key file. 1 published, 0 someone else's won, -1 failed.
int publishNewKey(const std::string& path) {
  uint8_t key[protectKeyBytes];
  crypto_aead_xchacha20poly1305_ietf_keygen(key);
  removeStaleTempsBeside(path);
  std::string tmp;
  int fd = createTempBeside(path, 0600, &tmp);
  if (fd < 0) {
    sodium_memzero(key, sizeof key);
    return -1;
  }
  // Synced before the final name exists, so that name is not given to bytes still waiting to reach
  // the disk.
  bool written = ::write(fd, key, sizeof key) == static_cast<ssize_t>(sizeof key) && ::fsync(fd) == 0;
  if (!written) setLastErrno(errno);
  ::close(fd);
  sodium_memzero(key, sizeof key);
  int result = -1;
  if (written) {
    // Unlike rename, link fails with EEXIST instead of replacing the target, so a key that already
    // protects data survives.
    if (::link(tmp.c_str(), path.c_str()) == 0) result = 1;
    else if (errno == EEXIST) result = 0;
    else setLastErrno(errno);
  }
  ::unlink(tmp.c_str());
  return result;
}

}  // namespace

// Empty when there is no configuration folder; protectLoadKey then returns false, as an empty path
// has no slash.
std::string protectKeyPath() {
  std::string base = configHome();
  return base.empty() ? std::string() : base + "/Orvisto/protect.key";
}

bool protectLoadKey(const std::string& keyPath, uint8_t key[protectKeyBytes]) {
  if (!sodiumReady()) return false;
  // The first pass may find no file and publish one; the second reads it. Whether this process or
  // another won, the key handed back comes from the file, so racing processes agree.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int r = readKeyFile(keyPath, key);
    if (r != 0) return r == 1;
    size_t slash = keyPath.find_last_of('/');
    if (slash == std::string::npos || slash == 0 || makeFolders(keyPath.substr(0, slash), 0700) != errSuccess)
      return false;
    if (publishNewKey(keyPath) < 0) return false;
  }
  return false;
}

bool protectData(const std::string& keyPath, const void* data, size_t n, const void* ad, size_t adLen,
                 std::vector<uint8_t>* out) {
  if (!out) return false;
  out->clear();
  // Null is accepted only with length zero. The last test keeps the addition in the resize below
  // from wrapping.
  if ((!data && n) || (!ad && adLen) || n > SIZE_MAX - protectOverhead) return false;
  uint8_t key[protectKeyBytes];
  if (!protectLoadKey(keyPath, key)) return false;
  // Ten bytes of input give 51: version at 0, nonce at 1 to 24, ciphertext at 25 to 34, tag at 35
  // to 50.
  out->resize(protectOverhead + n);
  uint8_t* p = out->data();
  p[0] = protectVersion;
  randombytes_buf(p + 1, kNonceBytes);
  unsigned long long clen = 0;
  int rc = crypto_aead_xchacha20poly1305_ietf_encrypt(p + 1 + kNonceBytes, &clen, static_cast<const uint8_t*>(data),
                                                      n, static_cast<const uint8_t*>(ad), adLen, nullptr, p + 1, key);
  sodium_memzero(key, sizeof key);
  if (rc != 0 || clen != n + kTagBytes) {
    out->clear();
    return false;
  }
  return true;
}

bool unprotectData(const std::string& keyPath, const void* blob, size_t n, const void* ad, size_t adLen,
                   std::vector<uint8_t>* out) {
  if (!out) return false;
  out->clear();
  const auto* b = static_cast<const uint8_t*>(blob);
  // The length is tested before the first byte is read, and it also keeps n - protectOverhead from
  // wrapping. Exactly 41 bytes is valid: an empty plaintext.
  if (!b || n < protectOverhead || b[0] != protectVersion || (!ad && adLen)) {
    setLastError(errInvalidData);
    return false;
  }
  uint8_t key[protectKeyBytes];
  if (!protectLoadKey(keyPath, key)) return false;
  out->resize(n - protectOverhead);
  unsigned long long plen = 0;
  // The length passed includes the tag: for a 51-byte blob it is 26, ten of ciphertext and sixteen
  // of tag.
  int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(out->data(), &plen, nullptr, b + 1 + kNonceBytes,
                                                      n - 1 - kNonceBytes, static_cast<const uint8_t*>(ad), adLen,
                                                      b + 1, key);
  sodium_memzero(key, sizeof key);
  if (rc != 0) {
    sodium_memzero(out->data(), out->size());
    out->clear();
    setLastError(errInvalidData);
    return false;
  }
  out->resize(plen);
  return true;
}

}  // namespace pf
