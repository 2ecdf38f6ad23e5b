// Drives the walk to the XMP of a QuickTime or MP4 movie (moov/udta/XMP_ or
// a top-level uuid box) with hostile bytes, the first input byte choosing
// the packet's length: a layout it gives lies within the file, and the
// splices that put a packet there make a file in which the walk finds that
// packet again, in the same kind of place.
#include <cstdint>
#include <cstdlib>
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
  const std::string packet = std::string(data[0] & 0x7F, ' ') + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  xmpWMovieLayout at;
  if (!xmpWMovieFindXmp(bytes.size(), readBytes, &bytes, &at)) return 0;
  if (at.boxSize) packetOf(bytes, at.packetAt, at.packetSize);
  std::vector<xmpWSplice> splices;
  if (!xmpWMoviePutXmp(at, packet, &splices)) return 0;
  const std::string out = spliced(bytes, splices);
  std::string_view again(out);
  xmpWMovieLayout found;
  if (!xmpWMovieFindXmp(again.size(), readBytes, &again, &found) || !found.boxSize || found.inMovie != at.inMovie ||
      packetOf(again, found.packetAt, found.packetSize) != packet)
    std::abort();
  return 0;
}
