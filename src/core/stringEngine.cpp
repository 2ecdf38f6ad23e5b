// String engine: string blocks, the ownership rule, the makers and the conversions.
#include "core/stringEngine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define ORV_UTF8_WIDE 1
#endif
#endif

#include "core/log.h"
#include "platform/collate.h"
#include "platform/hexDigits.h"
#include "platform/randomBytes.h"
#include "platform/unicode.h"
#include "platform/utf8.h"
#include "resources/stringTable.h"

// ---- the ownership rule ---------------------------------------------------------------

bool strFreeIfTemp(strBlock* s, bool freeFlag) {
  if (!s || !(freeFlag || strHasTempMark(*s))) return false;
  memFreeDA(s);
  return true;
}

// ---- making and moving -------------------------------------------------------------

namespace {

// Bytes of a block with room for the characters (the capacity rule).
uint64_t roomBytes(uint64_t chars) {
  uint64_t bytes = chars < 50000 ? 3 * chars : 2 * chars + 10;
  return bytes < 2 ? 2 : bytes;
}

}  // namespace

statusCode strInit(strBlock* s, uint64_t chars) {
  if (!s) return stFail;
  if (chars > strMaxChars || memInitDA(s, 1, roomBytes(chars), false) != stOk) {
    std::memset(static_cast<DA*>(s), 0, sizeof(DA));
    return stNoMemory;
  }
  return stOk;
}

namespace {

// A new block holding the bytes, made with room for chars characters;
// unallocated when it cannot be made.
DA blockWith(const void* bytes, uint64_t n, uint64_t chars) {
  DA d{};
  if (chars > strMaxChars || memInitDAWith(&d, 1, roomBytes(chars), bytes, n) != stOk) return DA{};
  return d;
}

// A new block holding n units, made with room for n + extra characters.
strBlock makeWith(const char16_t* p, uint64_t n, uint64_t extra) {
  strBlock s{};
  static_cast<DA&>(s) = blockWith(p, 2 * n, n + extra);
  return s;
}

// A string for a long decoding: made for the most characters the text can
// give, written by write(buffer), which returns the characters it wrote,
// then cut to the room those characters call for, with the room behind them
// zero-filled as a new block's is. One pass over the text, with no count
// before it.
template <class Write>
strBlock stringCutToFit(uint64_t mostChars, uint64_t extra, Write write) {
  constexpr uint64_t charBytes = 2;
  strBlock d{};
  const uint64_t most = roomBytes(mostChars + extra);
  if (mostChars + extra > strMaxChars || memInitDAWith(&d, 1, most, nullptr, most) != stOk) return strBlock{};
  const uint64_t chars = write(d.data), count = chars * charBytes, room = roomBytes(chars + extra);
  memStatsCount(memStatsSub, 0, 0, 0, most - count);
  d.count = count;
  if (room < most && memResize(&d, room) != stOk) {
    memFreeDA(&d);
    return strBlock{};
  }
  std::memset(d.data + count, 0, d.capacity - count);
  return d;
}

// Appends units to a block with room made beforehand (count kept in bytes).
inline void putUnit(strBlock& s, char16_t c) {
  std::memcpy(s.data + s.count, &c, 2);
  s.count += 2;
}

}  // namespace

std::u16string strTake(strBlock s) {
  std::u16string v(strView(s));
  memFreeDA(&s);
  return v;
}

strBlock strDuplicate(const strBlock& source) {
  if (!memDAHasData(&source)) return strBlock{};
  strBlock s{};
  static_cast<DA&>(s) = blockWith(source.data, source.count & ~uint64_t(1), source.count);
  return s;
}

strBlock strDuplicateTemp(const strBlock& source) {
  strBlock s = strDuplicate(source);
  strSetTempMark(&s);
  return s;
}

strBlock strMid(const strBlock& source, uint64_t start, uint64_t count) {
  uint64_t len = strLength(source);
  if (start >= len || count > len) return strBlock{};
  uint64_t n = count < len - start ? count : len - start;
  strBlock s{};
  static_cast<DA&>(s) = blockWith(strChars(source) + start, n * 2, count);
  return s;
}

statusCode strMove(strBlock* target, strBlock* source, bool keepEmpty) {
  if (!target || !source) return stInvalid;
  if (keepEmpty && strIsEmpty(*source) != 0) {
    memFreeDA(source);
    return stOk;
  }
  if (target->data != source->data) memFreeDA(target);
  *target = *source;
  memResetDACache(target);
  strDetach(source);
  return stOk;
}

