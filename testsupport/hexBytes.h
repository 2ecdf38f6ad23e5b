// Hexadecimal texts of bytes for test fixtures and digests.
#pragma once
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testenv {

// Lower-case hexadecimal digits of the bytes.
inline std::string hex(const uint8_t* d, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

// The bytes of a hexadecimal text; everything but hex digits (blanks
// grouping the bytes) is skipped.
inline std::vector<uint8_t> fromHex(const std::string& text) {
  std::vector<uint8_t> b;
  std::string digits;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    b.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return b;
}

}  // namespace testenv
