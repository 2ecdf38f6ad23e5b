// Drives the audio readers over hostile bytes written to a scratch file: the
// MP3 reader (frame search, Xing header, tags), the WAVE and AIFF chunk
// walks, the DSF header, the FLAC blocks, the MP4 atom walk and the ADTS
// frames. The first byte chooses the reader, the rest is
// the file. ASan reports any
// access outside the buffers; a read must never allocate from a size the
// file gives before checking it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "quietLog.h"
#include "readers/media/miAAC.h"
#include "readers/media/miAIFF.h"
#include "readers/media/miDSF.h"
#include "readers/media/miFLAC.h"
#include "readers/media/miWAVE.h"
#include "readers/media/mp3tags.h"

namespace {

struct target {
  const char* ext;
  miReader read;
};
// The first byte's low bits choose; the WAVE reader keeps odd bytes, so
// that the seeds of the first version still reach it.
constexpr target kTargets[] = {
    {".mp3", miGetMP3Info},  {".wav", miGetWAVInfo}, {".aif", miGetAIFFInfo},  {".wav", miGetWAVInfo},
    {".dsf", miGetDSFInfo},  {".wav", miGetWAVInfo}, {".flac", flacScan},      {".wav", miGetWAVInfo},
    {".m4a", miAacReadFile}, {".wav", miGetWAVInfo}, {".aac", miAacReadFile},  {".wav", miGetWAVInfo},
    {".mp3", miGetMP3Info},  {".wav", miGetWAVInfo}, {".m4b", miAacReadFile},  {".wav", miGetWAVInfo},
};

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
  const target& t = kTargets[data[0] % (sizeof kTargets / sizeof kTargets[0])];
  const std::string path = scratch(t.ext);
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
  t.read(p, &store, &preview, &o);
  memFreeDA(&preview);
  memFreeFDA(&store);
  memFreeDA(&p);
  return 0;
}
