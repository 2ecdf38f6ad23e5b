// UTF-8 bytes: the one decoder of a sequence, which every walk over UTF-8
// uses, and the cut that never splits a character. Pure byte work, without
// the system; here so that the platform layer can use it too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pf {

// One step of a walk over n bytes (n > 0) at p: a valid sequence gives its
// code point and length with valid set; anything else gives the maximal
// invalid subpart (the Unicode practice: the longest start of a valid
// sequence, at least one byte) with valid clear. Overlong forms, encoded
// surrogates and code points above U+10FFFF are invalid.
struct utf8Step {
  char32_t codePoint;
  uint32_t length;
  bool valid;
};

inline utf8Step utf8Next(const uint8_t* p, size_t n) {
  const uint8_t b = p[0];
  if (b < 0x80) return {b, 1, true};
  uint32_t need;
  uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  char32_t cp;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no encoded surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {0xFFFD, 1, false};
  }
  uint32_t got = 0;
  while (got < need && 1 + got < n) {
    const uint8_t c = p[1 + got];
    if (c < (got == 0 ? lo : 0x80) || c > (got == 0 ? hi : 0xBF)) break;
    cp = (cp << 6) | (c & 0x3F);
    ++got;
  }
  return got == need ? utf8Step{cp, 1 + got, true} : utf8Step{0xFFFD, 1 + got, false};
}

// True when the bytes are valid UTF-8 throughout.
inline bool utf8Valid(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  for (size_t i = 0; i < s.size();) {
    const utf8Step step = utf8Next(p + i, s.size() - i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

// The length to which the text is cut to hold at most maxBytes without
// splitting a character: the whole length when it fits, else maxBytes moved
// back over continuation bytes.
inline size_t utf8CutPoint(std::string_view s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s.size();
  size_t n = maxBytes;
  while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace pf
