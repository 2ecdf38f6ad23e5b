// The quick road of the reduced JPEG decode.
//
// The arithmetic below is libjpeg's, step for step, so that the pixels are
// the same: the reduced IDCTs (1x1, 2x2, 4x4 outputs of a block) with their
// constants, rounding and range limit, the choice of each component's
// reduction (chroma reduced less in the DCT in place of upsampling it), the
// smooth horizontal doubling and the table-driven YCbCr conversion.
#include "platform/jpegFast.h"

// The road's code, where the build has it (its stand-ins elsewhere are in
// jpegFastSwitch.cpp).
#if ORV_JPEG_FAST

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include <emmintrin.h>

namespace pf {
namespace {

static_assert(std::endian::native == std::endian::little, "colour rows are 0xffRRGGBB words");
#if !defined(__SSE2__)
#error "the quick JPEG road is written for x86-64 (SSE2): build with -DORV_JPEG_FAST=OFF"
#endif

// The natural position of each coefficient in the order of the data; a
// run past the block's end lands on a spare place behind it (the block is
// then refused after its decode).
constexpr uint8_t kNatural[80] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
                                  40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
                                  29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
                                  47, 55, 62, 63, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64};

// ---------------------------------------------------------------- tables

// Codes up to this length (with their value bits, where they fit) are
// decoded in one look-up. Ten, not more: an AC table of 64-bit entries is
// then 8 KB, and the two a colour picture uses stay in the first-level
// cache beside the DC tables (11 bits measured ~3 % slower).
constexpr int kLookBits = 10;

// A look-up entry of a DC table, and one of an AC table that does not
// take the fast road below: bits 0-4 the bits it takes (0: a longer code),
// bit 7 set when the value is in bits 16-31, bits 8-15 the symbol.
constexpr uint32_t kHasValue = 0x80;

// An AC table's entry on the fast road (bit 63 set) gives what up to two
// symbols do to the block, as two stores of a value at places counted
// from the next place k: bits 0-5 the bits taken, bit 6 set when the
// block ends after them, bit 7 when a coefficient is among them, bits 8-11
// the first store's place past k, bits 16-31 its value, bits 48-52 the
// second store's place past k and bits 32-47 its value, bits 53-62 the
// stored values' magnitudes or'ed; k goes on behind the second store.
// One symbol: a coefficient, 16 zeros (a zero stored at k + 15) or the
// block's end (a zero stored at k); where no second follows, the second
// store is the first again. The second, where its code and value bits are
// among the same bits: a coefficient, or the block's end (the first store
// then stands twice, as with one symbol). Zeros stored on places not yet
// written leave the block as it was.
constexpr uint64_t kFast = uint64_t(1) << 63;
constexpr uint64_t kEnds = 0x40, kCoefficient = 0x80;
constexpr int kSecondAt = 48, kMagnitudeAt = 53;

// A DC table's entries are 32-bit, an AC table's 64-bit.
template <typename Entry>
struct huffTable {
  Entry look[1 << kLookBits];
  int32_t maxCode[18];  // the last code of each length, -1 for none
  int32_t firstCode[17];
  int32_t firstIndex[17];
  uint8_t symbols[256];
};

int32_t extend(uint32_t v, int s) { return v < (1u << (s - 1)) ? int32_t(v) - (1 << s) + 1 : int32_t(v); }

// False for a table libjpeg refuses: more than 256 codes, codes that
// overflow their length (the all-ones code included), DC sizes beyond 15.
using dcTable = huffTable<uint32_t>;
using acTable = huffTable<uint64_t>;

template <typename Entry>
bool buildTable(const jpegHuffman& spec, bool dc, huffTable<Entry>* t) {
  int total = 0;
  for (int l = 1; l <= 16; ++l) total += spec.counts[l];
  if (total > 256) return false;
  std::memcpy(t->symbols, spec.symbols, sizeof t->symbols);
  std::memset(t->look, 0, sizeof t->look);
  int32_t code = 0;
  int index = 0;
  for (int l = 1; l <= 16; ++l) {
    const int n = spec.counts[l];
    t->firstCode[l] = code;
    t->firstIndex[l] = index;
    t->maxCode[l] = n ? code + n - 1 : -1;
    for (int i = 0; i < n; ++i, ++code, ++index) {
      // A code past its length's last (the table overfull) is refused
      // before it is placed.
      if (code >= (int32_t(1) << l)) return false;
      const uint32_t symbol = spec.symbols[index];
      if (dc && symbol > 15) return false;
      if (l > kLookBits) continue;
      const int s = int(symbol & 15);
      const int spare = kLookBits - l;
      const uint32_t first = uint32_t(code) << spare;
      for (uint32_t j = 0; j < (1u << spare); ++j) {
        uint32_t e = (symbol << 8) | uint32_t(l);
        if (s && l + s <= kLookBits) {
          const uint32_t v = (j >> (spare - s)) & ((1u << s) - 1);
          e = (uint32_t(uint16_t(int16_t(extend(v, s)))) << 16) | (symbol << 8) | kHasValue | uint32_t(l + s);
        }
        t->look[first + j] = e;
      }
    }
    if (n && code >= (int32_t(1) << l)) return false;
    code <<= 1;
  }
  t->maxCode[17] = 0x7FFFFFFF;
  // The fast road's entries, from the single symbols' entries of the
  // first pass.
  if constexpr (sizeof(Entry) == 8) {
    static_assert(kLookBits <= 11, "a fast entry's values and magnitudes fit 10 bits");
    constexpr uint32_t mask = (1u << kLookBits) - 1;
    uint32_t single[1 << kLookBits];
    for (uint32_t i = 0; i <= mask; ++i) single[i] = uint32_t(t->look[i]);
    // A single symbol's part: its store's place, value and magnitude, or
    // false where it does not take the fast road.
    struct part {
      uint32_t bits, run;
      int32_t value;
      bool coefficient, ends;
    };
    auto partOf = [](uint32_t e, part* q) {
      const uint32_t bits = e & 31, run = e >> 12 & 15;
      if (e & kHasValue) *q = {bits, run, int32_t(e) >> 16, true, false};
      else if (bits && (e >> 8 & 15) == 0) *q = {bits, run == 15 ? 15u : 0u, 0, false, run != 15};
      else return false;
      return true;
    };
    for (uint32_t i = 0; i <= mask; ++i) {
      part a;
      if (!partOf(single[i], &a)) {
        t->look[i] = single[i];
        continue;
      }
      uint32_t bits = a.bits, at2 = a.run;
      int32_t v2 = a.value;
      bool coefficient = a.coefficient, ends = a.ends;
      uint32_t magnitude = uint32_t(a.value ^ (a.value >> 31));
      part b;
      if (!a.ends && partOf(single[(i << a.bits) & mask], &b) && a.bits + b.bits <= uint32_t(kLookBits) &&
          (b.coefficient || b.ends)) {
        bits += b.bits;
        if (b.coefficient) {
          at2 = a.run + 1 + b.run;
          v2 = b.value;
          coefficient = true;
          magnitude |= uint32_t(b.value ^ (b.value >> 31));
        } else {
          ends = true;
        }
      }
      t->look[i] = kFast | uint64_t(magnitude) << kMagnitudeAt | uint64_t(at2) << kSecondAt |
                   uint64_t(uint16_t(v2)) << 32 | uint64_t(uint16_t(a.value)) << 16 | uint64_t(a.run) << 8 |
                   (coefficient ? kCoefficient : 0) | (ends ? kEnds : 0) | bits;
    }
  }
  return true;
}

// ---------------------------------------------------------------- bits

// The entropy-coded bytes, stuffed zeros removed; at a marker or the end
// the bits go on as zeros, counted, so that reading into them is found.
// A small value kept in registers by the decode: what is not inlined takes
// and gives it by value.
struct bitReader {
  const uint8_t* p;
  const uint8_t* end;
  uint64_t bits = 0;  // the next bits, from the top
  int count = 0;      // how many of them are read
  int padding = 0;    // how many of those are zeros past the data
  bool stopped = false;
  uint32_t stuffed = 0;  // the stuffed zero bytes passed

  static bool hasFF(uint64_t x) {
    const uint64_t y = ~x;
    return ((y - 0x0101010101010101ull) & ~y & 0x8080808080808080ull) != 0;
  }

  // Byte by byte, through stuffed bytes, up to a marker or the end: the
  // state goes in and out by value, so that the decode keeps it in
  // registers.
  struct state {
    const uint8_t* p;
    uint64_t bits;
    int count, padding;
    bool stopped;
    uint32_t stuffed;
  };
  [[gnu::noinline]] static state filledSlowly(state s, const uint8_t* end) {
    while (s.count <= 56) {
      uint64_t b = 0;
      if (!s.stopped) {
        if (s.p < end && *s.p != 0xFF) b = *s.p++;
        else if (end - s.p >= 2 && s.p[1] == 0) b = 0xFF, s.p += 2, ++s.stuffed;
        else s.stopped = true;  // p stays on the marker
      }
      if (s.stopped) s.padding += 8;
      s.bits |= b << (56 - s.count);
      s.count += 8;
    }
    return s;
  }

  // At least 56 bits afterwards: eight bytes at once where none is 0xFF.
  [[gnu::always_inline]] void fill() {
    if (count > 56) return;
    if (end - p >= 8) {
      uint64_t x;
      std::memcpy(&x, p, 8);
      x = __builtin_bswap64(x);
      if (!hasFF(x) && !stopped) {
        bits |= x >> count;
        p += (63 - count) >> 3;
        count |= 56;
        return;
      }
    }
    const state s = filledSlowly({p, bits, count, padding, stopped, stuffed}, end);
    p = s.p, bits = s.bits, count = s.count, padding = s.padding, stopped = s.stopped, stuffed = s.stuffed;
  }
  [[gnu::always_inline]] uint32_t peek(int n) const { return uint32_t(bits >> (64 - n)); }
  [[gnu::always_inline]] void skip(int n) {
    bits <<= n;
    count -= n;
  }
  [[gnu::always_inline]] int32_t value(int s) {
    const uint32_t v = peek(s);
    skip(s);
    return extend(v, s);
  }
  // True when bits past the data were taken.
  bool overrun() const { return count < padding; }

  // The marker after the data (stuffed bytes and fill bytes skipped as
  // libjpeg skips them), or -1 at the end; the bits left are dropped.
  [[gnu::always_inline]] int nextMarker() {
    bits = 0, count = 0, padding = 0, stopped = false;
    while (p < end) {
      if (*p++ != 0xFF) continue;
      while (p < end && *p == 0xFF) ++p;
      if (p >= end) break;
      const uint8_t m = *p++;
      if (m != 0) return m;
      ++stuffed;
    }
    return -1;
  }