statusCode strMoveIfEmpty(strBlock* target, strBlock* source, bool onlyIfEmpty) {
  if (!target) {
    if (source) memFreeDA(source);
    return stInvalid;
  }
  if (!source) return stInvalid;
  if (onlyIfEmpty && strIsEmpty(*target) == 0) {
    memFreeDA(source);
    return stInvalid;
  }
  return strMove(target, source, true);
}

void strDetach(strBlock* s) { memDetachDA(s); }

int strIsEmpty(const strBlock& s) {
  if (!memDAHasData(&s)) return -1;
  return s.count < 2 ? 1 : 0;
}

std::u16string strTakeText(strBlock s) {
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

strBlock strFromView(std::u16string_view v, bool temp) {
  strBlock s = makeWith(v.data(), v.size(), 20);
  if (temp && s.data) strSetTempMark(&s);
  return s;
}

strBlock strFromWide(const char16_t* p, uint64_t maxChars, bool temp) {
  if (!p) return strBlock{};
  uint64_t n = 0;
  // Stop at the maximum without reading beyond it (the text need not be
  // terminated within it).
  while ((maxChars == 0 || n < maxChars) && p[n]) ++n;
  return strFromView(std::u16string_view(p, n), temp);
}

// ---- UTF-8 ---------------------------------------------------------------------------

namespace {

// What a decoder does with a maximal invalid subpart.
enum class badBytes { replace, escape };

// Texts up to this many bytes or units are converted into a buffer on the
// stack in one pass and copied into a block of the exact size.
constexpr uint64_t shortText = 1024;

// Decodes UTF-8 into w: each valid sequence as its units, each maximal
// invalid subpart by the policy (replace: one U+FFFD; escape: one
// U+DC80..U+DCFF per byte). w has room for n units: no byte gives more.
char16_t* decodeInto(const uint8_t* p, uint64_t n, badBytes bad, char16_t* w) {
  uint64_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
#ifdef __SSE2__
      // A run of ASCII, sixteen bytes at a time while they last.
      while (n - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(v)) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
        i += 16;
        w += 16;
      }
#endif
      while (i < n && p[i] < 0x80) *w++ = p[i++];
      continue;
    }
    const pf::utf8Step step = pf::utf8Next(p + i, n - i);
    if (step.valid) {
      if (step.codePoint >= 0x10000) {
        const char32_t c = step.codePoint - 0x10000;
        *w++ = char16_t(0xD800 + (c >> 10));
        *w++ = char16_t(0xDC00 + (c & 0x3FF));
      } else {
        *w++ = char16_t(step.codePoint);
      }
    } else if (bad == badBytes::replace) {
      *w++ = 0xFFFD;
    } else {
      for (uint32_t k = 0; k < step.length; ++k) *w++ = char16_t(0xDC00 + p[i + k]);
    }
    i += step.length;
  }
  return w;
}

// A block of the decoded bytes with room for the units + extra: a short text
// decoded into a buffer and copied, a long one into a block cut to fit.
strBlock decodeUtf8(const uint8_t* p, uint64_t n, bool escapeBytes, uint64_t extra) {
  const badBytes policy = escapeBytes ? badBytes::escape : badBytes::replace;
  strBlock s{};
  if (n <= shortText) {
    char16_t units[shortText];
    s = makeWith(units, static_cast<uint64_t>(decodeInto(p, n, policy, units) - units), extra);
  } else {
    s = stringCutToFit(n, extra, [&](uint8_t* w) {
      auto* start = reinterpret_cast<char16_t*>(w);
      return static_cast<uint64_t>(decodeInto(p, n, policy, start) - start);
    });
  }
  if (!s.data) logErr(stNoMemory, LOGSRC, __LINE__, static_cast<int64_t>(n));
  return s;
}

