// Facts about the running system and process: random bytes, the program's
// own path, the host name.
#pragma once
#include <cstddef>
#include <string>

namespace pf {

// Fills buf with n bytes from the kernel's random source; false when it fails.
bool randomBytes(void* buf, size_t n);

// The path of the running program file (from /proc/self/exe); empty when it
// cannot be read.
std::string programPath();

// The host name (gethostname); empty when it cannot be read.
std::string hostName();

}  // namespace pf