  // A symbol whose code is longer than the look-up's (or of any length,
  // from 1), -1 for none.
  template <typename Entry>
  [[gnu::always_inline]] int slowSymbol(const huffTable<Entry>& t, int from = kLookBits + 1) {
    const uint32_t word = peek(16);
    for (int l = from; l <= 16; ++l) {
      const int32_t code = int32_t(word >> (16 - l));
      if (code <= t.maxCode[l]) {
        skip(l);
        return t.symbols[(t.firstIndex[l] + code - t.firstCode[l]) & 0xFF];
      }
    }
    return -1;
  }
};

// One block's coefficients into block (zeroed, natural order, with a
// spare place behind), its DC predicted from pred: 0 for the DC alone, 1
// with AC coefficients, or -1 on a bad code or a coefficient past the
// block; magnitude gets a bound of the coefficients' magnitudes (their
// bits or'ed).
[[gnu::always_inline]] inline int decodeBlock(bitReader& r, const dcTable& dc, const acTable& ac, int32_t* pred,
                                              int16_t* block, uint32_t* magnitude) {
  r.fill();
  const uint32_t d = dc.look[r.peek(kLookBits)];
  int32_t diff;
  if (d & kHasValue) {
    r.skip(int(d & 31));
    diff = int32_t(d) >> 16;
  } else {
    int s;
    if (d & 31) {
      r.skip(int(d & 31));
      s = int(d >> 8) & 0xFF;
    } else if ((s = r.slowSymbol(dc)) < 0) {
      return -1;
    }
    diff = s ? r.value(s) : 0;
    r.fill();
  }
  // The predictor wraps as libjpeg's does; the coefficient is its low half.
  *pred = int32_t(uint32_t(*pred) + uint32_t(diff));
  const int16_t first = int16_t(*pred);
  block[0] = first;
  uint32_t mag = uint32_t(first ^ (first >> 15)) & 0xFFFF;
  // The fast entries' bits or'ed (the slow road's coefficients add the flag).
  uint64_t seen = 0;
  static_assert(kEnds == 64, "the block's end and place 64 are found by one test");
  static_assert(4 * kLookBits + kLookBits <= 56, "four fast look-ups after a fast DC between fills");
  uint32_t k = 1;
  // Filled at fixed steps, not on a test of the bits left (a branch the
  // processor foresees badly): after a fill (56 bits or more) and a fast
  // DC look-up, four fast look-ups find their bits, then a fill; a slow
  // symbol fills before its value and the next look-up after a fill.
  for (;;) {
#pragma GCC unroll 4
    for (int step = 0; step < 4; ++step) {
      const uint64_t e = ac.look[r.peek(kLookBits)];
      const uint32_t k1 = k + (uint32_t(e >> 8) & 15);
      // Where the first store reaches the block's last place, a second
      // symbol is the next block's: taken alone below.
      if ((e & kFast) && k1 < 63) [[likely]] {
        const uint32_t k2 = k + (uint32_t(e >> kSecondAt) & 31);
        block[kNatural[k1]] = int16_t(e >> 16);
        block[kNatural[k2]] = int16_t(e >> 32);
        seen |= e;
        r.skip(int(e & 63));
        k = k2 + 1;
        if ((k | (uint32_t(e) & uint32_t(kEnds))) >= 64) goto done;
        continue;
      }
      r.fill();
      int symbol;
      if (e & kFast) {
        symbol = r.slowSymbol(ac, 1);
      } else if (e & 31) {
        r.skip(int(e & 31));
        symbol = int(e >> 8) & 0xFF;
      } else {
        symbol = r.slowSymbol(ac);
      }
      if (symbol < 0) return -1;
      const uint32_t run = uint32_t(symbol) >> 4, s = uint32_t(symbol) & 15;
      if (s) {
        k += run;
        const int32_t v = r.value(int(s));
        block[kNatural[k]] = int16_t(v);
        mag |= uint32_t(v ^ (v >> 31));
        seen |= kCoefficient;
        ++k;
      } else if (run == 15) {
        k = std::min(k + 16, 64u);
      } else {
        goto done;
      }
      if (k >= 64) goto done;
      break;
    }
    r.fill();
  }
done:
  *magnitude = mag | (uint32_t(seen >> kMagnitudeAt) & 1023);
  // Past place 64 only where a coefficient was stored past the block.
  return k > 64 ? -1 : (seen & kCoefficient) ? 1 : 0;
}

// ---------------------------------------------------------------- IDCT
//
// The vector code below is SSE2's, which every x86-64 processor has (this
// file builds for no other processor).
//
// libjpeg does the 2x2 and 4x4 reductions with the processor's vector
// instructions where it has them, in 16-bit lanes; with its plain C code
// elsewhere. The two agree while the dequantized coefficients and the first
// pass's values stay well inside 16 bits and the outputs within the range
// limit's window (which only damaged data leaves): each block says whether
// it stayed there, and a picture with one that did not is left to libjpeg.

// libjpeg's range limit of the IDCT's output, indexed by (value & 1023):
// clamped to 0..255 around 128, wrapping beyond ±512.
struct rangeLimit {
  uint8_t v[1024];
  constexpr rangeLimit() : v() {
    for (int i = 0; i < 1024; ++i) v[i] = uint8_t(i < 128 ? i + 128 : i < 512 ? 255 : i < 896 ? 0 : i - 896);
  }
};
constexpr rangeLimit kRange;

constexpr int kConstBits = 13, kPass1Bits = 2;
inline uint8_t limit(int32_t x) { return kRange.v[x & 1023]; }
// True when x lies outside -bound … bound-1.
inline bool outside(int32_t x, int32_t bound) { return uint32_t(x + bound) >= uint32_t(2 * bound); }
// Within these bounds no sum below leaves 32 bits and libjpeg's two codes
// agree.
constexpr int32_t kSafe = 1 << 14, kWindow = 512;

// A component's quantization table as the IDCTs use it: the multipliers
// (16-bit, as libjpeg's) and the largest of them.
struct quantTable {
  alignas(16) int16_t q[64];
  int32_t largest;
};
constexpr int32_t c0720 = 5906, c0850 = 6967, c1272 = 10426, c3624 = 29692;
constexpr int32_t c0211 = 1730, c0509 = 4176, c0601 = 4926, c0765 = 6270, c0899 = 7373, c1061 = 8697,
                  c1451 = 11893, c1847 = 15137, c2172 = 17799, c2562 = 20995;

void makeQuant(const uint16_t* natural, quantTable* t) {
  t->largest = 1;
  for (int i = 0; i < 64; ++i) {
    t->q[i] = int16_t(natural[i]);
    t->largest = std::max<int32_t>(t->largest, t->q[i] < 0 ? -int32_t(t->q[i]) : t->q[i]);
  }
}

// True when every dequantized coefficient lies within the safe bound: at
// once from the magnitudes' bound, else one by one.
inline bool dequantSafe(const int16_t* in, uint32_t magnitude, const quantTable& t) {
  if (int64_t(magnitude + 1) * t.largest < kSafe) return true;
  bool off = false;
  for (int n = 0; n < 64; ++n) off |= outside(int32_t(in[n]) * t.q[n], kSafe);
  return !off;
}

// A block of the DC alone: every output sample the same.
inline bool dcOnly(const int16_t* in, const quantTable& t, uint8_t* out, size_t stride, uint32_t side) {
  const int32_t z = int32_t(in[0]) * t.q[0];
  const int32_t v = (z * (1 << kPass1Bits) + (1 << (kPass1Bits + 2))) >> (kPass1Bits + 3);
  if (outside(z, kSafe) || outside(v, kWindow)) return false;
  const uint8_t o = limit(v);
  for (uint32_t y = 0; y < side; ++y) std::memset(out + y * stride, o, side);
  return true;
}

// Only the C code does the 1x1 reduction: always its arithmetic.
[[gnu::always_inline]] inline bool idct1(const int16_t* in, int, uint32_t, const quantTable& t, uint8_t* out, size_t) {
  const int64_t z = int64_t(int32_t(in[0]) * int32_t(t.q[0]));
  out[0] = limit(int32_t((z + 4) >> 3));
  return true;
}

// The 2x2 reduction's first pass over the eight columns at once: the
// dequantized rows fit 16 bits (checked before), their products and sums 32.
// Gives the lanes' out-of-window mask, a bit per byte: row 0 and 1 of
// columns 0-3 in bits 0-15, of columns 4-7 in bits 16-31.
[[gnu::always_inline]] inline uint32_t idct2Columns(const int16_t* in, const quantTable& t, int32_t (&ws)[2][8]) {
  const __m128i* rows = reinterpret_cast<const __m128i*>(in);
  const __m128i* qs = reinterpret_cast<const __m128i*>(t.q);
  auto row = [&](int r) { return _mm_mullo_epi16(_mm_load_si128(rows + r), _mm_load_si128(qs + r)); };
  const __m128i r0 = row(0), r1 = row(1), r3 = row(3), r5 = row(5), r7 = row(7);
  auto pair = [](int32_t a, int32_t b) { return _mm_set1_epi32(int32_t(uint32_t(uint16_t(a)) | (uint32_t(uint16_t(b)) << 16))); };
  const __m128i k13 = pair(c3624, -c1272), k57 = pair(c0850, -c0720);
  const __m128i oddLo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(r1, r3), k13),
                                      _mm_madd_epi16(_mm_unpacklo_epi16(r5, r7), k57));
  const __m128i oddHi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(r1, r3), k13),
                                      _mm_madd_epi16(_mm_unpackhi_epi16(r5, r7), k57));
  const __m128i zero = _mm_setzero_si128();
  const __m128i evenLo = _mm_srai_epi32(_mm_unpacklo_epi16(zero, r0), 16 - (kConstBits + 2));
  const __m128i evenHi = _mm_srai_epi32(_mm_unpackhi_epi16(zero, r0), 16 - (kConstBits + 2));
  constexpr int n = kConstBits - kPass1Bits + 2;
  const __m128i round = _mm_set1_epi32(1 << (n - 1));
  const __m128i w0lo = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(evenLo, oddLo), round), n);
  const __m128i w0hi = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(evenHi, oddHi), round), n);
  const __m128i w1lo = _mm_srai_epi32(_mm_add_epi32(_mm_sub_epi32(evenLo, oddLo), round), n);
  const __m128i w1hi = _mm_srai_epi32(_mm_add_epi32(_mm_sub_epi32(evenHi, oddHi), round), n);
  const __m128i high = _mm_set1_epi32(kSafe - 1), low = _mm_set1_epi32(-kSafe);
  auto bad = [&](__m128i a, __m128i b) {
    return _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(a, high), _mm_cmpgt_epi32(low, a)),
                        _mm_or_si128(_mm_cmpgt_epi32(b, high), _mm_cmpgt_epi32(low, b)));
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(ws[0]), w0lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(ws[0] + 4), w0hi);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(ws[1]), w1lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(ws[1] + 4), w1hi);
  return uint32_t(_mm_movemask_epi8(bad(w0lo, w1lo))) | (uint32_t(_mm_movemask_epi8(bad(w0hi, w1hi))) << 16);
}