// Walks UTF-16 units by code point; an unpaired surrogate goes to lone().
template <class Good, class Lone>
void walkUtf16(std::u16string_view v, Good good, Lone lone) {
  for (size_t i = 0; i < v.size(); ++i) {
    char16_t c = v[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < v.size() && v[i + 1] >= 0xDC00 && v[i + 1] <= 0xDFFF) {
      good(0x10000 + ((char32_t(c) - 0xD800) << 10) + (v[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      lone(c);
    } else {
      good(char32_t(c));
    }
  }
}

template <class Put>
inline void encodeUtf8(char32_t cp, Put put) {
  if (cp < 0x80) {
    put(uint8_t(cp));
  } else if (cp < 0x800) {
    put(uint8_t(0xC0 | (cp >> 6)));
    put(uint8_t(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    put(uint8_t(0xE0 | (cp >> 12)));
    put(uint8_t(0x80 | ((cp >> 6) & 0x3F)));
    put(uint8_t(0x80 | (cp & 0x3F)));
  } else {
    put(uint8_t(0xF0 | (cp >> 18)));
    put(uint8_t(0x80 | ((cp >> 12) & 0x3F)));
    put(uint8_t(0x80 | ((cp >> 6) & 0x3F)));
    put(uint8_t(0x80 | (cp & 0x3F)));
  }
}

// UTF-8 of text: lone surrogates become U+FFFD.
template <class Put>
void textToUtf8(std::u16string_view v, Put put) {
  walkUtf16(v, [&](char32_t cp) { encodeUtf8(cp, put); }, [&](char16_t) { encodeUtf8(0xFFFD, put); });
}

// Bytes of the UTF-8 of text: 1, 2 or 3 per unit by its value, less 2 for
// each surrogate pair (4 bytes); a lone surrogate becomes U+FFFD (3 bytes).
uint64_t utf8Size(std::u16string_view v) {
  const char16_t* p = v.data();
  const size_t n = v.size();
  size_t i = 0;
  uint64_t bytes = 0, pairs = 0;
#ifdef __SSE2__
  // Eight units at a time: each lane adds -1 for a unit below 0x80 and -1
  // for one below 0x800 to 3 bytes a unit, and -1 for a pair that starts in
  // it to the pairs (8,192 steps fit a 16-bit lane). No branch: surrogates
  // come at random in mixed text.
  const __m128i below80 = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i below800 = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i sixBits = _mm_set1_epi16(static_cast<short>(0xFC00));
  const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
  const __m128i low = _mm_set1_epi16(static_cast<short>(0xDC00));
  const __m128i zero = _mm_setzero_si128();
  while (n - i >= 9) {
    const size_t start = i, stop = i + 8 * std::min<size_t>((n - i - 1) / 8, 8192);
    __m128i less = zero, pairLanes = zero;
    for (; i < stop; i += 8) {
      const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      less = _mm_add_epi16(less, _mm_cmpeq_epi16(_mm_and_si128(u, below80), zero));
      less = _mm_add_epi16(less, _mm_cmpeq_epi16(_mm_and_si128(u, below800), zero));
      pairLanes = _mm_add_epi16(pairLanes, _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(u, sixBits), surrogate),
                                                         _mm_cmpeq_epi16(_mm_and_si128(next, sixBits), low)));
    }
    alignas(16) int32_t sums[4], pairSums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(less, _mm_set1_epi16(1)));
    _mm_store_si128(reinterpret_cast<__m128i*>(pairSums), _mm_madd_epi16(pairLanes, _mm_set1_epi16(1)));
    bytes += 3 * (stop - start) - static_cast<uint64_t>(-(int64_t(sums[0]) + sums[1] + sums[2] + sums[3]));
    pairs += static_cast<uint64_t>(-(int64_t(pairSums[0]) + pairSums[1] + pairSums[2] + pairSums[3]));
  }
#endif
  for (; i < n; ++i) {
    const char16_t c = p[i];
    bytes += 1 + (c >= 0x80) + (c >= 0x800);
    pairs += (c & 0xFC00) == 0xD800 && i + 1 < n && (p[i + 1] & 0xFC00) == 0xDC00;
  }
  return bytes - 2 * pairs;
}

// Writes the UTF-8 of the unit at p[i], which is not ASCII (with its low
// half when it starts a pair; a lone surrogate as U+FFFD), to w and steps
// past it. With escapes, a lone U+DC80..U+DCFF goes back to the byte it
// stands for (the file-name form; fewer bytes).
template <bool escapes>
inline void encodeUnitAt(const char16_t* p, size_t n, size_t& i, uint8_t*& w) {
  const char16_t c = p[i++];
  if (c < 0x800) {
    w[0] = uint8_t(0xC0 | (c >> 6));
    w[1] = uint8_t(0x80 | (c & 0x3F));
    w += 2;
  } else if ((c & 0xF800) != 0xD800) {
    w[0] = uint8_t(0xE0 | (c >> 12));
    w[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
    w[2] = uint8_t(0x80 | (c & 0x3F));
    w += 3;
  } else {
    char32_t cp = 0xFFFD;  // a lone surrogate
    if (c <= 0xDBFF && i < n && p[i] >= 0xDC00 && p[i] <= 0xDFFF) {
      cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (p[i++] - 0xDC00);
    } else if (escapes && c >= 0xDC80 && c <= 0xDCFF) {
      *w++ = uint8_t(c - 0xDC00);  // an escaped byte goes back
      return;
    }
    encodeUtf8(cp, [&](uint8_t b) { *w++ = b; });
  }
}

// Writes the UTF-8 of text (lone surrogates as U+FFFD) to w, which has room
// for utf8Size bytes; returns the end. With escapes, escaped bytes go back
// as encodeUnitAt has it. The narrow road: the steps of the build's baseline
// (SSE2), eight ASCII units at a time and the others one by one.
template <bool escapes>
uint8_t* encodeNarrow(std::u16string_view v, uint8_t* w) {
  const char16_t* p = v.data();
  const size_t n = v.size();
  size_t i = 0;
  while (i < n) {
#ifdef __SSE2__
    // Eight units at a time: their bytes are written as if they were ASCII,
    // and kept as far as they are (the eight units ahead give at least eight
    // bytes, so the write stays inside the text's bytes).
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    while (n - i >= 8) {
      const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(w), _mm_packus_epi16(u, u));
      const unsigned ascii = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(u, high), _mm_setzero_si128())));
      if (ascii == 0xFFFF) {
        i += 8;
        w += 8;
        continue;
      }
      const unsigned k = static_cast<unsigned>(__builtin_ctz(~ascii)) / 2;
      i += k;
      w += k;
      break;
    }
#endif
    if (i == n) break;
    if (p[i] < 0x80) {
      *w++ = uint8_t(p[i++]);
      continue;
    }
    // A run of other units, one at a time.
    do encodeUnitAt<escapes>(p, n, i, w);
    while (i < n && p[i] >= 0x80);
  }
  return w;
}

