// Drives the buffered reader with hostile offsets and lengths over a small
// file: input = window size (1 byte), file length (1 byte), the file's bytes,
// then operations of 13 bytes (kind, 64-bit offset, 32-bit length). Offsets
// are taken raw or folded near the file's end, so that both wrapping and
// boundary ranges are tried. ASan reports any copy outside the buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "system/rbReader.h"

namespace {

const std::string& scratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz-rbReader-" + std::to_string(getpid());
  }();
  return path;
}

uint64_t take64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint32_t window = uint32_t(data[0] % 64) + 1;
  size_t fileLen = data[1];
  if (size < 2 + fileLen) return 0;
  {
    std::ofstream f(scratchPath(), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data + 2), std::streamsize(fileLen));
  }
  pf::fileHandle fd;
  if (pf::openFile(scratchPath().c_str(), pf::openRead, &fd) != 0) return 0;
  rbReader r{};
  if (rbOpen(&r, fd, window) != stOk && !r.handle) {
    pf::closeFile(fd);
    return 0;
  }
  std::vector<uint8_t> dest(256);
  for (size_t i = 2 + fileLen; i + 13 <= size; i += 13) {
    uint8_t kind = data[i];
    uint64_t offset = take64(data + i + 1);
    uint32_t length;
    std::memcpy(&length, data + i + 9, 4);
    if (kind & 0x80) offset = uint64_t(fileLen) + 16 - offset % 32;  // near the end, either side
    if (!(kind & 0x40)) length %= 300;
    switch (kind % 6) {
      case 0:
        // Only lengths the buffer can hold may succeed; a longer one must be refused.
        if (rbRead(&r, offset, length, dest.data()) == stOk && length > dest.size()) std::abort();
        break;
      case 1: {
        uint64_t v;
        rbReadU64BE(&r, offset, &v);
        break;
      }
      case 2: {
        strBlock s = rbReadString(&r, offset, length, kind & 8, kind & 16);
        memFreeDA(&s);
        break;
      }
      case 3: rbFill(&r, offset); break;
      case 4: rbTrailingNuls(&r, length); break;
      default: {
        uint32_t v;
        rbReadU32BE(&r, offset, &v);
      }
    }
    if (r.windowOffset + r.windowFill > r.fileSize && r.windowFill) std::abort();
  }
  rbClose(&r);
  return 0;
}
