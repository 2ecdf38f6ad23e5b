// Drives the walks to the XMP of a TIFF (tag 700) and of a Photoshop file
// (resource 1060) with hostile bytes, the first input byte choosing the
// kind: a layout they give lies within the file, and the splices that put
// a packet there make a file in which the walk finds that packet again, the
// old bytes outside the splices unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "generator/xmpWriter.h"
#include "xmpSpliceFuzz.h"

using xmpSpliceFuzz::packetOf;
using xmpSpliceFuzz::readBytes;
using xmpSpliceFuzz::spliced;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool psd = data[0] & 1;
  const std::string packet = data[0] & 2 ? std::string("<x/>") : "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<xmpWSplice> splices;
  if (psd) {
    xmpWPsdLayout at;
    if (!xmpWPsdFindXmp(bytes.size(), readBytes, &bytes, &at)) return 0;
    if (at.blockSize) packetOf(bytes, at.packetAt, at.packetSize);
    if (!xmpWPsdPutXmp(at, packet, &splices)) return 0;
    const std::string out = spliced(bytes, splices);
    std::string_view again(out);
    xmpWPsdLayout found;
    if (!xmpWPsdFindXmp(again.size(), readBytes, &again, &found) || packetOf(again, found.packetAt, found.packetSize) != packet)
      std::abort();
    return 0;
  }
  xmpWTiffLayout at;
  if (!xmpWTiffFindXmp(bytes.size(), readBytes, &bytes, &at)) return 0;
  if (at.entry) packetOf(bytes, at.packetAt, at.packetSize);
  if (!xmpWTiffPutXmp(at, packet, &splices)) return 0;
  const std::string out = spliced(bytes, splices);
  std::string_view again(out);
  xmpWTiffLayout found;
  if (!xmpWTiffFindXmp(again.size(), readBytes, &again, &found) || !found.entry ||
      packetOf(again, found.packetAt, found.packetSize) != packet)
    std::abort();
  return 0;
}