// The 4x4 reduction's first pass over the eight columns at once (column 4,
// which the reduction leaves out, is worked out and not used): the
// dequantized rows 0, 1, 2, 3, 5, 6, 7 fit 16 bits (checked before), their
// products and sums 32. ws[row][column]; true where a value of a column
// from `firstColumn` on (but 4) leaves the safe window.
[[gnu::always_inline]] inline bool idct4Columns(const int16_t* in, const quantTable& t, int firstColumn,
                                                int32_t (&ws)[4][8]) {
  const __m128i* rows = reinterpret_cast<const __m128i*>(in);
  const __m128i* qs = reinterpret_cast<const __m128i*>(t.q);
  auto row = [&](int r) { return _mm_mullo_epi16(_mm_load_si128(rows + r), _mm_load_si128(qs + r)); };
  const __m128i r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3), r5 = row(5), r6 = row(6), r7 = row(7);
  auto pair = [](int32_t a, int32_t b) { return _mm_set1_epi32(int32_t(uint32_t(uint16_t(a)) | (uint32_t(uint16_t(b)) << 16))); };
  const __m128i k26 = pair(c1847, -c0765);
  const __m128i k75a = pair(-c0211, c1451), k31a = pair(-c2172, c1061);
  const __m128i k75b = pair(-c0509, -c0601), k31b = pair(c0899, c2562);
  constexpr int n = kConstBits - kPass1Bits + 1;
  const __m128i round = _mm_set1_epi32(1 << (n - 1)), zero = _mm_setzero_si128();
  const __m128i high = _mm_set1_epi32(kSafe - 1), low = _mm_set1_epi32(-kSafe);
  // A bit per byte of each lane: column j's in bits 4j ... 4j+3.
  uint32_t bad = 0;
  for (int half = 0; half < 2; ++half) {
    auto mix = [&](__m128i a, __m128i b) { return half ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b); };
    const __m128i tmp0 = _mm_srai_epi32(mix(zero, r0), 16 - (kConstBits + 1));
    const __m128i tmp2 = _mm_madd_epi16(mix(r2, r6), k26);
    const __m128i tmp10 = _mm_add_epi32(_mm_add_epi32(tmp0, tmp2), round);
    const __m128i tmp12 = _mm_add_epi32(_mm_sub_epi32(tmp0, tmp2), round);
    const __m128i p75 = mix(r7, r5), p31 = mix(r3, r1);
    const __m128i odd0 = _mm_add_epi32(_mm_madd_epi16(p75, k75a), _mm_madd_epi16(p31, k31a));
    const __m128i odd2 = _mm_add_epi32(_mm_madd_epi16(p75, k75b), _mm_madd_epi16(p31, k31b));
    const __m128i w[4] = {_mm_srai_epi32(_mm_add_epi32(tmp10, odd2), n), _mm_srai_epi32(_mm_add_epi32(tmp12, odd0), n),
                          _mm_srai_epi32(_mm_sub_epi32(tmp12, odd0), n), _mm_srai_epi32(_mm_sub_epi32(tmp10, odd2), n)};
    __m128i out = zero;
    for (int i = 0; i < 4; ++i) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(ws[i] + 4 * half), w[i]);
      out = _mm_or_si128(out, _mm_or_si128(_mm_cmpgt_epi32(w[i], high), _mm_cmpgt_epi32(low, w[i])));
    }
    bad |= uint32_t(_mm_movemask_epi8(out)) << (16 * half);
  }
  return (bad & (~0u << (4 * firstColumn)) & ~0xF0000u) != 0;
}

// The 2x2 reduction's odd sums of output rows 0 and 1, in lanes (0, 1) and
// (2, 3), from the first pass's rows (columns 1, 3, 5, 7 checked within the
// safe window, so they fit 16 bits; column 0 is not used here).
[[gnu::always_inline]] inline __m128i idct2Odd(const int32_t (&ws)[2][8]) {
  auto packed = [&](int r) {
    return _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ws[r])),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(ws[r] + 4)));
  };
  const __m128i k = _mm_setr_epi16(0, int16_t(c3624), 0, int16_t(-c1272), 0, int16_t(c0850), 0, int16_t(-c0720));
  const __m128i m0 = _mm_madd_epi16(packed(0), k), m1 = _mm_madd_epi16(packed(1), k);
  const __m128i sums = _mm_add_epi32(_mm_unpacklo_epi64(m0, m1), _mm_unpackhi_epi64(m0, m1));
  return _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
}

// The four samples of a 2x2 block from their values before the range limit
// (row 0 in lanes 0 and 1, row 1 in lanes 2 and 3); false where one leaves
// the window.
[[gnu::always_inline]] inline bool idct2Store(__m128i v, uint8_t* out, size_t stride) {
  const __m128i off = _mm_or_si128(_mm_cmpgt_epi32(v, _mm_set1_epi32(kWindow - 1)),
                                   _mm_cmpgt_epi32(_mm_set1_epi32(-kWindow), v));
  // Within the window the range limit is a clamp of v + 128 to 0 ... 255.
  const __m128i words = _mm_packs_epi32(v, v);
  const uint32_t x = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_add_epi16(words, _mm_set1_epi16(128)), words)));
  const uint16_t row0 = uint16_t(x), row1 = uint16_t(x >> 16);
  std::memcpy(out, &row0, 2);
  std::memcpy(out + stride, &row1, 2);
  return _mm_movemask_epi8(off) == 0;
}

// The four samples of a 2x2 block from the first pass's column 0 (row 0 in
// lanes 0 and 1, row 1 in lanes 2 and 3, the DC in it) and the odd sums laid
// out alike; false where a sample leaves the window.
[[gnu::always_inline]] inline bool idct2Out(__m128i column0, __m128i odd, uint8_t* out, size_t stride) {
  const __m128i sign = _mm_setr_epi32(0, -1, 0, -1);
  constexpr int n = kConstBits + kPass1Bits + 3 + 2;
  const __m128i v = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(column0, kConstBits + 2),
                                                               _mm_sub_epi32(_mm_xor_si128(odd, sign), sign)),
                                                 _mm_set1_epi32(1 << (n - 1))),
                                   n);
  return idct2Store(v, out, stride);
}

[[gnu::always_inline]] inline bool idct2(const int16_t* in, int last, uint32_t magnitude, const quantTable& t, uint8_t* out, size_t stride) {
  if (last == 0) return dcOnly(in, t, out, stride, 2);
  if (!dequantSafe(in, magnitude, t)) return false;
  int32_t ws[2][8];
  if (idct2Columns(in, t, ws) != 0) return false;
  const __m128i column0 = _mm_unpacklo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ws[0])),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(ws[1])));
  return idct2Out(_mm_shuffle_epi32(column0, _MM_SHUFFLE(1, 1, 0, 0)), idct2Odd(ws), out, stride);
}

[[gnu::always_inline]] inline bool idct4(const int16_t* in, int last, uint32_t magnitude, const quantTable& t, uint8_t* out, size_t stride) {
  if (last == 0) return dcOnly(in, t, out, stride, 4);
  if (!dequantSafe(in, magnitude, t)) return false;
  int32_t ws[4][8];
  bool off = idct4Columns(in, t, 0, ws);
  if (off) return false;
  for (int row = 0; row < 4; ++row) {
    const int32_t* w = ws[row];
    int32_t tmp0 = w[0] * (1 << (kConstBits + 1));
    int32_t tmp2 = w[2] * c1847 + w[6] * -c0765;
    const int32_t tmp10 = tmp0 + tmp2, tmp12 = tmp0 - tmp2;
    const int32_t z1 = w[7], z2 = w[5], z3 = w[3], z4 = w[1];
    tmp0 = z1 * -c0211 + z2 * c1451 + z3 * -c2172 + z4 * c1061;
    tmp2 = z1 * -c0509 + z2 * -c0601 + z3 * c0899 + z4 * c2562;
    constexpr int n = kConstBits + kPass1Bits + 3 + 1;
    const int32_t v[4] = {(tmp10 + tmp2 + (1 << (n - 1))) >> n, (tmp12 + tmp0 + (1 << (n - 1))) >> n,
                          (tmp12 - tmp0 + (1 << (n - 1))) >> n, (tmp10 - tmp2 + (1 << (n - 1))) >> n};
    for (int i = 0; i < 4; ++i) {
      off |= outside(v[i], kWindow);
      out[row * stride + i] = limit(v[i]);
    }
  }
  return !off;
}

// ---------------------------------------------------------------- colour

struct yccTables {
  int32_t crR[256], cbB[256], crG[256], cbG[256];
  yccTables() {
    constexpr int bits = 16;
    constexpr int64_t half = int64_t(1) << (bits - 1);
    auto fix = [](double x) { return int64_t(x * (1 << bits) + 0.5); };
    for (int i = 0; i < 256; ++i) {
      const int64_t x = i - 128;
      crR[i] = int32_t((fix(1.40200) * x + half) >> bits);
      cbB[i] = int32_t((fix(1.77200) * x + half) >> bits);
      crG[i] = int32_t(-fix(0.71414) * x);
      cbG[i] = int32_t(-fix(0.34414) * x + half);
    }
  }
};

inline uint8_t clamp255(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

void yccRow(const yccTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, uint32_t width) {
  uint32_t x = 0;
  // Eight pixels at once with the tables' arithmetic, exact in 32-bit
  // lanes: 1.40200, 1.77200 and 0.71414 in 16.16 fixed point split into a
  // shift and a 16-bit factor (91881 = 65536 + 26345, 116130 = 131072 -
  // 14942, 46802 = 65536 - 18734).
  const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi16(128), ones = _mm_set1_epi8(-1);
  auto pair = [](int a, int b) { return _mm_set1_epi32(int32_t(uint32_t(uint16_t(a)) | (uint32_t(uint16_t(b)) << 16))); };
  const __m128i kR = pair(26345, 16384), kB = pair(-14942, 16384), kG = pair(-22554, 18734);
  const __m128i two = _mm_set1_epi16(2), half = _mm_set1_epi32(32768);
  for (; x + 8 <= width; x += 8) {
    auto load = [&](const uint8_t* p) {
      return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + x)), zero);
    };
    const __m128i l = load(y), b = _mm_sub_epi16(load(cb), centre), r = _mm_sub_epi16(load(cr), centre);
    // The four lanes of the low or the high half.
    auto unpack = [](bool high, __m128i a, __m128i c) {
      return high ? _mm_unpackhi_epi16(a, c) : _mm_unpacklo_epi16(a, c);
    };
    // Red: (91881 r + 32768) >> 16.
    auto red = [&](bool high) {
      const __m128i m = _mm_madd_epi16(unpack(high, r, two), kR);
      return _mm_srai_epi32(_mm_add_epi32(m, unpack(high, zero, r)), 16);
    };
    // Blue: (116130 b + 32768) >> 16.
    auto blue = [&](bool high) {
      const __m128i m = _mm_madd_epi16(unpack(high, b, two), kB);
      return _mm_srai_epi32(_mm_add_epi32(m, _mm_slli_epi32(unpack(high, zero, b), 1)), 16);
    };
    // Green: (-22554 b + 32768 - 46802 r) >> 16.
    auto green = [&](bool high) {
      const __m128i m = _mm_add_epi32(_mm_madd_epi16(unpack(high, b, r), kG), half);
      return _mm_srai_epi32(_mm_sub_epi32(m, unpack(high, zero, r)), 16);
    };
    const __m128i R = _mm_add_epi16(l, _mm_packs_epi32(red(false), red(true)));
    const __m128i B = _mm_add_epi16(l, _mm_packs_epi32(blue(false), blue(true)));
    const __m128i G = _mm_add_epi16(l, _mm_packs_epi32(green(false), green(true)));
    const __m128i b8 = _mm_packus_epi16(B, B), g8 = _mm_packus_epi16(G, G), r8 = _mm_packus_epi16(R, R);
    const __m128i bg = _mm_unpacklo_epi8(b8, g8), ra = _mm_unpacklo_epi8(r8, ones);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 16), _mm_unpackhi_epi16(bg, ra));
  }
  for (; x < width; ++x) {
    const int l = y[x], b = cb[x], r = cr[x];
    out[4 * x + 0] = clamp255(l + t.cbB[b]);
    out[4 * x + 1] = clamp255(l + ((t.cbG[b] + t.crG[r]) >> 16));
    out[4 * x + 2] = clamp255(l + t.crR[r]);
    out[4 * x + 3] = 0xFF;
  }
}

// The horizontal doubling of a chroma row of width samples: smooth (3/4 of
// the nearer sample, 1/4 of the farther) or, where libjpeg does not smooth,
// each sample twice.
void doubleRow(const uint8_t* in, uint8_t* out, uint32_t width, bool smooth) {
  if (!smooth) {
    for (uint32_t i = 0; i < width; ++i) out[2 * i] = out[2 * i + 1] = in[i];
    return;
  }
  out[0] = in[0];
  out[1] = uint8_t((in[0] * 3 + in[1] + 2) >> 2);
  for (uint32_t i = 1; i + 1 < width; ++i) {
    const int v = in[i] * 3;
    out[2 * i] = uint8_t((v + in[i - 1] + 1) >> 2);
    out[2 * i + 1] = uint8_t((v + in[i + 1] + 2) >> 2);
  }
  out[2 * width - 2] = uint8_t((in[width - 1] * 3 + in[width - 2] + 1) >> 2);
  out[2 * width - 1] = in[width - 1];
}

