// Numbers in byte buffers in a stated byte order: the stored records and the
// file formats keep their numbers big-endian or little-endian whatever the
// machine's order, so they are read and written byte by byte, never by
// copying a struct. The caller checks that the bytes are there.
#pragma once
#include <cstdint>

inline uint16_t getBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t getBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint16_t getLE16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
inline uint32_t getLE32(const uint8_t* p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
inline uint64_t getBE64(const uint8_t* p) { return uint64_t(getBE32(p)) << 32 | getBE32(p + 4); }
inline uint64_t getLE64(const uint8_t* p) { return uint64_t(getLE32(p + 4)) << 32 | getLE32(p); }
// In the order the flag names: big-endian when set.
inline uint16_t get16(const uint8_t* p, bool bigEndian) { return bigEndian ? getBE16(p) : getLE16(p); }
inline uint32_t get32(const uint8_t* p, bool bigEndian) { return bigEndian ? getBE32(p) : getLE32(p); }
inline uint64_t get64(const uint8_t* p, bool bigEndian) { return bigEndian ? getBE64(p) : getLE64(p); }

inline void putBE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void putBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
inline void putLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void putLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void putBE64(uint8_t* p, uint64_t v) {
  putBE32(p, uint32_t(v >> 32));
  putBE32(p + 4, uint32_t(v));
}
inline void putLE64(uint8_t* p, uint64_t v) {
  putLE32(p, uint32_t(v));
  putLE32(p + 4, uint32_t(v >> 32));
}
