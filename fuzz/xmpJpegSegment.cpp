// Drives the walk to a JPEG's XMP segment with hostile bytes: a layout it
// gives lies within the bytes, and putting a packet there makes a file in
// which the walk finds that packet again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "generator/xmpWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  xmpWJpegLayout at;
  if (!xmpWJpegFindXmp(bytes, &at)) return 0;
  if (at.start > at.end || at.end > bytes.size()) std::abort();
  if (!at.packet.empty() &&
      (at.packet.data() < bytes.data() || at.packet.data() + at.packet.size() > bytes.data() + bytes.size()))
    std::abort();
  const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
  std::string out;
  if (!xmpWJpegPutXmp(bytes, at, packet, &out)) std::abort();
  xmpWJpegLayout again;
  if (!xmpWJpegFindXmp(out, &again) || again.packet != packet || again.start != at.start) std::abort();
  return 0;
}