// Sixteen 8-byte stores: cheaper here than the library's memset.
[[gnu::always_inline]] inline void clearBlock(int16_t* block) {
  using word = uint64_t __attribute__((may_alias));
  word* b = reinterpret_cast<word*>(block);
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) b[i] = 0;
}

// ---------------------------------------------------------------- plan

struct plan {
  uint32_t least = 0;  // the luma's (least) reduction: samples per block side
  uint32_t maxH = 1, maxV = 1;
  uint32_t mcusX = 0, mcusY = 0, rowsPerMcu = 0, outWidth = 0, outHeight = 0;
  struct part {
    uint32_t scale;        // samples per block side
    uint32_t blocksH, blocksV;  // blocks per MCU
    uint32_t width;        // the component's samples across the picture
    bool doubled;          // doubled across to the output's width
  } part[3];
};

bool makePlan(const jpegFastFrame& f, uint32_t eighths, plan* p) {
  if (eighths != 1 && eighths != 2 && eighths != 4) return false;
  if (f.width == 0 || f.height == 0 || (f.components != 1 && f.components != 3)) return false;
  const bool grey = f.components == 1;
  p->least = eighths;
  p->maxH = p->maxV = 1;
  if (!grey)
    for (uint32_t c = 0; c < 3; ++c) {
      if (f.comp[c].h < 1 || f.comp[c].h > 4 || f.comp[c].v < 1 || f.comp[c].v > 4) return false;
      p->maxH = std::max<uint32_t>(p->maxH, f.comp[c].h);
      p->maxV = std::max<uint32_t>(p->maxV, f.comp[c].v);
    }
  uint32_t blocks = 0;
  for (uint32_t c = 0; c < f.components; ++c) {
    const jpegFastComponent& k = f.comp[c];
    if (!f.dc[k.dcTable & 3] || !f.ac[k.acTable & 3]) return false;
    const uint32_t h = grey ? 1 : k.h, v = grey ? 1 : k.v;
    // The chroma is reduced less in the DCT where that gives the luma's
    // sampling, as libjpeg does it.
    uint32_t s = eighths;
    while (s < 8 && (p->maxH * eighths) % (h * s * 2) == 0 && (p->maxV * eighths) % (v * s * 2) == 0) s *= 2;
    if (s > 4) return false;
    if (v * s != p->maxV * eighths) return false;  // vertical upsampling: libjpeg's road
    const bool doubled = h * s * 2 == p->maxH * eighths;
    if (!doubled && h * s != p->maxH * eighths) return false;
    p->part[c].scale = s;
    p->part[c].blocksH = h;
    p->part[c].blocksV = v;
    p->part[c].width = uint32_t((uint64_t(f.width) * h * s + p->maxH * 8 - 1) / (p->maxH * 8));
    p->part[c].doubled = doubled;
    blocks += h * v;
  }
  if (blocks > 10) return false;
  if (!grey) {
    bool seen[3] = {};
    for (uint32_t i = 0; i < 3; ++i) {
      if (f.scanOrder[i] > 2 || seen[f.scanOrder[i]]) return false;
      seen[f.scanOrder[i]] = true;
    }
  }
  const uint32_t mcuW = p->maxH * 8, mcuH = p->maxV * 8;
  p->mcusX = (f.width + mcuW - 1) / mcuW;
  p->mcusY = (f.height + mcuH - 1) / mcuH;
  p->rowsPerMcu = p->maxV * eighths;
  p->outWidth = uint32_t((uint64_t(f.width) * eighths + 7) / 8);
  p->outHeight = uint32_t((uint64_t(f.height) * eighths + 7) / 8);
  return true;
}

// The tables the components use, built once each.
struct decodeTables {
  dcTable dcs[4];
  acTable acs[4];
  const dcTable* dc[3] = {};
  const acTable* ac[3] = {};
  quantTable quant[3];
};

bool buildTables(const jpegFastFrame& f, decodeTables* t) {
  bool built[8] = {};
  for (uint32_t c = 0; c < f.components; ++c) {
    const uint32_t d = f.comp[c].dcTable & 3, a = f.comp[c].acTable & 3;
    if (!built[d] && !buildTable(*f.dc[d], true, &t->dcs[d])) return false;
    if (!built[4 + a] && !buildTable(*f.ac[a], false, &t->acs[a])) return false;
    built[d] = built[4 + a] = true;
    t->dc[c] = &t->dcs[d];
    t->ac[c] = &t->acs[a];
    makeQuant(f.comp[c].quant, &t->quant[c]);
  }
  return true;
}

// One MCU row of each component's samples (where the blocks' IDCTs write)
// and the doubled chroma rows.
struct mcuRow {
  size_t width[3] = {};
  uint8_t* plane[3] = {};
  uint8_t* doubled[3] = {};
  std::unique_ptr<uint8_t[]> bytes;

  bool make(const plan& p, uint32_t n) {
    size_t size[3] = {}, total = 0;
    for (uint32_t c = 0; c < n; ++c) {
      width[c] = size_t(p.mcusX) * p.part[c].blocksH * p.part[c].scale;
      size[c] = width[c] * p.part[c].blocksV * p.part[c].scale;
      total += size[c] + 2 * width[c];
    }
    bytes.reset(new (std::nothrow) uint8_t[total]);
    if (!bytes) return false;
    uint8_t* at = bytes.get();
    for (uint32_t c = 0; c < n; ++c) {
      plane[c] = at;
      doubled[c] = at + size[c];
      at += size[c] + 2 * width[c];
    }
    return true;
  }
};

const yccTables& colourTables() {
  static const yccTables t;
  return t;
}

// The picture's rows of MCU row my, from that row's samples.
void putRows(const plan& p, uint32_t n, const mcuRow& m, uint32_t my, uint8_t* rows, size_t stride) {
  const yccTables& ycc = colourTables();
  const uint32_t y0 = my * p.rowsPerMcu;
  const uint32_t rowsHere = std::min(p.rowsPerMcu, p.outHeight - y0);
  for (uint32_t y = 0; y < rowsHere; ++y) {
    uint8_t* out = rows + size_t(y0 + y) * stride;
    if (n == 1) {
      std::memcpy(out, m.plane[0] + size_t(y) * m.width[0], p.outWidth);
      continue;
    }
    const uint8_t* in[3];
    for (uint32_t c = 0; c < 3; ++c) {
      in[c] = m.plane[c] + size_t(y) * m.width[c];
      if (p.part[c].doubled) {
        const uint32_t width = p.part[c].width;
        doubleRow(in[c], m.doubled[c], width, p.least > 1 && width > 2);
        in[c] = m.doubled[c];
      }
    }
    yccRow(ycc, in[0], in[1], in[2], out, p.outWidth);
  }
}

// A block's samples at its reduction (inlined, so that the decode's state
// stays in registers).
[[gnu::always_inline]] inline bool idctAt(uint32_t s, const int16_t* block, int last, uint32_t magnitude,
                                          const quantTable& q, uint8_t* out, size_t stride) {
  switch (s) {
    case 1: return idct1(block, last, magnitude, q, out, stride);
    case 2: return idct2(block, last, magnitude, q, out, stride);
    default: return idct4(block, last, magnitude, q, out, stride);
  }
}

// The whole picture on the calling thread: each MCU row decoded, its IDCTs
// done and its rows made before the next.
bool decodeInOne(const jpegFastFrame& f, const plan& p, const decodeTables& t, const uint8_t* data, size_t length,
                 uint8_t* rows, size_t stride) {
  const uint32_t n = f.components;
  mcuRow row;
  if (!row.make(p, n)) return false;
  alignas(16) int16_t block[72];
  bitReader r{data, data + length};
  int32_t pred[3] = {};
  uint32_t toGo = f.restartInterval;
  int nextRestart = 0;
  clearBlock(block);
  bool inWindow = true;
  for (uint32_t my = 0; my < p.mcusY; ++my) {
    for (uint32_t mx = 0; mx < p.mcusX; ++mx) {
      if (f.restartInterval) {
        if (toGo == 0) {
          if (r.overrun() || r.nextMarker() != 0xD0 + nextRestart) return false;
          nextRestart = (nextRestart + 1) & 7;
          toGo = f.restartInterval;
          pred[0] = pred[1] = pred[2] = 0;
        }
        --toGo;
      }
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t c = n == 1 ? 0 : f.scanOrder[i];
        const auto& part = p.part[c];
        const uint32_t s = part.scale;
        for (uint32_t by = 0; by < part.blocksV; ++by)
          for (uint32_t bx = 0; bx < part.blocksH; ++bx) {
            uint32_t magnitude;
            const int last = decodeBlock(r, *t.dc[c], *t.ac[c], &pred[c], block, &magnitude);
            if (last < 0) return false;
            uint8_t* out = row.plane[c] + size_t(by) * s * row.width[c] + (size_t(mx) * part.blocksH + bx) * s;
            inWindow &= idctAt(s, block, last, magnitude, t.quant[c], out, row.width[c]);
            clearBlock(block);
          }
      }
    }
    // Data cut short reads as zeros from here on: found once a row.
    if (r.overrun() || !inWindow) return false;
    putRows(p, n, row, my, rows, stride);
  }
  // The scan ends with the picture's end (garbage before it skipped).
  return !r.overrun() && r.nextMarker() == 0xD9;
}

// ---------------------------------------------------------------- split
//
// A large picture is decoded on several processors. Its entropy-coded data
// is cut into pieces at byte boundaries (never inside a stuffed byte or a
// marker; where the picture has restart intervals, just after a restart
// marker). Each piece's decoder starts as if an MCU began there, keeping
// the coefficients of each MCU and a mark at each MCU's start: its bit
// position, the DC predictors, where its coefficients are. Past the end of
// its piece it goes on until one of its MCU starts is a mark of the next
// piece at the same bit position: from there the two decode the same
// codes, so the next piece's decode is the true one, its MCUs shifted by
// the count the first piece decoded and its DC coefficients by the
// predictors' difference at that point (the low 16 bits of the predictor,
// as the coefficient is stored). A piece whose decoder never meets the
// true one is decoded by the decoder before it, which then goes on to meet
// the piece after. Where the picture has restart intervals the two must
// also agree on the restart state and the predictors. The first decoder's
// road is the true one; the pieces it leads to are followed to the end.
// Then the IDCTs, the upsampling and the colour conversion run over rows of
// MCUs in parallel. Where any of it fails, the picture is decoded in one,
// whose answer is the decode's (a fault in the data fails there too).

// A piece's blocks, one record each, of a size set by the component's
// reduction. Their IDCTs are done while the piece is decoded, all but what
// depends on the DC coefficient (which a piece's own predictor gives wrong
// until the piece is known to lie on the true road): with the DC at zero,
// the first pass's column 0 differs from the true one by 4 x the
// dequantized DC exactly (the DC enters it shifted left by more than the
// pass shifts right), and it is that column's values that the second pass
// takes to every output, so the record keeps them (and the rest of each
// output row's sums) for the DC to be added later with libjpeg's rounding.
// The first word: the DC coefficient from the piece's predictor (bits
// 0-15), kDcOnly, kOutside (the block leaves the window whatever its DC).
constexpr uint32_t kDcOnly = 1u << 16, kOutside = 1u << 17;

