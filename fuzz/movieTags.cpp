// Fuzzes the movie values read out of exiftool's XML: the technical gaps, the
// bit-rate texts, the descriptive tags with their lists and credits, and the
// records they are stored as, on mutated documents of movies.
#include <cstdint>
#include <cstdlib>

#include "quietLog.h"
#include "tools/exiftoolEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  strBlock doc = strFromUtf8(data, size);
  if (!strLength(doc)) {
    memFreeDA(&doc);
    return 0;
  }
  audioTagHolder holder{};
  exifInfoRecord exif{};
  iptcStrings iptc{};
  TLVBuffer values{};
  movieInfoRecord info{};
  strBlock path = strFromUtf8("/nonexistent/m.mp4");
  if (xftMovieInfo(path, &holder, &exif, &iptc, &values, &doc, &info) != stOk) __builtin_trap();
  xftBitrateKbps(doc);
  DA packed = exifPackRecord(exif);
  DA record = iptcBuildRecord(&iptc);
  memFreeDA(&packed);
  memFreeDA(&record);
  uint32_t bytes = 0;
  FDA store{};
  memInitFDA(&store, 256, false);
  audioTagRecordWrite(&holder, 0, &store, &bytes, true);
  memFreeFDA(&store);
  audioTagHolderFree(&holder);
  exifFreeInfo(&exif);
  for (strBlock& s : iptc.texts) memFreeDA(&s);
  std::free(values.data);
  memFreeDA(&path);
  memFreeDA(&doc);
  return 0;
}
