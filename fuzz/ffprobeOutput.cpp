// Fuzzes the parse of ffprobe's human-readable output: any text (truncated,
// hostile values in tags, stray literals) must parse without reading out of
// bounds, with or without a camera record and a tagged-value buffer.
#include <cstdint>
#include <cstdlib>

#include "quietLog.h"
#include "tools/ffmpegEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();  // the parse logs every stream at level 1
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  bool withRecords = size && (data[0] & 1);
  strBlock text = strFromUtf8(data, size);
  strSetTempMark(&text);
  movieCameraRecord camera{};
  TLVBuffer values{};
  movieInfoRecord r = ffeParseProbeOutput(text, withRecords ? &camera : nullptr, withRecords ? &values : nullptr);
  // Every tagged value must lie wholly inside the buffer.
  for (uint64_t p = 0; p + 4 <= values.used;) {
    uint32_t h;
    __builtin_memcpy(&h, values.data + p, 4);
    p += 4 + (h & 0xFFFF);
    if (p > values.used) __builtin_trap();
  }
  // A cover-art stream is one of the video streams (an empty text gives all zero).
  if (size && r.coverArtStream >= 0 && r.videoStreams == 0) __builtin_trap();
  ffeFreeCameraRecord(&camera);
  free(values.data);
  return 0;
}