constexpr uint32_t recordWords(uint32_t scale) { return scale == 1 ? 1 : scale == 2 ? 4 : 17; }

// The 2x2 reduction's part without the DC, in 16-bit lanes 2-7 of the
// record (lanes 0 and 1 are the first word): the first pass's column 0 of
// output rows 0 and 1, then each output's sum without the DC (row 0's two,
// row 1's two), its odd part shifted down by the 15 bits the DC's part
// (column 0 shifted up by 15) has below it: the sum of both shifted right by
// 20 with rounding is then the sum of column 0 and the shifted part, shifted
// right by 5 with rounding, exactly. False where the block leaves the safe
// window whatever its DC, or a value needs more than 16 bits (which no
// encoder of 8-bit samples gives: such data is left to libjpeg).
[[gnu::always_inline]] inline bool idct2Rest(const int16_t* in, uint32_t magnitude, const quantTable& t,
                                             uint32_t* rec) {
  if (!dequantSafe(in, magnitude, t)) return false;
  int32_t ws[2][8];
  // Column 0 is checked once the DC is in it.
  const bool off = (idct2Columns(in, t, ws) & ~0xFu) != 0;
  const __m128i column0 = _mm_setr_epi32(0, 0, ws[0][0], ws[1][0]);
  const __m128i sign = _mm_setr_epi32(0, -1, 0, -1);
  const __m128i odd = _mm_srai_epi32(_mm_sub_epi32(_mm_xor_si128(idct2Odd(ws), sign), sign), kConstBits + 2);
  const __m128i sums = _mm_add_epi32(_mm_shuffle_epi32(column0, _MM_SHUFFLE(3, 3, 2, 2)), odd);
  const __m128i lanes = _mm_packs_epi32(column0, sums);
  // Saturated lanes read back unequal.
  const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lanes, lanes), 16), column0),
                                     _mm_cmpeq_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(lanes, lanes), 16), sums));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rec), lanes);
  return !off && _mm_movemask_epi8(same) == 0xFFFF;
}

// The rest of the 2x2 reduction with the block's DC (dequantized: z, inside
// the safe window), from the whole record.
[[gnu::always_inline]] inline bool idct2Finish(int32_t z, const uint32_t* rec, uint8_t* out, size_t stride) {
  const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rec));
  const __m128i dc = _mm_set1_epi32(z * 4);
  // Lanes 2 and 3: column 0 of rows 0 and 1.
  const __m128i column0 = _mm_add_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(r, r), 16), dc);
  const __m128i off = _mm_or_si128(_mm_cmpgt_epi32(column0, _mm_set1_epi32(kSafe - 1)),
                                   _mm_cmpgt_epi32(_mm_set1_epi32(-kSafe), column0));
  const __m128i sums = _mm_add_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(r, r), 16), dc);
  const bool inside = idct2Store(_mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(16)), 5), out, stride);
  return inside && (_mm_movemask_epi8(off) & 0xFF00) == 0;
}

// Two 2x2 blocks side by side (a's samples left of b's), each finished as
// idct2Finish does (DCs za and zb, inside the safe window): one store a row.
[[gnu::always_inline]] inline bool idct2FinishPair(int32_t za, int32_t zb, const uint32_t* ra, const uint32_t* rb,
                                                   uint8_t* out, size_t stride) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ra));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rb));
  const __m128i dca = _mm_set1_epi32(za * 4), dcb = _mm_set1_epi32(zb * 4);
  // Column 0 of rows 0 and 1: a's in lanes 0 and 1, b's in lanes 2 and 3.
  const __m128i heads = _mm_unpacklo_epi32(a, b);
  const __m128i column0 = _mm_add_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(heads, heads), 16),
                                        _mm_unpacklo_epi64(dca, dcb));
  __m128i off = _mm_or_si128(_mm_cmpgt_epi32(column0, _mm_set1_epi32(kSafe - 1)),
                             _mm_cmpgt_epi32(_mm_set1_epi32(-kSafe), column0));
  const __m128i round = _mm_set1_epi32(16);
  const __m128i va = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(a, a), 16), dca), round), 5);
  const __m128i vb = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(b, b), 16), dcb), round), 5);
  const __m128i high = _mm_set1_epi32(kWindow - 1), low = _mm_set1_epi32(-kWindow);
  off = _mm_or_si128(off, _mm_or_si128(_mm_cmpgt_epi32(va, high), _mm_cmpgt_epi32(low, va)));
  off = _mm_or_si128(off, _mm_or_si128(_mm_cmpgt_epi32(vb, high), _mm_cmpgt_epi32(low, vb)));
  // Within the window the range limit is a clamp of v + 128 to 0 ... 255;
  // the bytes in pairs a row 0, a row 1, b row 0, b row 1, then rows 0 and 1.
  const __m128i words = _mm_packs_epi32(va, vb);
  const __m128i bytes = _mm_packus_epi16(_mm_add_epi16(words, _mm_set1_epi16(128)), words);
  const uint64_t x = uint64_t(_mm_cvtsi128_si64(_mm_shufflelo_epi16(bytes, _MM_SHUFFLE(3, 1, 2, 0))));
  const uint32_t row0 = uint32_t(x), row1 = uint32_t(x >> 32);
  std::memcpy(out, &row0, 4);
  std::memcpy(out + stride, &row1, 4);
  return _mm_movemask_epi8(off) == 0;
}

// The 4x4 reduction's part without the DC: per output row the first
// pass's column 0, the rest of the even sum and the two odd sums.
[[gnu::always_inline]] inline bool idct4Rest(const int16_t* in, uint32_t magnitude, const quantTable& t,
                                             uint32_t* rec) {
  if (!dequantSafe(in, magnitude, t)) return false;
  int32_t ws[4][8];
  // Column 0 is checked once the DC is in it; a block outside whatever
  // its DC keeps no record (its sums might not fit).
  if (idct4Columns(in, t, 1, ws)) return false;
  for (int r = 0; r < 4; ++r) {
    const int32_t* w = ws[r];
    const int32_t z1 = w[7], z2 = w[5], z3 = w[3], z4 = w[1];
    rec[4 * r] = uint32_t(w[0]);
    rec[4 * r + 1] = uint32_t(w[2] * c1847 + w[6] * -c0765);
    rec[4 * r + 2] = uint32_t(z1 * -c0211 + z2 * c1451 + z3 * -c2172 + z4 * c1061);
    rec[4 * r + 3] = uint32_t(z1 * -c0509 + z2 * -c0601 + z3 * c0899 + z4 * c2562);
  }
  return true;
}

[[gnu::always_inline]] inline bool idct4Finish(int32_t z, const uint32_t* rec, uint8_t* out, size_t stride) {
  bool off = false;
  for (int r = 0; r < 4; ++r) {
    const int32_t w0 = int32_t(rec[4 * r]) + z * 4;
    if (outside(w0, kSafe)) return false;
    // The sums in 64 bits: at the window's edge they may pass 32.
    const int64_t tmp0 = int64_t(w0) * (1 << (kConstBits + 1)), even = int32_t(rec[4 * r + 1]);
    const int64_t tmp10 = tmp0 + even, tmp12 = tmp0 - even;
    const int64_t odd0 = int32_t(rec[4 * r + 2]), odd2 = int32_t(rec[4 * r + 3]);
    constexpr int n = kConstBits + kPass1Bits + 3 + 1;
    constexpr int64_t half = int64_t(1) << (n - 1);
    const int64_t v64[4] = {(tmp10 + odd2 + half) >> n, (tmp12 + odd0 + half) >> n, (tmp12 - odd0 + half) >> n,
                            (tmp10 - odd2 + half) >> n};
    int32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = int32_t(std::clamp<int64_t>(v64[i], -kSafe, kSafe));
    for (int i = 0; i < 4; ++i) {
      off |= outside(v[i], kWindow);
      out[r * stride + i] = limit(v[i]);
    }
  }
  return !off;
}

// One block decoded into its record (block is cleared after).
[[gnu::always_inline]] inline bool blockRecord(bitReader& r, const dcTable& dc, const acTable& ac, int32_t* pred,
                                               int16_t* block, uint32_t scale, const quantTable& q, uint32_t* rec) {
  uint32_t magnitude;
  const int last = decodeBlock(r, dc, ac, pred, block, &magnitude);
  if (last < 0) return false;
  uint32_t head = uint16_t(block[0]);
  if (scale > 1) {
    if (last == 0) {
      head |= kDcOnly;
    } else {
      block[0] = 0;
      if (!(scale == 2 ? idct2Rest(block, magnitude, q, rec) : idct4Rest(block, magnitude, q, rec + 1)))
        head |= kOutside;
    }
  }
  rec[0] = head;
  clearBlock(block);
  return true;
}

// An MCU's start as a piece's decoder met it.
// (Where its blocks begin in the piece's words follows from its number and
// the piece's starts again before it: see wordsAt.)
struct mark {
  uint32_t bit;       // its first bit from the piece's start, stuffed bytes not counted
  uint32_t at;        // the byte the reader had reached (from the data's start)
  uint32_t phase;     // MCUs to the next restart marker, and that marker's number << 24
  uint16_t pred[3];   // the DC predictors' low halves (the coefficients' bits)
};

// Data this long or longer is decoded in one (its bits would not fit a mark).
constexpr size_t kMostSplitBytes = size_t(1) << 28;

// A piece's marks and coefficients, kept for the next picture.
struct pieceBuffers {
  std::unique_ptr<mark[]> marks;
  size_t markCap = 0;
  std::unique_ptr<uint32_t[]> words;
  size_t wordCap = 0;

  // Buffers past this size are given back after the picture, not kept.
  // (Only the pages a piece writes are ever touched, a small share of its
  // marks: kept buffers cost little memory and spare the next picture the
  // page faults, a fifth of a 12-megapixel picture's time.)
  static constexpr size_t kKept = size_t(64) << 20;
  void trim() {
    if (markCap * sizeof(mark) + wordCap * sizeof(uint32_t) <= kKept) return;
    marks.reset(), words.reset();
    markCap = wordCap = 0;
  }

  bool reserve(size_t markCount, size_t wordCount) {
    if (markCap < markCount) {
      marks.reset(new (std::nothrow) mark[markCount]);
      markCap = marks ? markCount : 0;
      if (!marks) return false;
    }
    if (wordCap < wordCount) {
      words.reset(new (std::nothrow) uint32_t[wordCount]);
      wordCap = words ? wordCount : 0;
      if (!words) return false;
    }
    return true;
  }
  // Room for need words, the used ones kept.
  bool grow(size_t used, size_t need) {
    if (need <= wordCap) return true;
    const size_t cap = std::max(need, wordCap * 2);
    std::unique_ptr<uint32_t[]> more(new (std::nothrow) uint32_t[cap]);
    if (!more) return false;
    std::memcpy(more.get(), words.get(), used * sizeof(uint32_t));
    words = std::move(more);
    wordCap = cap;
    return true;
  }
};

enum : int { kFree, kTaken, kTakenOver };

// A decode's threads at most; a picture is cut into twice as many pieces as
// it has threads, so that a thread that comes late or is held up on a busy
// machine leaves its later pieces to the others.
constexpr uint32_t kMostThreads = 4, kPiecesPerThread = 2, kMostPieces = kMostThreads * kPiecesPerThread;

// The thread a split decode's job runs on: the pool's workers 0, 1, ...,
// the decode's caller last. Each keeps buffers of its own for the pieces it
// decodes and finishes the rows of those pieces itself where it can: the
// records stay in its cache, and their lines are not taken from another
// processor's at every picture.
constexpr uint32_t kCallerThread = kMostThreads - 1;
thread_local uint32_t tThread = kCallerThread;

