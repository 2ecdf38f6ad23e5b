// What the fuzz targets of the XMP writers' walks share: reading the input
// as the file, applying the splices a writer gives to it, and the packet at
// a layout's place, each aborting on a splice or place outside the bytes.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "generator/xmpWriter.h"

namespace xmpSpliceFuzz {

// The walks' reader over a std::string_view given as the context.
inline bool readBytes(void* context, uint64_t offset, size_t n, std::string* out) {
  const std::string_view b = *static_cast<const std::string_view*>(context);
  if (offset > b.size() || n > b.size() - offset) return false;
  out->assign(b.data() + offset, n);
  return true;
}

// The bytes with the splices applied in their order.
inline std::string spliced(std::string_view b, const std::vector<xmpWSplice>& splices) {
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

// The n bytes at the offset, which must lie within the bytes.
inline std::string_view packetOf(std::string_view b, uint64_t at, uint64_t n) {
  if (at > b.size() || n > b.size() - at) std::abort();
  return b.substr(at, n);
}

}  // namespace xmpSpliceFuzz