#ifdef ORV_UTF8_WIDE
// The wide road (SSSE3): eight units at a time whatever their size. Each
// unit's bytes are laid out in four (its lead byte, then its following
// bytes, then filler), and a byte shuffle keeps the bytes its size uses; the
// shuffle of four units comes from a table indexed by which of them are at
// least U+0080 (low four bits) and at least U+0800 (high four bits).
struct utf8PackTable {
  alignas(16) uint8_t shuffle[256][16];
  uint8_t length[256];  // bytes kept
};

constexpr utf8PackTable makePackTable() {
  utf8PackTable t{};
  for (unsigned index = 0; index < 256; ++index) {
    unsigned k = 0;
    for (unsigned unit = 0; unit < 4; ++unit) {
      t.shuffle[index][k++] = uint8_t(4 * unit);
      if (index >> unit & 1) t.shuffle[index][k++] = uint8_t(4 * unit + 1);
      if (index >> (unit + 4) & 1) t.shuffle[index][k++] = uint8_t(4 * unit + 2);
    }
    t.length[index] = uint8_t(k);
    while (k < 16) t.shuffle[index][k++] = 0x80;  // zero
  }
  return t;
}

constexpr utf8PackTable packTable = makePackTable();

// The first `units` (0..4) of the four units of the index: the bytes they
// give.
inline unsigned packedPrefix(unsigned index, unsigned units) {
  const unsigned keep = (1u << units) - 1;
  return packTable.length[index & (keep | keep << 4)] - 4 + units;
}

// Texts shorter than this (names, paths) are faster on the narrow road.
constexpr size_t wideFrom = 128;

