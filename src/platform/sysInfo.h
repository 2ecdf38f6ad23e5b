// Facts about the running system: random bytes, the host name, the kernel
// and distribution. (The program's own path is pf::programFilePath in
// specialFolders.h.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pf {

// Fills buf with n bytes from the kernel's random source; false when it fails.
bool randomBytes(void* buf, size_t n);

// The host name (gethostname); empty when it cannot be read.
std::string hostName();

// The kernel and the distribution, e.g. "Linux 6.1.0-18-amd64 x86_64 ;
// Debian GNU/Linux 12 (bookworm)".
std::string osDescription();

// The ids of the running process and of the calling thread (the kernel's).
uint32_t processId();
uint32_t threadId();

}  // namespace pf