// The buffers of each thread's pieces, kept for the next pictures (a
// thread's n-th piece of a picture takes its n-th buffers).
using threadBuffers = pieceBuffers[kMostThreads][kMostPieces];

// A thread's own copy of the tables and what they were built from, kept for
// the next pictures (most pictures of a run share their tables). Each
// thread reads its own: tables another thread built are lines its decode's
// look-ups, each waiting for the last, would take from that thread's cache
// one at a time, which costs more than building them.
struct keptTables {
  std::unique_ptr<decodeTables> tables;
  std::vector<uint8_t> from;
};

// What a picture's tables are built from: each component's Huffman tables
// and quantization table.
void tableSource(const jpegFastFrame& f, std::vector<uint8_t>* bytes) {
  bytes->clear();
  auto add = [&](const void* v, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(v);
    bytes->insert(bytes->end(), b, b + n);
  };
  add(&f.components, sizeof f.components);
  for (uint32_t c = 0; c < f.components && c < 3; ++c) {
    const jpegFastComponent& k = f.comp[c];
    const jpegHuffman* tables[2] = {f.dc[k.dcTable & 3], f.ac[k.acTable & 3]};
    for (const jpegHuffman* h : tables) {
      const uint8_t present = h != nullptr;
      add(&present, 1);
      if (h) add(h->counts, sizeof h->counts), add(h->symbols, sizeof h->symbols);
    }
    add(k.quant, sizeof k.quant);
  }
}

// The kept tables where they were built from the same, else built again
// there; null where they cannot be built.
const decodeTables* keptFor(keptTables& k, const jpegFastFrame& f, const std::vector<uint8_t>& from) {
  if (k.tables && from == k.from) return k.tables.get();
  k.from.clear();
  if (!k.tables) k.tables.reset(new (std::nothrow) decodeTables);
  if (!k.tables || !buildTables(f, k.tables.get())) return nullptr;
  k.from = from;
  return k.tables.get();
}

// Each on cache lines of its own: its decoder writes its count of marks at
// every MCU.
struct alignas(64) piece {
  size_t begin = 0, end = 0;  // its own bytes
  uint32_t phase = 0;         // the restart state at its start
  // Its marks and records: given before the split where it has buffers of
  // its own, else taken by its decoder from its thread's before its first
  // mark is published.
  pieceBuffers* buf = nullptr;
  uint32_t thread = 0;        // the thread that decoded it
  // Free, taken by its own job, or taken over by an earlier piece's decoder
  // that came to it before a thread did (it is then not decoded).
  std::atomic<int> state{kFree};
  std::atomic<int64_t> stuffed{-1};  // stuffed bytes in its own bytes, once counted
  std::atomic<uint32_t> marks{0};    // marks published
  std::atomic<bool> done{false};
  // Set before done.
  bool met = false;  // its last mark is mark metMark of piece metPiece
  uint32_t metPiece = 0, metMark = 0;
  uint32_t decoded = 0;  // MCUs decoded (those of marks 0 … decoded-1)
  // The marks where the decoder started again after a bad code (the MCU
  // before each one was not decoded).
  std::vector<uint32_t> fresh;
};

struct segment {
  uint32_t piece, mark;  // the piece's mark of its first MCU
  uint32_t first, mcus;  // the picture's MCUs it gives
  uint16_t delta[3];     // added to its DC coefficients
};

struct split {
  const jpegFastFrame* f;
  const plan* p;
  const decodeTables* t;
  const uint8_t* data;
  size_t length;
  uint32_t total;  // MCUs in the picture
  // The marks a piece's decoder takes at most: the picture's MCUs and some
  // more for those it decodes before it meets the true road (from bits
  // that are not an MCU's start, MCUs may be shorter than the picture's).
  uint32_t markLimit;
  uint32_t count;  // pieces
  uint32_t mcuWords;  // the records of an MCU
  piece* pieces;
  threadBuffers* buffers = nullptr;  // where the pieces have none of their own
  keptTables* kept = nullptr;        // each thread's tables, with the pool
  const std::vector<uint8_t>* from = nullptr;  // what the tables are built from
  uint32_t taken[kMostThreads] = {};  // the pieces each thread has begun
  std::vector<segment> segments;
  std::unique_ptr<std::atomic<bool>[]> finished;  // each segment's rows begun
  uint8_t* rows = nullptr;
  size_t stride = 0;
  std::atomic<bool> failed{false};
};

// The stuffed bytes (0xFF 0x00) in the data's bytes [from, to).
int64_t stuffedIn(const uint8_t* data, size_t length, size_t from, size_t to) {
  int64_t n = 0;
  const uint8_t* q = data + from;
  const uint8_t* const end = data + to;
  while (q < end && (q = static_cast<const uint8_t*>(std::memchr(q, 0xFF, size_t(end - q))))) {
    if (size_t(q - data) + 1 < length && q[1] == 0) ++n;
    ++q;
  }
  return n;
}

void waitABit(uint32_t* spins) {
  if (++*spins < 256) _mm_pause();
  else std::this_thread::yield();
}

// The bit position of piece from's data at that of piece to's (to > from).
int64_t offsetBetween(const split& s, uint32_t from, uint32_t to) {
  int64_t stuffed = 0;
  for (uint32_t j = from; j < to; ++j) {
    int64_t k;
    uint32_t spins = 0;
    while ((k = s.pieces[j].stuffed.load(std::memory_order_acquire)) < 0) waitABit(&spins);
    stuffed += k;
  }
  return (int64_t(s.pieces[to].begin - s.pieces[from].begin) - stuffed) * 8;
}

// Whether the decoder of piece d, at its mark m, meets a later piece's
// decoder: target and cursor say which piece and mark it looks at; on
// true they name the mark met.
bool meets(const split& s, uint32_t d, const mark& m, uint32_t* target, uint32_t* cursor, int64_t* offset) {
  for (;;) {
    const piece& t = s.pieces[*target];
    if (*offset < 0) *offset = offsetBetween(s, d, *target);
    const int64_t q = int64_t(m.bit) - *offset;
    if (q < 0) return false;
    // A piece no thread has begun is not waited for: this decoder goes on
    // through it.
    int free = kFree;
    if (t.state.load(std::memory_order_acquire) == kFree &&
        s.pieces[*target].state.compare_exchange_strong(free, kTakenOver, std::memory_order_acq_rel)) {
      s.pieces[*target].stuffed.store(stuffedIn(s.data, s.length, t.begin, t.end), std::memory_order_release);
      s.pieces[*target].done.store(true, std::memory_order_release);
    }
    // The piece's buffers are known once it has published a mark.
    uint32_t have = t.marks.load(std::memory_order_acquire);
    const mark* marks = have ? t.buf->marks.get() : nullptr;
    while (*cursor < have && int64_t(marks[*cursor].bit) < q) ++*cursor;
    if (*cursor < have) {
      const mark& o = marks[*cursor];
      if (int64_t(o.bit) != q) return false;
      return !s.f->restartInterval ||
             (o.phase == m.phase && o.pred[0] == m.pred[0] && o.pred[1] == m.pred[1] && o.pred[2] == m.pred[2]);
    }
    if (!t.done.load(std::memory_order_acquire)) {
      uint32_t spins = 0;
      while (!t.done.load(std::memory_order_acquire) && t.marks.load(std::memory_order_acquire) == have)
        waitABit(&spins);
      continue;
    }
    if (*cursor < t.marks.load(std::memory_order_acquire)) continue;
    // That decoder's road ended before this point: on with the piece it
    // met, or with the next one.
    if (t.met) {
      *target = t.metPiece;
      *cursor = t.metMark;
    } else {
      if (++*target >= s.count) return false;
      *cursor = 0;
    }
    *offset = -1;
  }
}

// The tables a job reads: the running thread's own copy where the pool
// keeps them (built in its first job of the picture, while the others build
// theirs), else those given; null where they cannot be built.
const decodeTables* tablesHere(const split& s) {
  return s.kept ? keptFor(s.kept[tThread], *s.f, *s.from) : s.t;
}

void decodePiece(split& s, uint32_t d) {
  piece& me = s.pieces[d];
  int free = kFree;
  if (!me.state.compare_exchange_strong(free, kTaken, std::memory_order_acq_rel)) return;
  me.stuffed.store(stuffedIn(s.data, s.length, me.begin, me.end), std::memory_order_release);
  const jpegFastFrame& f = *s.f;
  const plan& p = *s.p;
  const decodeTables* tables = tablesHere(s);
  if (!tables) {
    s.failed.store(true);
    me.done.store(true, std::memory_order_release);
    return;
  }
  const decodeTables& t = *tables;
  me.thread = tThread;
  if (!me.buf) me.buf = &(*s.buffers)[tThread][s.taken[tThread]++];
  pieceBuffers& b = *me.buf;
  // The piece's share of the MCUs and a quarter more, grown where that is short.
  const size_t words = (size_t(uint64_t(s.total) * (me.end - me.begin) / s.length) * 5 / 4 + 64) * s.mcuWords;
  if (!b.reserve(size_t(s.markLimit) + 1, words)) {
    s.failed.store(true);
    me.done.store(true, std::memory_order_release);
    return;
  }
  const uint32_t n = f.components;
  bitReader r{s.data + me.begin, s.data + s.length};
  int32_t pred[3] = {};
  alignas(16) int16_t block[72];
  clearBlock(block);
  uint32_t toGo = me.phase & 0xFFFFFF, next = me.phase >> 24;
  uint32_t target = d + 1, cursor = 0, marks = 0, decoded = 0;
  int64_t offset = -1;
  size_t used = 0;
  for (;;) {
    if (r.overrun()) break;
    mark& m = b.marks[marks];
    m.bit = uint32_t((int64_t(r.p - (s.data + me.begin)) - int64_t(r.stuffed)) * 8 + r.padding - r.count);
    m.at = uint32_t(r.p - s.data);
    m.pred[0] = uint16_t(pred[0]), m.pred[1] = uint16_t(pred[1]), m.pred[2] = uint16_t(pred[2]);
    m.phase = toGo | next << 24;
    me.marks.store(++marks, std::memory_order_release);
    if (target < s.count && meets(s, d, m, &target, &cursor, &offset)) {
      me.met = true;
      me.metPiece = target;
      me.metMark = cursor;
      break;
    }
    if (marks > s.markLimit) break;  // no later MCU is the picture's
    if (f.restartInterval) {
      if (toGo == 0) {
        if (r.nextMarker() != int(0xD0 + next)) break;
        next = (next + 1) & 7;
        toGo = f.restartInterval;
        pred[0] = pred[1] = pred[2] = 0;
      }
      --toGo;
    }
    if (b.wordCap - used < s.mcuWords && !b.grow(used, used + s.mcuWords)) break;
    uint32_t* out = b.words.get() + used;
    bool good = true;
    for (uint32_t i = 0; i < n && good; ++i) {
      const uint32_t c = n == 1 ? 0 : f.scanOrder[i];
      const uint32_t blocks = p.part[c].blocksH * p.part[c].blocksV, scale = p.part[c].scale;
      const uint32_t size = recordWords(scale);
      for (uint32_t k = 0; k < blocks && good; ++k, out += size)
        good = blockRecord(r, *t.dc[c], *t.ac[c], &pred[c], block, scale, t.quant[c], out);
    }
    if (!good) {
      // A piece's decoder that has not met the true one reads any bits as
      // codes and may find a bad one: it starts again at the next byte, as
      // if an MCU began there. Where it had met, the fault is the decode's
      // own, and the road through the pieces fails there.
      if (f.restartInterval || r.stopped) break;
      r.bits = 0, r.count = 0;
      clearBlock(block);
      me.fresh.push_back(marks);
      continue;
    }
    used = size_t(out - b.words.get());
    decoded = marks;
  }
  me.decoded = decoded;
  me.done.store(true, std::memory_order_release);
}