// As encodeNarrow. A block holding a surrogate is written up to it, and the
// surrogate (or pair) one at a time. Each step writes up to 28 bytes past
// the bytes it keeps, so the blocks run while 40 units are left (at least a
// byte each); the rest takes the narrow road.
template <bool escapes>
__attribute__((target("ssse3"))) uint8_t* encodeWide(std::u16string_view v, uint8_t* w) {
  const char16_t* p = v.data();
  const size_t n = v.size();
  if (n < wideFrom) return encodeNarrow<escapes>(v, w);
  size_t i = 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i above7F = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i above7FF = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
  const __m128i six = _mm_set1_epi16(0x3F);
  const __m128i follow = _mm_set1_epi16(0x80);
  while (n - i >= 40) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i isSurrogate = _mm_cmpeq_epi16(_mm_and_si128(u, above7FF), surrogate);
    const unsigned surrogates = static_cast<unsigned>(_mm_movemask_epi8(isSurrogate));
    const unsigned take = surrogates ? static_cast<unsigned>(__builtin_ctz(surrogates)) / 2 : 8;
    const __m128i c = _mm_andnot_si128(isSurrogate, u);  // surrogates as NUL: one byte
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(c, above7F), zero);
    const __m128i short2 = _mm_cmpeq_epi16(_mm_and_si128(c, above7FF), zero);
    const unsigned asciiMask = static_cast<unsigned>(_mm_movemask_epi8(ascii));
    if (asciiMask == 0xFFFF) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(w), _mm_packus_epi16(c, c));
      w += take;
    } else {
      const __m128i last = _mm_or_si128(_mm_and_si128(c, six), follow);
      const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(c, 6), six), follow);
      const __m128i lead2 = _mm_or_si128(_mm_srli_epi16(c, 6), _mm_set1_epi16(0xC0));
      const __m128i lead3 = _mm_or_si128(_mm_srli_epi16(c, 12), _mm_set1_epi16(0xE0));
      const __m128i lead = _mm_or_si128(_mm_and_si128(ascii, c),
                                        _mm_andnot_si128(ascii, _mm_or_si128(_mm_and_si128(short2, lead2),
                                                                             _mm_andnot_si128(short2, lead3))));
      const __m128i second = _mm_or_si128(_mm_and_si128(short2, last), _mm_andnot_si128(short2, middle));
      const __m128i firstTwo = _mm_or_si128(lead, _mm_slli_epi16(second, 8));
      const unsigned wide1 = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, zero))) ^ 0xFF;
      const unsigned wide2 = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(short2, zero))) ^ 0xFF;
      const unsigned index0 = (wide1 & 0xF) | (wide2 & 0xF) << 4;
      const unsigned index1 = (wide1 >> 4) | (wide2 & 0xF0);
      const __m128i units0 = _mm_unpacklo_epi16(firstTwo, last);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w),
                       _mm_shuffle_epi8(units0, _mm_load_si128(reinterpret_cast<const __m128i*>(packTable.shuffle[index0]))));
      if (take <= 4) {
        w += packedPrefix(index0, take);
      } else {
        w += packTable.length[index0];
        const __m128i units1 = _mm_unpackhi_epi16(firstTwo, last);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w),
                         _mm_shuffle_epi8(units1, _mm_load_si128(reinterpret_cast<const __m128i*>(packTable.shuffle[index1]))));
        w += packedPrefix(index1, take - 4);
      }
    }
    i += take;
    if (take < 8) encodeUnitAt<escapes>(p, n, i, w);
  }
  return encodeNarrow<escapes>(v.substr(i), w);
}
#endif

using utf8Encoder = uint8_t* (*)(std::u16string_view, uint8_t*);

// The encoders of a road: of text, and of names (with escapes).
struct utf8Encoders {
  utf8Encoder text;
  utf8Encoder name;
};

bool hasWideRoad() {
#ifdef ORV_UTF8_WIDE
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
#else
  return false;
#endif
}

utf8Encoders encodersOf(strUtf8RoadKind road) {
#ifdef ORV_UTF8_WIDE
  if (road == strUtf8RoadKind::wide) return {encodeWide<false>, encodeWide<true>};
#endif
  (void)road;
  return {encodeNarrow<false>, encodeNarrow<true>};
}

// Chosen once, at the first conversion, by the processor.
utf8Encoders& currentEncoders() {
  static utf8Encoders e = encodersOf(hasWideRoad() ? strUtf8RoadKind::wide : strUtf8RoadKind::narrow);
  return e;
}

template <bool escapes = false>
uint8_t* encodeUtf8Into(std::u16string_view v, uint8_t* w) {
  const utf8Encoders& e = currentEncoders();
  return (escapes ? e.name : e.text)(v, w);
}

// A byte block holding the n bytes, by the rule of converted texts (bytes
// null: the caller writes them at once).
DA byteBlockOf(const void* bytes, uint64_t n) {
  DA d = blockWith(bytes, n, n + 20);
  if (!d.data) logErr(stNoMemory, LOGSRC, __LINE__, static_cast<int64_t>(n));
  return d;
}

}  // namespace

strBlock strFromUtf8(const void* bytes, uint64_t count) {
  if (!bytes || count == 0) return strBlock{};
  return decodeUtf8(static_cast<const uint8_t*>(bytes), count, false, 3);
}

uint64_t strDecodeUtf8(const void* bytes, uint64_t count, char16_t* out) {
  if (!bytes || !out || count == 0) return 0;
  return static_cast<uint64_t>(decodeInto(static_cast<const uint8_t*>(bytes), count, badBytes::replace, out) - out);
}

strBlock strFromFileName(std::string_view bytes) {
  if (bytes.empty()) return strBlock{};
  return decodeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true, 20);
}

void strAppendFileName(strBlock* target, std::string_view bytes) {
  if (!target || bytes.empty()) return;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (strLength(*target) == 0) {
    strBlock s = decodeUtf8(p, bytes.size(), true, 20);
    if (!s.data) return;
    memFreeDA(target);
    *target = s;
    return;
  }
  // Decoded once (no byte gives more than one unit), then appended.
  std::u16string decoded(bytes.size(), u'\0');
  const uint64_t units = static_cast<uint64_t>(decodeInto(p, bytes.size(), badBytes::escape, decoded.data()) - decoded.data());
  const uint64_t need = target->count + 2 * units;
  if (need / 2 > strMaxChars || (need > target->capacity && memResize(target, need + 20) != stOk)) return;
  std::memcpy(target->data + target->count, decoded.data(), 2 * units);
  target->count = need;
  memStatsCount(memStatsAdd, 0, 0, 0, 2 * units);
  memResetDACache(target);
}

