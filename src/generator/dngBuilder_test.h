// A small DNG for the RAW tests: a little-endian TIFF whose first directory
// is a JPEG preview (with the camera's make and model and DNGVersion) and
// whose sub-directory holds a tiny 16-bit CFA raw image.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dngtest {

struct entry {
  uint16_t tag, type;
  uint32_t count;
  std::string value;  // little-endian bytes
  int patch = -1;     // 0 preview offset, 1 raw offset, 2 sub-directory offset
};

inline std::string le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
inline std::string le32(uint32_t v) { return le16(uint16_t(v)) + le16(uint16_t(v >> 16)); }

inline std::string ascii(const std::string& s) { return s + '\0'; }

// The file bytes: the JPEG preview (width × height as the JPEG gives them)
// and a raw image of rawWidth × rawHeight.
inline std::string build(const std::string& jpeg, uint32_t jpegWidth, uint32_t jpegHeight, uint32_t rawWidth,
                         uint32_t rawHeight) {
  const uint32_t rawBytes = rawWidth * rawHeight * 2;
  std::vector<entry> ifd0 = {
      {254, 4, 1, le32(1)},
      {256, 4, 1, le32(jpegWidth)},
      {257, 4, 1, le32(jpegHeight)},
      {258, 3, 3, le16(8) + le16(8) + le16(8)},
      {259, 3, 1, le16(7) + le16(0)},
      {262, 3, 1, le16(6) + le16(0)},
      {271, 2, 5, ascii("Acme")},
      {272, 2, 3, ascii("R1")},
      {273, 4, 1, le32(0), 0},
      {277, 3, 1, le16(3) + le16(0)},
      {278, 4, 1, le32(jpegHeight)},
      {279, 4, 1, le32(uint32_t(jpeg.size()))},
      {330, 4, 1, le32(0), 2},
      {50706, 1, 4, std::string{1, 4, 0, 0}},
      {50708, 2, 8, ascii("Acme R1")},
  };
  std::vector<entry> ifd1 = {
      {254, 4, 1, le32(0)},
      {256, 4, 1, le32(rawWidth)},
      {257, 4, 1, le32(rawHeight)},
      {258, 3, 1, le16(16) + le16(0)},
      {259, 3, 1, le16(1) + le16(0)},
      {262, 3, 1, le16(32803) + le16(0)},
      {273, 4, 1, le32(0), 1},
      {277, 3, 1, le16(1) + le16(0)},
      {278, 4, 1, le32(rawHeight)},
      {279, 4, 1, le32(rawBytes)},
      {33421, 3, 2, le16(2) + le16(2)},
      {33422, 1, 4, std::string{0, 1, 1, 2}},
      {50717, 4, 1, le32(4095)},
  };
  // Layout: header, IFD0 with its values, IFD1 with its values, preview, raw.
  auto size = [](const std::vector<entry>& d) {
    uint32_t n = 2 + 12 * uint32_t(d.size()) + 4;
    for (const auto& e : d)
      if (e.value.size() > 4) n += uint32_t(e.value.size() + (e.value.size() & 1));
    return n;
  };
  const uint32_t at0 = 8, at1 = at0 + size(ifd0), atJpeg = at1 + size(ifd1);
  const uint32_t atRaw = atJpeg + uint32_t(jpeg.size() + (jpeg.size() & 1));
  auto write = [&](std::vector<entry>& d, uint32_t at, uint32_t next) {
    std::string out = le16(uint16_t(d.size())), values;
    uint32_t valueAt = at + 2 + 12 * uint32_t(d.size()) + 4;
    for (auto& e : d) {
      if (e.patch == 0) e.value = le32(atJpeg);
      if (e.patch == 1) e.value = le32(atRaw);
      if (e.patch == 2) e.value = le32(at1);
      out += le16(e.tag) + le16(e.type) + le32(e.count);
      if (e.value.size() <= 4) {
        out += e.value + std::string(4 - e.value.size(), '\0');
      } else {
        out += le32(valueAt + uint32_t(values.size()));
        values += e.value;
        if (e.value.size() & 1) values += '\0';
      }
    }
    return out + le32(next) + values;
  };
  std::string s = "II" + le16(42) + le32(at0);
  s += write(ifd0, at0, 0);
  s += write(ifd1, at1, 0);
  s += jpeg;
  if (jpeg.size() & 1) s += '\0';
  std::string raw(rawBytes, '\0');
  for (uint32_t i = 0; i < rawWidth * rawHeight; ++i) {
    const uint16_t v = uint16_t((i * 37) % 4096);
    raw[2 * i] = char(v & 0xFF), raw[2 * i + 1] = char(v >> 8);
  }
  return s + raw;
}

}  // namespace dngtest