// The true road through the pieces' decodes, as segments of MCUs; false
// where it fails (as the decode in one fails there).
bool followRoad(split& s) {
  uint32_t d = 0, c = 0, first = 0;
  uint32_t delta[3] = {};
  for (;;) {
    const piece& pc = s.pieces[d];
    const mark* marks = pc.buf->marks.get();
    const uint32_t need = s.total - first;
    auto add = [&](uint32_t mcus) {
      s.segments.push_back({d, c, first, mcus, {uint16_t(delta[0]), uint16_t(delta[1]), uint16_t(delta[2])}});
    };
    // No start again between the first MCU taken and the last.
    auto unbroken = [&](uint32_t last) {
      return std::none_of(pc.fresh.begin(), pc.fresh.end(), [&](uint32_t x) { return x > c && x <= last; });
    };
    if (pc.decoded >= c && pc.decoded - c >= need) {
      if (!unbroken(c + need)) return false;
      add(need);
      // The scan ends with the picture's end, where the mark after the
      // last MCU is (none when the bits ran out there).
      const uint32_t end = c + need;
      if (end >= pc.marks.load(std::memory_order_acquire)) return false;
      bitReader r{s.data + marks[end].at, s.data + s.length};
      return r.nextMarker() == 0xD9;
    }
    if (!pc.met) return false;
    const uint32_t e = pc.marks.load(std::memory_order_acquire) - 1;
    if (e < c || !unbroken(e)) return false;
    add(e - c);
    first += e - c;
    const mark& here = marks[e];
    const mark& there = s.pieces[pc.metPiece].buf->marks[pc.metMark];
    for (int k = 0; k < 3; ++k) delta[k] = uint32_t(here.pred[k]) + delta[k] - uint32_t(there.pred[k]);
    d = pc.metPiece;
    c = pc.metMark;
  }
}

// The IDCTs and rows of the picture's MCU rows y0 ... y1-1.
void emitPart(split& s, uint32_t y0, uint32_t y1, const mcuRow& row) {
  const plan& p = *s.p;
  const uint32_t n = s.f->components;
  uint32_t mcu = y0 * p.mcusX;
  size_t g = 0;
  while (mcu >= s.segments[g].first + s.segments[g].mcus) ++g;
  // A mark's blocks: each MCU decoded before it has its records, but for
  // those the decoder dropped where it started again.
  auto wordsAt = [&](const segment& sg, uint32_t at) {
    const piece& pc = s.pieces[sg.piece];
    const uint32_t m = sg.mark + (at - sg.first);
    const size_t dropped = size_t(std::count_if(pc.fresh.begin(), pc.fresh.end(), [&](uint32_t x) { return x <= m; }));
    return pc.buf->words.get() + (m - dropped) * s.mcuWords;
  };
  // What each block needs, in the scan's order, kept here: the samples'
  // stores may alias any of the structures they come from, which would
  // then be read again at every block.
  struct component {
    uint32_t c, scale, blocksH, blocksV, words;
    size_t width;
    uint8_t* plane;
    int32_t dcQuant;
  } parts[3];
  quantTable quant[3];
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t c = n == 1 ? 0 : s.f->scanOrder[i];
    const auto& part = p.part[c];
    makeQuant(s.f->comp[c].quant, &quant[c]);
    parts[i] = {c,         part.scale,   part.blocksH, part.blocksV, recordWords(part.scale),
                row.width[c], row.plane[c], quant[c].q[0]};
  }
  // Where each component has one block an MCU at the 2x2 reduction (4:4:4
  // or gray at a quarter), two MCUs side by side in one segment are finished
  // together.
  bool pairs = true;
  for (uint32_t i = 0; i < n; ++i) pairs &= parts[i].scale == 2 && parts[i].blocksH == 1 && parts[i].blocksV == 1;
  const uint32_t mcusX = p.mcusX;
  const uint32_t* w = wordsAt(s.segments[g], mcu);
  uint16_t delta[3];
  std::memcpy(delta, s.segments[g].delta, sizeof delta);
  bool inWindow = true;
  // One block from its record (first: its DC coefficient, z dequantized).
  auto finish = [&](const component& k, uint32_t head, int16_t first, int32_t z, const uint32_t* rec, uint8_t* out) {
    const uint32_t sc = k.scale;
    if (sc == 1) {
      out[0] = limit(int32_t((int64_t(z) + 4) >> 3));
    } else if (head & kDcOnly) {
      inWindow &= dcOnly(&first, quant[k.c], out, k.width, sc);
    } else if ((head & kOutside) || outside(z, kSafe)) {
      inWindow = false;
    } else {
      inWindow &= sc == 2 ? idct2Finish(z, rec, out, k.width) : idct4Finish(z, rec + 1, out, k.width);
    }
  };
  // Two 2x2 blocks side by side (a's samples left of b's) from their
  // records: together where both have a record inside, else one by one.
  auto finishTwo = [&](const component& k, const uint32_t* a, const uint32_t* b, uint8_t* out) {
    const uint32_t ha = a[0], hb = b[0];
    const int16_t fa = int16_t(uint16_t(ha + delta[k.c])), fb = int16_t(uint16_t(hb + delta[k.c]));
    const int32_t za = int32_t(fa) * k.dcQuant, zb = int32_t(fb) * k.dcQuant;
    if (((ha | hb) & (kDcOnly | kOutside)) == 0 && !outside(za, kSafe) && !outside(zb, kSafe)) {
      inWindow &= idct2FinishPair(za, zb, a, b, out, k.width);
    } else {
      finish(k, ha, fa, za, a, out);
      finish(k, hb, fb, zb, b, out + 2);
    }
  };
  for (uint32_t my = y0; my < y1; ++my) {
    for (uint32_t mx = 0; mx < mcusX; ++mx, ++mcu) {
      if (mcu >= s.segments[g].first + s.segments[g].mcus) {
        while (mcu >= s.segments[g].first + s.segments[g].mcus) ++g;
        w = wordsAt(s.segments[g], mcu);
        std::memcpy(delta, s.segments[g].delta, sizeof delta);
      }
      if (pairs && mx + 1 < mcusX && mcu + 1 < s.segments[g].first + s.segments[g].mcus) {
        const uint32_t* v = w + s.mcuWords;
        for (uint32_t i = 0; i < n; ++i, w += 4, v += 4) finishTwo(parts[i], w, v, parts[i].plane + size_t(mx) * 2);
        w = v;
        ++mx, ++mcu;
        continue;
      }
      for (uint32_t i = 0; i < n; ++i) {
        const component& k = parts[i];
        const uint32_t sc = k.scale;
        for (uint32_t by = 0; by < k.blocksV; ++by)
          for (uint32_t bx = 0; bx < k.blocksH; ++bx) {
            uint8_t* out = k.plane + size_t(by) * sc * k.width + (size_t(mx) * k.blocksH + bx) * sc;
            // Two blocks of the MCU side by side (4:2:0 or 4:2:2 at a
            // quarter) are finished together too.
            if (sc == 2 && bx + 1 < k.blocksH) {
              finishTwo(k, w, w + 4, out);
              w += 8;
              ++bx;
              continue;
            }
            const uint32_t head = w[0];
            const int16_t first = int16_t(uint16_t(head + delta[k.c]));
            finish(k, head, first, int32_t(first) * k.dcQuant, w, out);
            w += k.words;
          }
      }
    }
    putRows(p, n, row, my, s.rows, s.stride);
  }
  if (!inWindow) s.failed.store(true);
}

// The second step on one thread: the MCU rows that begin in each segment,
// first those of the pieces this thread decoded, then any that no thread
// has begun.
void emitRows(split& s) {
  const plan& p = *s.p;
  mcuRow row;
  bool made = false;
  for (int own = 1; own >= 0; --own)
    for (size_t g = 0; g < s.segments.size(); ++g) {
      const segment& sg = s.segments[g];
      if (own && s.pieces[sg.piece].thread != tThread) continue;
      if (s.finished[g].load(std::memory_order_relaxed) || s.finished[g].exchange(true)) continue;
      const uint32_t y0 = (sg.first + p.mcusX - 1) / p.mcusX;
      const uint32_t y1 = std::min(p.mcusY, (sg.first + sg.mcus + p.mcusX - 1) / p.mcusX);
      if (y0 >= y1) continue;
      if (!made && !(made = row.make(p, s.f->components))) {
        s.failed.store(true);
        return;
      }
      emitPart(s, y0, y1, row);
    }
}

// ---------------------------------------------------------------- threads

// Pictures decoded at once by the program's generator instances where the
// host does not say: as many as a scan runs on a machine of four
// processors or more.
constexpr uint32_t kPicturesAtOnce = 4, kMostAtOnce = 64;

// Each decode takes its whole share of the processors, never more: the
// decodes of all the instances together take no more threads than there
// are processors.
uint32_t threadsPerDecode() {
  static const uint32_t n = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    const uint32_t cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? uint32_t(CPU_COUNT(&set)) : 1;
    uint32_t atOnce = kPicturesAtOnce;
    if (const char* e = std::getenv("ORV_JPEG_DECODES_AT_ONCE"); e && *e) {
      char* end = nullptr;
      const unsigned long v = std::strtoul(e, &end, 10);
      if (*end == 0 && v >= 1 && v <= kMostAtOnce) atOnce = uint32_t(v);
    }
    return std::clamp(cpus / atOnce, 1u, kMostThreads);
  }();
  return n;
}

// Worker threads made once and kept: a run hands out its jobs in order to
// them and to the calling thread. (A piece's decoder waits only for later
// pieces that a thread has begun; one that none has begun it decodes
// itself, so no job waits for one that is not running.)
// A thread's wait awake: while more() holds, at most about the given time
// (bounded, so that on a busy machine a wait that is long ends asleep).
template <class F>
void spinWhile(std::chrono::nanoseconds most, F more) {
  const auto until = std::chrono::steady_clock::now() + most;
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      if (!more()) return;
      _mm_pause();
    }
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

// The workers' wait awake for a decode's first jobs once it has begun (its
// tables are being built), for its next step, and the caller's for its last
// piece: no more than a few pauses, then asleep. Waits awake of 200 and
// 20 us cost a split picture some 6-9 % more processor time (the workers'
// loop was 7.7 % of a generator's time in a scan of 2,000 JPEGs with four
// instances) and saved no wall time measurably: on a machine whose
// processors are all taken they burn what the other decodes need.
constexpr std::chrono::microseconds kFirstJobsSpin{0}, kWorkerSpin{0}, kCallerSpin{0};

// The name of the pool's threads (the caller's is its own).
constexpr const char* kPoolThreadName = "jpegDecode";

class workerPool {
 public:
  explicit workerPool(uint32_t workers) {
    for (uint32_t i = 0; i < workers; ++i)
      std::thread([this, i] {
        tThread = i;
        pthread_setname_np(pthread_self(), kPoolThreadName);
        serve();
      }).detach();
  }
  // Taken by one decode at a time, which says while it runs.
  std::mutex use;
  std::atomic<bool> decoding{false};