std::string strToFileName(std::u16string_view v) {
  // utf8Size counts an escaped byte as U+FFFD: room enough.
  std::string out(v.size() <= shortText ? 3 * v.size() : utf8Size(v), '\0');
  auto* w = reinterpret_cast<uint8_t*>(out.data());
  out.resize(static_cast<size_t>(encodeUtf8Into<true>(v, w) - w));
  return out;
}

std::string strToFileName(const strBlock& s) { return strToFileName(strView(s)); }

DA strToUtf8(const strBlock& s) {
  std::u16string_view v = strView(s);
  if (v.empty()) return DA{};
  if (v.size() <= shortText) {  // one pass into a buffer, then the exact block
    uint8_t bytes[3 * shortText];
    return byteBlockOf(bytes, static_cast<uint64_t>(encodeUtf8Into(v, bytes) - bytes));
  }
  // A long text is counted first: a block made for three bytes a unit would
  // take fresh pages from the system for every text.
  const uint64_t n = utf8Size(v);
  DA d = byteBlockOf(nullptr, n);
  if (d.data) encodeUtf8Into(v, d.data);
  return d;
}

uint8_t* strToUtf8Bytes(const strBlock& s, uint8_t* buf, uint64_t* count, bool twoNul) {
  uint64_t want = count ? *count : 0;
  if (buf && want == 0) return buf;
  std::u16string_view v = strView(s);
  uint64_t size = utf8Size(v);
  if (!buf) {
    buf = static_cast<uint8_t*>(std::calloc(1, size + 4));
    if (!buf) {
      if (count) *count = 0;
      return nullptr;
    }
  }
  if (v.empty()) {
    if (count) *count = 0;
    return buf;
  }
  uint64_t limit = (want && want < size) ? want : size;
  uint64_t done = 0;
  textToUtf8(v, [&](uint8_t b) {
    if (done < limit) buf[done++] = b;
  });
  if (twoNul && !(want && want <= size + 2)) {
    buf[done] = 0;
    buf[done + 1] = 0;
  }
  if (count) *count = done;
  return buf;
}

uint32_t strChecksum(strBlock s, uint64_t* utf8Count, bool freeFlag) {
  uint32_t sum = 0;
  uint64_t i = 0;
  textToUtf8(strView(s), [&](uint8_t b) {
    ++i;
    sum += static_cast<uint32_t>(i) * b;
  });
  if (utf8Count) *utf8Count = i;
  strFreeIfTemp(&s, freeFlag);
  return sum;
}

// ---- the ANSI code page (Windows-1252) -------------------------------------------------------

namespace {

// 0x80..0x9F; the rest of the code page is Latin-1. The five bytes the code
// page leaves unassigned (81, 8D, 8F, 90, 9D) stand for the C1 controls of
// the same number, as the system conversion has it.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

}  // namespace

namespace {
inline char16_t ansiHigh(uint8_t b) { return b < 0xA0 ? k1252High[b - 0x80] : char16_t(b); }
}  // namespace

char16_t strAnsiToWideChar(uint8_t b) { return b >= 0x80 ? ansiHigh(b) : char16_t(b); }

void strWidenAnsi(const char* p, uint64_t n, char16_t* out) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  uint64_t i = 0;
#ifdef __SSE2__
  // Sixteen bytes at a time while they are ASCII.
  while (n - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    if (_mm_movemask_epi8(v)) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
    i += 16;
  }
  // Eight more, then the rest; only bytes from 0x80 look in the table.
  if (n - i >= 8) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i));
    if ((_mm_movemask_epi8(v) & 0xFF) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
      i += 8;
    }
  }
#endif
  for (; i < n; ++i) out[i] = b[i] < 0x80 ? char16_t(b[i]) : ansiHigh(b[i]);
}

uint8_t strWideCharToAnsi(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return uint8_t(c);
  for (int i = 0; i < 32; ++i)
    if (k1252High[i] == c) return uint8_t(0x80 + i);
  return '?';
}

namespace {

// Calls put(byte) for the ANSI form of the text, composed first.
template <class Put>
void textToAnsi(std::u16string_view v, Put put) {
  std::u16string composed;
  if (!pf::isNfc(v)) {
    composed = pf::composeNfc(v);
    v = composed;
  }
  walkUtf16(v, [&](char32_t cp) { put(strWideCharToAnsi(cp)); }, [&](char16_t) { put(uint8_t('?')); });
}

}  // namespace

