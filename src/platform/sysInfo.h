// Facts about the running system: the host name, the kernel and
// distribution, the clock ticks, the memory figures. (The program's own path
// is pf::programFilePath in xdgFolders.h; random bytes are in randomBytes.h.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pf {

// The host name (gethostname); empty when it cannot be read.
std::string hostName();

// Milliseconds since an arbitrary start (the monotonic clock), cut to 32
// bits: it wraps after 49.7 days, so callers compare ticks by their unsigned
// difference.
uint32_t tickCount();

// The kernel and the distribution, e.g. "Linux 6.1.0-18-amd64 x86_64 ;
// Debian GNU/Linux 12 (bookworm)".
std::string osDescription();

// Memory figures of this process and of the machine, in bytes.
struct memoryFigures {
  uint64_t workingSet;     // resident set of the process
  uint64_t privateBytes;   // anonymous memory resident or swapped out
  uint64_t totalPhysical;
  uint64_t availPhysical;
  uint64_t totalVirtual;   // user address space, or the limit set on it
  uint64_t availVirtual;   // what of it is not mapped yet
};
memoryFigures readMemoryFigures();

// Gives free heap memory back to the system and reports the free bytes the
// heap still holds.
uint64_t heapFreeAfterTrim();

// For a process that allocates and frees the same large buffers over and
// over (a picture's bytes and pixels for each file it reads): blocks up to
// 32 MB come from the heap and freed memory stays there up to 128 MB, so
// the next file reuses them instead of mapping, faulting in and zeroing
// fresh pages each time.
void keepFreedBlocks();

}  // namespace pf
