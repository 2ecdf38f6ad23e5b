// JPEG fixtures of the reader tests: pictures made with ImageMagick, and
// segments, Photoshop resources and IIM datasets put together byte by byte.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "testEnv.h"

namespace jpegtest {

// ImageMagick's convert (Debian's own name first: a "convert" early on PATH
// need not be ImageMagick); empty when absent.
inline std::string magick() {
  for (const char* name : {"convert-im6.q16", "convert"})
    if (testenv::haveTool(name)) return name;
  return "";
}
#define REQUIRE_IMAGEMAGICK() \
  if (jpegtest::magick().empty()) GTEST_SKIP() << "ImageMagick absent"

// convert with the arguments, writing the path; the path.
inline std::string makeJpeg(const std::string& path, std::vector<std::string> args) {
  std::vector<std::string> argv{magick()};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(path);
  const int rc = testenv::run(argv);
  EXPECT_EQ(rc, 0) << "convert for " << path;
  return path;
}

inline std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The offset of the first marker of the kind among the segments before the
// scan data; npos when there is none.
inline size_t markerOffset(const std::string& j, uint8_t marker) {
  size_t pos = 2;
  while (pos + 4 <= j.size() && uint8_t(j[pos]) == 0xFF) {
    const uint8_t m = uint8_t(j[pos + 1]);
    if (m == marker) return pos;
    if (m == 0xDA || m == 0xD9) break;
    pos += 2 + (uint8_t(j[pos + 2]) << 8 | uint8_t(j[pos + 3]));
  }
  return std::string::npos;
}

// Every file below the folder that starts as a JPEG does.
inline std::vector<std::string> jpegsBelow(const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream f(it->path(), std::ios::binary);
    char head[3] = {};
    f.read(head, 3);
    if (std::string(head, 3) == "\xFF\xD8\xFF") files.push_back(it->path().string());
  }
  return files;
}

inline std::string be16(uint32_t v) { return {char(v >> 8), char(v)}; }
inline std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A segment: the marker, its length, the data.
inline std::string segment(uint8_t marker, const std::string& data) {
  return std::string{char(0xFF), char(marker)} + be16(uint32_t(data.size() + 2)) + data;
}
// The picture with the segments put behind its start marker.
inline std::string withSegments(const std::string& jpeg, const std::string& segments) {
  return jpeg.substr(0, 2) + segments + jpeg.substr(2);
}
// One IIM dataset.
inline std::string dataset(uint8_t record, uint8_t number, const std::string& text) {
  return std::string{0x1C, char(record), char(number)} + be16(uint32_t(text.size())) + text;
}
// APP13's data: the signature, then the resources.
inline std::string photoshop(const std::string& resources) { return std::string("Photoshop 3.0\0", 14) + resources; }
// One resource block: "8BIM", id, the Pascal name padded to an even length,
// the size (or the one given), the data padded to an even length unless pad
// is clear.
inline std::string resource(uint16_t id, const std::string& data, const std::string& name = "", bool pad = true,
                            int64_t size = -1) {
  std::string b = "8BIM" + be16(id) + char(name.size()) + name;
  if ((1 + name.size()) % 2) b += '\0';
  b += be32(size < 0 ? uint32_t(data.size()) : uint32_t(size)) + data;
  if (pad && data.size() % 2) b += '\0';
  return b;
}

}  // namespace jpegtest