strBlock strFromAnsi(const char* p, uint64_t maxBytes, bool temp) {
  if (!p || !*p) return strBlock{};
  uint64_t n = maxBytes ? strnlen(p, maxBytes) : std::strlen(p);
  strBlock s = makeWith(nullptr, n, 20);  // written at once
  if (!s.data) {
    logErr(22, LOGSRC, __LINE__, static_cast<int64_t>(n));
    return strBlock{};
  }
  strWidenAnsi(p, n, reinterpret_cast<char16_t*>(s.data));
  if (temp) strSetTempMark(&s);
  return s;
}

statusCode uLoadText(uint16_t id, char* buf, uint32_t size) {
  std::u16string_view t = resStringText(id);
  if (buf && size) {
    // One byte per unit in the code page: the cut is a plain one.
    const std::string ansi = strViewToAnsi(t);
    const size_t n = std::min<size_t>(ansi.size(), size - 1);
    std::memcpy(buf, ansi.data(), n);
    buf[n] = 0;
  }
  return t.empty() ? stFail : stOk;
}

DA strToAnsi(const strBlock& s) {
  std::u16string_view v = strView(s);
  if (v.empty()) return DA{};
  std::string bytes;
  bytes.reserve(v.size());
  textToAnsi(v, [&](uint8_t b) { bytes.push_back(static_cast<char>(b)); });
  return byteBlockOf(bytes.data(), bytes.size());
}

uint64_t strToAnsiBuffer(const strBlock& s, char* buf, uint64_t size) {
  if (!buf) return 0;
  uint64_t limit = size ? size - 1 : UINT64_MAX;
  uint64_t done = 0;
  if (limit) {
    textToAnsi(strView(s), [&](uint8_t b) {
      if (done < limit) buf[done++] = static_cast<char>(b);
    });
  }
  buf[done] = 0;
  return done;
}

uint64_t strToWideBuffer(const strBlock& s, char16_t* buf, uint64_t sizeChars) {
  if (!buf) return 0;
  std::u16string_view v = strView(s);
  uint64_t n = v.size();
  if (sizeChars && n > sizeChars - 1) n = sizeChars - 1;
  if (n) std::memcpy(buf, v.data(), n * 2);
  buf[n] = 0;
  return n * 2;
}

// ---- wide C-string helpers ---------------------------------------------------------------------

namespace {

#ifdef __SSE2__
// strWideLenN of a text at an even address, eight units at a time by loads
// of whole aligned sixteen-byte blocks: none reaches into a page the text
// does not touch, though the first and the last may hold bytes outside the
// text, which are not counted.
__attribute__((no_sanitize_address)) uint64_t wideLenByBlocks(const char16_t* s, uint64_t max) {
  const auto at = reinterpret_cast<uintptr_t>(s);
  const char16_t* block = reinterpret_cast<const char16_t*>(at & ~uintptr_t(15));
  const __m128i zero = _mm_setzero_si128();
  auto nuls = [&](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, zero))); };
  // The first block without the units before the text (two bits a unit).
  // The loads stay in this function's own body, where they are not checked.
  unsigned nul = nuls(_mm_load_si128(reinterpret_cast<const __m128i*>(block))) >> (at & 15);
  uint64_t n = 8 - (at & 15) / 2;  // units of the text looked at
  if (nul) return std::min<uint64_t>(static_cast<uint64_t>(__builtin_ctz(nul)) / 2, max);
  while (n < max) {
    block += 8;
    if ((nul = nuls(_mm_load_si128(reinterpret_cast<const __m128i*>(block)))))
      return std::min<uint64_t>(n + static_cast<uint64_t>(__builtin_ctz(nul)) / 2, max);
    n += 8;
  }
  return max;
}
#endif

}  // namespace

