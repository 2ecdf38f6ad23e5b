// Protection of small secrets for the current user: XChaCha20-Poly1305
// (libsodium) with a random key of the user, kept in the key file of the
// program's configuration folder.
//
// Blob: one version byte (1), the 24-byte nonce, then ciphertext and the
// 16-byte tag. The associated data is bound to the blob: it must be the same
// to read it back. A blob that was changed, made with another key or with
// other associated data does not open. There is no clear-text fall-back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pf {

constexpr uint8_t protectVersion = 1;
constexpr size_t protectKeyBytes = 32;
constexpr size_t protectOverhead = 1 + 24 + 16;

// $XDG_CONFIG_HOME/Orvisto/protect.key
std::string protectKeyPath();

// Reads the key file, or creates it (mode 0600, exclusively: when two
// processes race, both end up with the one key that was published first).
// A key file of the wrong size, type, owner or with access for others is
// refused and left as it is.
bool protectLoadKey(const std::string& keyPath, uint8_t key[protectKeyBytes]);

// False on any failure (no key, refused key file); out is then empty.
bool protectData(const std::string& keyPath, const void* data, size_t n, const void* ad, size_t adLen,
                 std::vector<uint8_t>* out);
bool unprotectData(const std::string& keyPath, const void* blob, size_t n, const void* ad, size_t adLen,
                   std::vector<uint8_t>* out);

}  // namespace pf
