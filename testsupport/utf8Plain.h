// The UTF-8 conversions written the plain way, one sequence after the other,
// as references for the string engine's conversions in tests and fuzz
// targets: decoding with U+FFFD for each maximal invalid subpart (or, for
// file names, each invalid byte as U+DC80..U+DCFF), and encoding with U+FFFD
// for a lone surrogate.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace testenv {

inline std::u16string plainFromUtf8(const uint8_t* p, size_t n, bool escapeBytes) {
  std::u16string out;
  for (size_t i = 0; i < n;) {
    const pf::utf8Step st = pf::utf8Next(p + i, n - i);
    if (st.valid && st.codePoint >= 0x10000) {
      out += char16_t(0xD800 + ((st.codePoint - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((st.codePoint - 0x10000) & 0x3FF));
    } else if (st.valid) {
      out += char16_t(st.codePoint);
    } else if (escapeBytes) {
      for (uint32_t k = 0; k < st.length; ++k) out += char16_t(0xDC00 + p[i + k]);
    } else {
      out += u'\uFFFD';
    }
    i += st.length;
  }
  return out;
}

inline std::u16string plainFromUtf8(std::string_view s, bool escapeBytes) {
  return plainFromUtf8(reinterpret_cast<const uint8_t*>(s.data()), s.size(), escapeBytes);
}

inline std::string plainToUtf8(std::u16string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    char32_t c = v[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < v.size() && v[i + 1] >= 0xDC00 && v[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (v[++i] - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
      c = 0xFFFD;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace testenv
