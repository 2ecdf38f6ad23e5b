// Helpers of the RIFF tests (WAVE, AVI): a chunk appended to a RIFF file
// that ffmpeg made, with the form's size field following, and a chunk
// header that claims any length.
#pragma once
#include <cstdint>
#include <string>

#include "testEnv.h"

namespace rifftest {

inline void putLE32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// The chunk's header and its bytes (padded to an even length); the header
// claims `claimed` bytes when that is given.
inline std::string chunk(const char id[4], const std::string& bytes, int64_t claimed = -1) {
  std::string c(id, 4);
  c += std::string(4, '\0');
  putLE32(&c, 4, uint32_t(claimed < 0 ? bytes.size() : uint64_t(claimed)));
  c += bytes;
  if (bytes.size() & 1) c += '\0';
  return c;
}

// Appends the chunk to the RIFF file (its size field updated); false when
// the file is no RIFF file.
inline bool appendChunk(const std::string& file, const std::string& chunkBytes) {
  std::string b = testenv::readFile(file);
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0) return false;
  b += chunkBytes;
  putLE32(&b, 4, uint32_t(b.size() - 8));
  testenv::writeFile(file, b);
  return true;
}

}  // namespace rifftest
