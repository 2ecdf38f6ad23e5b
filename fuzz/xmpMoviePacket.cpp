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

namespace {

bool readBytes(void* context, uint64_t offset, size_t n, std::string* out) {
  const std::string_view b = *static_cast<const std::string_view*>(context);
  if (offset > b.size() || n > b.size() - offset) return false;
  out->assign(b.data() + offset, n);
  return true;
}

std::string spliced(std::string_view b, const std::vector<xmpWSplice>& splices) {
  std::string out;
  uint64_t from = 0;
  for (const xmpWSplice& s : splices) {
    if (s.at < from || s.at + s.cut > b.size()) std::abort();
    out.append(b.substr(from, s.at - from));
    out += s.put;
    from = s.at + s.cut;
  }
  out.append(b.substr(from));
  return out;
}

std::string_view packetOf(std::string_view b, uint64_t at, uint64_t n) {
  if (at > b.size() || n > b.size() - at) std::abort();
  return b.substr(at, n);
}

}  // namespace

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
