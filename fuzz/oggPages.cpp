// Drives the Ogg page reader over hostile bytes: the identification headers
// of the four codecs on their own, and the whole reader (first page, the
// last-page search in the last 64 KiB) over the bytes written to a scratch
// file. ASan reports any access outside the buffers; no size from the file
// may size an allocation before it is checked.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "quietLog.h"
#include "readers/media/miConventions.h"
#include "readers/media/miOGG.h"

namespace {

std::string scratch() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/fuzz-ogg-" + std::to_string(getpid()) + ".ogg";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  oggStreamValues v{};
  oggIdentify(data, uint32_t(size), &v);
  const std::string path = scratch();
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  strBlock p = strFromFileName(path);
  rbReader r{};
  if (miOpenReader(p, &r) == stOk) {
    oggReadStreamValues(&r, &v);
    rbClose(&r);
  }
  memFreeDA(&p);
  return 0;
}
