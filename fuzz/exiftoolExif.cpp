// Fuzzes the records made from exiftool's XML: the EXIF record with its GPS
// group and coordinate texts, and the metadata read's EXIF and IPTC steps
// into a store, on any text, cut anywhere.
#include <cstdint>
#include <cstdlib>

#include "quietLog.h"
#include "tools/exiftoolEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  // No exiftool: a text that names an MXF block must not start one.
  setenv("PATH", "", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  strBlock xml = strFromUtf8(data, size);
  exifInfoRecord r{};
  xftExifFromXml(xml, &r, data[0] & 1);
  exifFreeInfo(&r);
  exifCoordinate c{};
  xftParseGpsDms(strFromUtf8(data, size), &c);

  FDA store{};
  memInitFDA(&store, 64, false);
  uint8_t exifStored = 0, iptcStored = 0, tagged = 0;
  TLVBuffer tags{};
  xftReadMetadata(xml, true, true, &store, &exifStored, &iptcStored, &tagged, &xml, (data[0] & 2) ? &tags : nullptr);
  uint32_t lo, hi;
  if (memCheckFDA(&store, &lo, &hi, false) != 0) __builtin_trap();
  memFreeFDA(&store);
  free(tags.data);
  memFreeDA(&xml);
  return 0;
}
