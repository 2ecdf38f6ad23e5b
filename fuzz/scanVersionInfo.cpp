// The version texts of program files found on scanned volumes: the input is
// a whole program file (PE header, sections, resource tree, version block).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "quietLog.h"
#include "scan/scanEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (quietLog(), true);
  (void)quiet;
  scnVersionTexts t;
  std::memset(&t, 0xAA, sizeof t);
  if (scnVersionInfoOfBytes(data, size, &t) == stOk) {
    // Both texts are terminated within their buffers.
    if (!std::memchr(t.version, 0, sizeof t.version) || !std::memchr(t.details, 0, sizeof t.details)) __builtin_trap();
  }
  return 0;
}