  // Said by the decode that holds `use` as soon as it knows it splits, before
  // its tables are built: the workers wake now, so that their wake-up is
  // over by the time the first jobs are handed out.
  void begin() {
    decoding.store(true, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> l(lock_);
      calls_.fetch_add(1, std::memory_order_relaxed);
    }
    wake_.notify_all();
  }
  void end() { decoding.store(false, std::memory_order_relaxed); }
  // The split decode's buffers of each thread's pieces, kept between pictures.
  threadBuffers buffers;
  // Each thread's tables, the caller's last.
  keptTables tables[kMostThreads];
  std::vector<uint8_t> tablesFrom;  // the picture's, made by the caller

  void run(uint32_t jobs, void (*fn)(void*, uint32_t), void* context) {
    fn_ = fn;
    context_ = context;
    jobs_ = jobs;
    finished_.store(0, std::memory_order_relaxed);
    const uint64_t generation = generation_.load(std::memory_order_relaxed) + 1;
    next_.store(generation << 32 | jobs, std::memory_order_release);
    {
      std::lock_guard<std::mutex> l(lock_);
      generation_.store(generation, std::memory_order_release);
    }
    wake_.notify_all();
    work(generation);
    // The other jobs' end: a short while awake, then asleep until the last
    // one ends.
    spinWhile(kCallerSpin, [&] { return finished_.load(std::memory_order_acquire) != jobs; });
    if (finished_.load(std::memory_order_acquire) != jobs) {
      std::unique_lock<std::mutex> l(lock_);
      over_.wait(l, [&] { return finished_.load(std::memory_order_acquire) == jobs; });
    }
  }

 private:
  void work(uint64_t generation) {
    uint64_t v = next_.load(std::memory_order_acquire);
    for (;;) {
      if (v >> 32 != generation || uint32_t(v) == 0) return;
      if (!next_.compare_exchange_weak(v, v - 1, std::memory_order_acq_rel)) continue;
      const uint32_t jobs = jobs_;
      fn_(context_, jobs - uint32_t(v));
      if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == jobs) {
        std::lock_guard<std::mutex> l(lock_);
        over_.notify_one();
      }
      v = next_.load(std::memory_order_acquire);
    }
  }
  void serve() {
    uint64_t seen = 0;
    auto spin = kWorkerSpin;
    for (;;) {
      uint64_t g = generation_.load(std::memory_order_acquire);
      // Awake a short while for the picture's next step while its decode
      // runs (bounded: a busy machine loses at most that while a run), then
      // asleep until a decode begins. Not after the decode: a generator
      // instance's next picture comes after its preview's encode and its
      // metadata, later than such a wait lasts, and the processors it would
      // burn are the other instances'.
      spinWhile(spin, [&] {
        g = generation_.load(std::memory_order_acquire);
        return g == seen && decoding.load(std::memory_order_relaxed);
      });
      spin = kWorkerSpin;
      if (g == seen) {
        std::unique_lock<std::mutex> l(lock_);
        const uint64_t calls = calls_.load(std::memory_order_relaxed);
        wake_.wait(l, [&] {
          return generation_.load(std::memory_order_relaxed) != seen || calls_.load(std::memory_order_relaxed) != calls;
        });
        g = generation_.load(std::memory_order_relaxed);
        if (g == seen) {  // woken by a decode's start: awake for its jobs
          spin = kFirstJobsSpin;
          continue;
        }
      }
      seen = g;
      work(g);
    }
  }

  std::mutex lock_;
  std::condition_variable wake_, over_;
  std::atomic<uint64_t> generation_{0};
  std::atomic<uint64_t> calls_{0};  // decodes begun
  std::atomic<uint64_t> next_{0};  // the run's generation << 32 | jobs left
  std::atomic<uint32_t> finished_{0};
  void (*fn_)(void*, uint32_t) = nullptr;
  void* context_ = nullptr;
  uint32_t jobs_ = 0;
};

// The pool, made at the first split decode and kept (never destroyed: its
// threads outlive every static); null where a decode has one thread.
workerPool* thePool() {
  static workerPool* pool = threadsPerDecode() > 1 ? new workerPool(threadsPerDecode() - 1) : nullptr;
  return pool;
}

std::atomic<uint32_t> forcedPieces{0};

// Below this much entropy-coded data a picture is decoded in one: a
// split pays down to pictures of some 6 KB (120 x 90 at quality 90: 0.055
// against 0.068 ms), and below 8 KB what it saves is no more than the
// noise of waking the threads on a busy machine.
constexpr size_t kSplitBytes = 8 * 1024;

// The jobs on the pool's threads, or else one after the other on this one,
// from the last (so that the pieces' decoders still meet).
void runJobs(workerPool* pool, uint32_t jobs, void (*fn)(void*, uint32_t), void* context) {
  if (pool) pool->run(jobs, fn, context);
  else
    for (uint32_t j = jobs; j-- > 0;) fn(context, j);
}

// The cut points: where each piece's decoder starts, with its restart state.
void cutPieces(const jpegFastFrame& f, const uint8_t* data, size_t length, uint32_t wanted,
               std::vector<std::pair<size_t, uint32_t>>* starts) {
  starts->clear();
  starts->push_back({0, f.restartInterval});
  for (uint32_t j = 1; j < wanted; ++j) {
    size_t c = size_t(uint64_t(length) * j / wanted);
    if (c <= starts->back().first) c = starts->back().first + 1;
    if (!f.restartInterval) {
      while (c < length && data[c - 1] == 0xFF) ++c;
      if (c >= length) break;
      starts->push_back({c, 0});
      continue;
    }
    // Just after the next restart marker.
    const uint8_t* q = data + c;
    const uint8_t* const end = data + length;
    bool found = false;
    while (q < end && (q = static_cast<const uint8_t*>(std::memchr(q, 0xFF, size_t(end - q))))) {
      while (q < end && *q == 0xFF) ++q;
      if (q >= end) break;
      const uint8_t m = *q++;
      if (m >= 0xD0 && m <= 0xD7) {
        found = true;
        break;
      }
      if (m != 0) break;  // another marker: the scan's end
    }
    if (!found || q >= end) break;
    starts->push_back({size_t(q - data), f.restartInterval | uint32_t((q[-1] - 0xD0 + 1) & 7) << 24});
  }
}

// The pool held by one split decode, from the moment it knows it splits
// (null where another decode holds it or there is none). While it runs the
// workers stay awake between its steps; after it the buffers of a large
// picture are given back.
class poolHold {
 public:
  explicit poolHold(bool wanted) {
    if (!wanted || !(pool = thePool())) return;
    hold_ = std::unique_lock<std::mutex>(pool->use, std::try_to_lock);
    if (!hold_.owns_lock()) pool = nullptr;
    else pool->begin();
  }
  ~poolHold() {
    if (!pool) return;
    pool->end();
    for (auto& thread : pool->buffers)
      for (pieceBuffers& b : thread) b.trim();
  }
  poolHold(const poolHold&) = delete;
  poolHold& operator=(const poolHold&) = delete;

  workerPool* pool = nullptr;

 private:
  std::unique_lock<std::mutex> hold_;
};

// With the pool each thread builds its own tables (the pool's kept ones,
// from what the pool's tablesFrom says); without it, t is given.
bool decodeSplit(const jpegFastFrame& f, const plan& p, const decodeTables* t, const uint8_t* data, size_t length,
                 uint8_t* rows, size_t stride, uint32_t wanted, bool forced, workerPool* pool) {
  auto inOne = [&] {
    const decodeTables* own = pool ? keptFor(pool->tables[kCallerThread], f, pool->tablesFrom) : t;
    return own && decodeInOne(f, p, *own, data, length, rows, stride);
  };
  if (!pool && !forced) return inOne();
  std::vector<std::pair<size_t, uint32_t>> starts;
  cutPieces(f, data, length, wanted, &starts);
  const uint32_t count = uint32_t(starts.size());
  // No data at all is decoded in one even where pieces are asked for (the
  // pieces' shares are of the data's length).
  if ((count < 2 && !forced) || length == 0 || length >= kMostSplitBytes) return inOne();
  std::unique_ptr<piece[]> pieces(new (std::nothrow) piece[count]);
  std::vector<pieceBuffers> own;
  if (!pieces) return false;
  if (!pool || count > kMostPieces) own.resize(count);
  split s{};
  s.f = &f, s.p = &p, s.t = t, s.data = data, s.length = length;
  s.total = p.mcusX * p.mcusY;
  s.markLimit = s.total + s.total / 8 + 64;
  s.count = count;
  s.pieces = pieces.get();
  s.buffers = pool ? &pool->buffers : nullptr;
  s.kept = pool ? pool->tables : nullptr;
  s.from = pool ? &pool->tablesFrom : nullptr;
  s.mcuWords = 0;
  for (uint32_t c = 0; c < f.components; ++c)
    s.mcuWords += p.part[c].blocksH * p.part[c].blocksV * recordWords(p.part[c].scale);
  for (uint32_t d = 0; d < count; ++d) {
    piece& pc = pieces[d];
    pc.begin = starts[d].first;
    pc.end = d + 1 < count ? starts[d + 1].first : length;
    pc.phase = starts[d].second;
    if (!own.empty()) pc.buf = &own[d];
  }
  // Where the split fails, the decode in one gives the answer: a fault in
  // the data fails there as well, and what only the split refuses (a road
  // cut short by a piece's mark limit, which depends on when the threads
  // came; a record's 16-bit bound; a refused allocation) is not left to
  // libjpeg.
  runJobs(pool, count, [](void* c, uint32_t d) { decodePiece(*static_cast<split*>(c), d); }, &s);
  if (s.failed.load() || !followRoad(s)) return inOne();
  s.rows = rows, s.stride = stride;
  const uint32_t segments = uint32_t(s.segments.size());
  s.finished.reset(new (std::nothrow) std::atomic<bool>[segments]);
  if (!s.finished) return inOne();
  for (uint32_t g = 0; g < segments; ++g) s.finished[g].store(false, std::memory_order_relaxed);
  runJobs(pool, segments, [](void* c, uint32_t) { emitRows(*static_cast<split*>(c)); }, &s);
  return !s.failed.load() || inOne();
}

}  // namespace

bool jpegFastFits(const jpegFastFrame& frame, uint32_t eighths) {
  plan p;
  return makePlan(frame, eighths, &p);
}

void jpegFastForcePieces(uint32_t pieces) { forcedPieces.store(pieces); }

bool jpegFastDecode(const jpegFastFrame& f, uint32_t eighths, const uint8_t* data, size_t length, uint8_t* rows,
                    size_t stride) {
  if (!data || !rows) return false;
  const uint32_t forced = forcedPieces.load(std::memory_order_relaxed);
  const bool split = forced > 1 || (!forced && threadsPerDecode() > 1 && length >= kSplitBytes);
  // The workers wake while the plan and the tables are made.
  poolHold held(split);
  plan p;
  if (!makePlan(f, eighths, &p)) return false;
  const uint32_t wanted = forced > 1 ? forced : threadsPerDecode() * kPiecesPerThread;
  // With the pool each thread builds its own tables in its first job.
  if (held.pool) {
    tableSource(f, &held.pool->tablesFrom);
    return decodeSplit(f, p, nullptr, data, length, rows, stride, wanted, forced > 1, held.pool);
  }
  std::unique_ptr<decodeTables> t(new (std::nothrow) decodeTables);
  if (!t || !buildTables(f, t.get())) return false;
  if (!split) return decodeInOne(f, p, *t, data, length, rows, stride);
  return decodeSplit(f, p, t.get(), data, length, rows, stride, wanted, forced > 1, nullptr);
}

void jpegFastStartPool() {
  if (jpegFastEnabled()) thePool();
}

uint32_t jpegFastThreadsPerDecode() { return threadsPerDecode(); }

}  // namespace pf

#endif  // ORV_JPEG_FAST
