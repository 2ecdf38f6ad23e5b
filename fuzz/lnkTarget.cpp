// The target of a Windows shortcut file found in the catalog folder: the
// input is the whole ".lnk" file (header, item id list, link-info block).
#include <cstddef>
#include <cstdint>

#include "scan/driveEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string t = drveLinkTargetOfBytes(data, size);
  if (t.size() > 2048) __builtin_trap();
  return 0;
}
