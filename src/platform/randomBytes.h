// Random bytes from the kernel, and the random names made of them: a leaf of
// the platform layer that every other part may use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/hexDigits.h"

namespace pf {

// Fills buf with n bytes from the kernel's random source; false when it fails.
bool randomBytes(void* buf, size_t n);

// A random 64-bit number from the kernel; a number from the clock and the
// process id when the kernel has none to give.
uint64_t randomNumber();

// Letters and digits, the alphabet of random names that people may see.
constexpr std::string_view randomAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A random name of n characters, each drawn evenly from the alphabet (1 to
// 256 characters; lower-case hexadecimal digits by default), for temp files
// and other names that must not be guessed or collide.
std::string randomName(size_t n, std::string_view alphabet = hexDigitsLower);

}  // namespace pf
