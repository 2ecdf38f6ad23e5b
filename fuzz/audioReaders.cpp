// Drives the MP3 reader (frame search, Xing header, tags) and the WAVE
// reader's chunk walk over hostile bytes written to a scratch file: the
// first byte chooses the reader, the rest is the file. ASan reports any
// access outside the buffers; a read must never allocate from a size the
// file gives before checking it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "quietLog.h"
#include "readers/media/miWAVE.h"
#include "readers/media/mp3tags.h"

namespace {

std::string scratch(const char* ext) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/fuzz-audio-" + std::to_string(getpid()) + ext;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (4u << 20)) return 0;
  const bool wave = data[0] & 1;
  const std::string path = scratch(wave ? ".wav" : ".mp3");
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  }
  strBlock p = strFromFileName(path);
  FDA store{};
  memInitFDA(&store, 256, false);
  DA preview{};
  miReadOptions o{};
  o.scnMp3Tags = 1;
  o.imgPreviewSize = 160;
  if (wave) miGetWAVInfo(p, &store, &preview, &o);
  else miGetMP3Info(p, &store, &preview, &o);
  memFreeDA(&preview);
  memFreeFDA(&store);
  memFreeDA(&p);
  return 0;
}