uint64_t strWideLenN(const char16_t* s, uint64_t max) {
  if (!s) return 0;
#ifdef __SSE2__
  if (reinterpret_cast<uintptr_t>(s) % 2 == 0) return wideLenByBlocks(s, max);
#endif
  uint64_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

int strWideCompare(const char16_t* a, const char16_t* b, uint8_t caseFlag) {
  int r = (a && b) ? pf::collateCompare(a, b, caseFlag != 1) : pf::collateFailed;
  if (r == pf::collateFailed) logErr(-2, LOGSRC, __LINE__);
  return r;
}

int64_t strWideFindNoCase(const char16_t* text, const char16_t* pattern) {
  if (!text || !pattern) return -1;
  std::u16string_view t(text), p(pattern);
  if (t == p) return 0;
  // Equal lengths count too: a text that differs from the pattern only in
  // case is found at 0.
  if (t.size() < p.size()) return -1;
  for (size_t i = 0; i + p.size() <= t.size(); ++i) {
    size_t k = 0;
    while (k < p.size() && pf::foldUnit(t[i + k]) == pf::foldUnit(p[k])) ++k;
    if (k == p.size()) return static_cast<int64_t>(i);
  }
  return -1;
}

bool strWideHasPrefix(const char16_t* text, const char16_t* prefix, int64_t textLen) {
  if (!text || !prefix || !*prefix) return false;
  uint64_t plen = std::char_traits<char16_t>::length(prefix);
  // Read no further into the text than the prefix reaches.
  uint64_t tlen = textLen < 0 ? strWideLenN(text, plen) : static_cast<uint64_t>(textLen);
  if (tlen == 0 || tlen < plen) return false;
  return std::char_traits<char16_t>::compare(text, prefix, plen) == 0;
}

bool strWideHasPrefixOf3(const char16_t* text, const char16_t* p1, const char16_t* p2, const char16_t* p3,
                         int64_t textLen, uint64_t* matched) {
  for (const char16_t* p : {p1, p2, p3}) {
    if (strWideHasPrefix(text, p, textLen)) {
      if (matched) *matched = std::char_traits<char16_t>::length(p);
      return true;
    }
  }
  if (matched) *matched = 0;
  return false;
}

std::string strViewToAnsi(std::u16string_view v) {
  std::string out;
  out.reserve(v.size());
  textToAnsi(v, [&](uint8_t b) { out.push_back(static_cast<char>(b)); });
  return out;
}

std::string strViewToUtf8(std::u16string_view v) {
  std::string out(v.size() <= shortText ? 3 * v.size() : utf8Size(v), '\0');
  out.resize(static_cast<size_t>(encodeUtf8Into(v, reinterpret_cast<uint8_t*>(out.data())) -
                                 reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

uint64_t strUtf8Size(std::u16string_view v) { return utf8Size(v); }

bool strSetUtf8Road(strUtf8RoadKind road) {
  if (road == strUtf8RoadKind::wide && !hasWideRoad()) return false;
  currentEncoders() = encodersOf(road);
  return true;
}

strUtf8RoadKind strUtf8Road() {
  return currentEncoders().text == encodersOf(strUtf8RoadKind::narrow).text ? strUtf8RoadKind::narrow
                                                                             : strUtf8RoadKind::wide;
}

// ---- formatting and the string table ------------------------------------------------------------

strBlock strFormatV(std::u16string_view format, const fmtArg* args, size_t n) {
  std::u16string_view out = fmtWideTemp(format, args, n);
  return makeWith(out.data(), out.size(), 20);
}

strBlock strFormatStrV(strBlock format, const fmtArg* args, size_t n) {
  strBlock s = strFormatV(strView(format), args, n);
  strFreeIfTemp(&format);
  return s;
}

strBlock strFromResourceFormatV(uint32_t id, const fmtArg* args, size_t n) {
  std::u16string_view t = resStringText(static_cast<uint16_t>(id));
  if (t.empty()) logErr(static_cast<uint16_t>(id), LOGSRC, __LINE__);
  return strFormatV(t, args, n);
}

strBlock strFromResource(uint32_t id, bool colon, bool temp) {
  uint16_t rid = static_cast<uint16_t>(id);
  std::u16string_view t = resStringText(rid);
  if (t.empty() && rid != strIdOptional1 && rid != strIdOptional2) logErr(rid, LOGSRC, __LINE__);
  std::u16string_view c = colon ? resStringText(strIdColon).substr(0, 4) : std::u16string_view();
  strBlock s{};
  if (strInit(&s, t.size() + c.size() + 20) != stOk) return strBlock{};
  for (char16_t u : t) putUnit(s, u);
  for (char16_t u : c) putUnit(s, u);
  memStatsCount(memStatsAdd, 0, 0, 0, s.count);
  if (temp) strSetTempMark(&s);
  return s;
}

strBlock strNewGuid() {
  uint8_t g[16];
  if (!pf::randomBytes(g, sizeof g)) return strBlock{};
  g[6] = static_cast<uint8_t>((g[6] & 0x0F) | 0x40);  // version 4: random
  g[8] = static_cast<uint8_t>((g[8] & 0x3F) | 0x80);  // the standard variant
  const auto& hex = hexDigitsUpper;
  char16_t t[38];
  int k = 0;
  t[k++] = u'{';
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) t[k++] = u'-';
    t[k++] = char16_t(hex[g[i] >> 4]);
    t[k++] = char16_t(hex[g[i] & 15]);
  }
  t[k++] = u'}';
  return makeWith(t, 38, 20);
}
