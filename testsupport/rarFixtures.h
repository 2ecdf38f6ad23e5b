// RAR 1.5-4.x archives written block by block for the tests: the marker,
// the archive header, stored file blocks with their header CRCs, directory
// blocks, high sizes, and the end block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rartest {

inline void put16(std::string* s, uint32_t v) {
  s->push_back(char(v & 0xFF));
  s->push_back(char((v >> 8) & 0xFF));
}
inline void put32(std::string* s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

inline uint32_t crc32(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A block: its CRC over everything from the type on.
inline std::string block(const std::string& fromType) {
  std::string b;
  put16(&b, crc32(fromType) & 0xFFFF);
  return b + fromType;
}

inline const std::string kMarker("Rar!\x1A\x07\x00", 7);

inline std::string archiveHeader(uint16_t flags = 0) {
  std::string h;
  h.push_back(0x73);
  put16(&h, flags);
  put16(&h, 13);
  put16(&h, 0);
  put32(&h, 0);
  return block(h);
}

inline std::string endBlock() {
  std::string h;
  h.push_back(0x7B);
  put16(&h, 0x4000);
  put16(&h, 7);
  return block(h);
}

inline constexpr uint16_t dosDate20200501 = (40 << 9) | (5 << 5) | 1;  // 2020-05-01
inline constexpr uint16_t dosTime1020 = (10 << 11) | (20 << 5) | 15;   // 10:20:30

struct rarFile {
  std::string name;
  std::string data{};
  bool directory = false;
  uint32_t highUnpacked = 0;  // with flag 0x0100
  bool large = false;
  uint32_t highPacked = 0;
};

inline std::string fileBlock(const rarFile& f) {
  uint16_t flags = 0x8000;
  if (f.directory) flags |= 0xE0;
  if (f.large) flags |= 0x0100;
  std::string h;
  h.push_back(0x74);
  put16(&h, flags);
  put16(&h, uint32_t(32 + (f.large ? 8 : 0) + f.name.size()));
  put32(&h, uint32_t(f.data.size()));  // packed: stored
  put32(&h, uint32_t(f.data.size()));  // unpacked
  h.push_back(2);                      // Windows
  put32(&h, crc32(f.data));
  put16(&h, dosTime1020);
  put16(&h, dosDate20200501);
  h.push_back(20);
  h.push_back(0x30);  // stored
  put16(&h, uint32_t(f.name.size()));
  put32(&h, f.directory ? 0x10 : 0x20);
  if (f.large) {
    put32(&h, f.highPacked);
    put32(&h, f.highUnpacked);
  }
  return block(h + f.name) + f.data;
}

inline std::string rar4(const std::vector<rarFile>& files, uint16_t archiveFlags = 0, const std::string& front = "") {
  std::string out = front + kMarker + archiveHeader(archiveFlags);
  for (const rarFile& f : files) out += fileBlock(f);
  return out + endBlock();
}

}  // namespace rartest
