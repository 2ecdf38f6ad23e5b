// The formatter of the string engine: printf-style conversions by the rules of
// MSVC's wide formats, over tagged arguments, in the C locale.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/stringEngine.h"
#include "platform/hexDigits.h"

namespace {

struct convSpec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  uint64_t width = 0;
  int64_t prec = -1;  // -1: none
  int bits = 32;      // integer width of the conversion
  int text = 0;       // -1 narrow, 1 wide, 0 by the format's kind (h / l w modifiers)
};

// ---- reading the tagged arguments ----------------------------------------------------------

bool rawOf(const fmtArg* a, uint64_t& v) {
  if (!a) return false;
  switch (a->k) {
    case fmtArg::sint: v = static_cast<uint64_t>(a->i); return true;
    case fmtArg::uint: v = a->u; return true;
    case fmtArg::pointer: v = reinterpret_cast<uintptr_t>(a->p); return true;
    case fmtArg::real: {
      double d = a->d;
      if (std::isnan(d)) v = 0;
      else if (d >= 9223372036854775807.0) v = static_cast<uint64_t>(INT64_MAX);
      else if (d <= -9223372036854775808.0) v = static_cast<uint64_t>(INT64_MIN);
      else v = static_cast<uint64_t>(static_cast<int64_t>(d));
      return true;
    }
    default: return false;
  }
}

bool realOf(const fmtArg* a, double& d) {
  if (!a) return false;
  switch (a->k) {
    case fmtArg::real: d = a->d; return true;
    case fmtArg::sint: d = static_cast<double>(a->i); return true;
    case fmtArg::uint: d = static_cast<double>(a->u); return true;
    default: return false;
  }
}

// A * width or precision: an integer argument (anything else counts as none).
bool starOf(const fmtArg* a, int64_t& v) {
  uint64_t raw;
  if (!a || a->k == fmtArg::real || !rawOf(a, raw)) return false;
  v = static_cast<int32_t>(raw);  // an int, as printf reads it
  return true;
}

// ---- the two kinds of output ------------------------------------------------------------------

// The next '%' at or after i, or the end: a narrow format through memchr
// (the library's find); a wide one is searched as it is copied (wideOut).
inline size_t nextPercent(std::string_view f, size_t i) {
  size_t at = f.find('%', i);
  return at == f.npos ? f.size() : at;
}

// The wide output goes into a string used as a buffer: its size is the
// room, `at` the units written so far; it grows by doubling, so each piece
// costs one comparison and a copy. Narrow texts are widened in one step
// (ASCII, digits and signs are the same bytes, the rest through the code
// page).
struct wideOut {
  std::u16string& s;
  size_t at;
  char16_t* room(uint64_t n) {
    if (n > s.size() - at) grow(n);
    char16_t* w = s.data() + at;
    at += n;
    return w;
  }
  [[gnu::noinline]] void grow(uint64_t n) { s.resize(std::max<uint64_t>(2 * s.size(), at + n + 256)); }
  void lit(char16_t c) { *room(1) = c; }
  void lits(const char16_t* p, size_t n) {
    if (n) std::memcpy(room(n), p, 2 * n);
  }
  void fill(char c, uint64_t n) { std::fill_n(room(n), n, char16_t(c)); }
  // Digits, signs and such: the same units, without the code page.
  void ascii(const char* p, size_t n) {
    char16_t* w = room(n);
    for (size_t i = 0; i < n; ++i) w[i] = static_cast<unsigned char>(p[i]);
  }
  void narrowChars(const char* p, size_t n) { strWidenAnsi(p, n, room(n)); }
  void wideChars(const char16_t* p, size_t n) { lits(p, n); }
  // The literal text of a wide format from i up to its next '%' or end,
  // copied while it is searched: eight units at a time, each block stored
  // whole (the room has eight units to spare) and counted up to the '%'.
  // The position of the '%' or the format's end.
  size_t literal(std::u16string_view f, size_t i) {
    const size_t n = f.size();
    char16_t* w = room(n - i + 8);
    at -= n - i + 8;
    const size_t from = i;
#ifdef __SSE2__
    const __m128i percent = _mm_set1_epi16('%');
    for (; n - i >= 8; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.data() + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + (i - from)), v);
      if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, percent)))) {
        i += static_cast<size_t>(__builtin_ctz(m)) / 2;
        at += i - from;
        return i;
      }
    }
#endif
    for (; i < n && f[i] != u'%'; ++i) w[i - from] = f[i];
    at += i - from;
    return i;
  }
};

// The literal text of a format up to its next '%' or end; the position of
// the '%' or the end.
template <class F, class Out>
size_t literal(Out& o, std::basic_string_view<F> f, size_t i) {
  if constexpr (std::is_same_v<Out, wideOut>) {
    return o.literal(f, i);
  } else {
    const size_t end = nextPercent(f, i);
    o.lits(f.data() + i, end - i);
    return end;
  }
}

struct narrowOut {
  std::string& s;
  void lit(char c) { s.push_back(c); }
  void lits(const char* p, size_t n) { s.append(p, n); }
  void fill(char c, uint64_t n) { s.append(n, c); }
  void ascii(const char* p, size_t n) { s.append(p, n); }
  void narrowChars(const char* p, size_t n) { s.append(p, n); }
  void wideChars(const char16_t* p, size_t n) { s += strViewToAnsi(std::u16string_view(p, n)); }
};

// Width padding around a body of len units.
template <class Out, class Body>
void padded(Out& o, const convSpec& sp, uint64_t len, char padChar, Body body) {
  uint64_t pad = sp.width > len ? sp.width - len : 0;
  if (!sp.left) o.fill(padChar, pad);
  body();
  if (sp.left) o.fill(' ', pad);
}

// ---- conversions ------------------------------------------------------------------------------

size_t narrowLength(const char* p, uint64_t len, int64_t prec) {
  uint64_t max = len;
  if (prec >= 0 && static_cast<uint64_t>(prec) < max) max = static_cast<uint64_t>(prec);
  if (len != UINT64_MAX) return max;
  return max == UINT64_MAX ? std::strlen(p) : strnlen(p, max);
}

size_t wideLength(const char16_t* p, uint64_t len, int64_t prec) {
  uint64_t max = len;
  if (prec >= 0 && static_cast<uint64_t>(prec) < max) max = static_cast<uint64_t>(prec);
  if (len != UINT64_MAX) return max;
  size_t n = 0;
  while (n < max && p[n]) ++n;
  return n;
}

template <class Out>
void textConv(Out& o, const convSpec& sp, const fmtArg* a) {
  if (!a) return;
  char padChar = sp.zero && !sp.left ? '0' : ' ';
  bool isText = a->k == fmtArg::narrow || a->k == fmtArg::wide;
  if ((isText || a->k == fmtArg::pointer) && !a->p) {
    size_t n = narrowLength("(null)", 6, sp.prec);
    padded(o, sp, n, padChar, [&] { o.ascii("(null)", n); });
    return;
  }
  if (a->k == fmtArg::narrow) {
    const char* p = static_cast<const char*>(a->p);
    size_t n = narrowLength(p, a->len, sp.prec);
    padded(o, sp, n, padChar, [&] { o.narrowChars(p, n); });
  } else if (a->k == fmtArg::wide) {
    const char16_t* p = static_cast<const char16_t*>(a->p);
    size_t n = wideLength(p, a->len, sp.prec);
    if constexpr (std::is_same_v<Out, narrowOut>) {
      std::string t = strViewToAnsi(std::u16string_view(p, n));
      padded(o, sp, t.size(), padChar, [&] { o.ascii(t.data(), t.size()); });
    } else {
      padded(o, sp, n, padChar, [&] { o.wideChars(p, n); });
    }
  }
}

template <class Out>
void charConv(Out& o, const convSpec& sp, const fmtArg* a, bool narrowChar) {
  uint64_t raw;
  if (!a || a->k == fmtArg::real || !rawOf(a, raw)) return;
  // A char argument is a character of the ANSI code page whatever the letter.
  if (a->bytes == 1 && (a->k == fmtArg::sint || a->k == fmtArg::uint)) narrowChar = true;
  char padChar = sp.zero && !sp.left ? '0' : ' ';
  padded(o, sp, 1, padChar, [&] {
    if (narrowChar) {
      char c = static_cast<char>(raw & 0xFF);
      o.narrowChars(&c, 1);
    } else {
      char16_t c = static_cast<char16_t>(raw & 0xFFFF);
      o.wideChars(&c, 1);
    }
  });
}

template <class Out>
void intConv(Out& o, const convSpec& sp, const fmtArg* a, char conv) {
  uint64_t raw;
  if (!a || !rawOf(a, raw)) return;
  uint64_t mask = sp.bits == 64 ? ~0ull : (1ull << sp.bits) - 1;
  bool neg = false;
  uint64_t mag = raw & mask;
  if (conv == 'd' || conv == 'i') {
    if (sp.bits < 64 && (mag >> (sp.bits - 1)) & 1) mag |= ~mask;  // sign-extend from the width
    neg = static_cast<int64_t>(mag) < 0;
    if (neg) mag = 0 - mag;
  }
  unsigned base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
  const char* digitsOf = conv == 'X' ? hexDigitsUpper : hexDigitsLower;
  // The digits written from the end of the buffer back (constant divisors:
  // no division instruction).
  char buf[24];
  char* const digEnd = buf + sizeof buf;
  char* d = digEnd;
  if (base == 16) {
    for (uint64_t v = mag; v; v >>= 4) *--d = digitsOf[v & 15];
  } else if (base == 8) {
    for (uint64_t v = mag; v; v >>= 3) *--d = digitsOf[v & 7];
  } else {
    for (uint64_t v = mag; v; v /= 10) *--d = static_cast<char>('0' + v % 10);
  }
  if (d == digEnd && sp.prec != 0) *--d = '0';
  const int nd = static_cast<int>(digEnd - d);
  uint64_t zeros = sp.prec > nd ? static_cast<uint64_t>(sp.prec) - nd : 0;
  char prefix[3];
  int np = 0;
  if (conv == 'd' || conv == 'i') {
    if (neg) prefix[np++] = '-';
    else if (sp.plus) prefix[np++] = '+';
    else if (sp.space) prefix[np++] = ' ';
  } else if (sp.alt && base == 16 && mag) {
    prefix[np++] = '0';
    prefix[np++] = conv;
  } else if (sp.alt && base == 8 && zeros == 0 && (nd == 0 || d[0] != '0')) {
    zeros = 1;
  }
  uint64_t len = np + zeros + nd;
  if (sp.zero && !sp.left && sp.prec < 0 && sp.width > len) {
    zeros += sp.width - len;
    len = sp.width;
  }
  padded(o, sp, len, ' ', [&] {
    o.ascii(prefix, np);
    o.fill('0', zeros);
    o.ascii(d, nd);
  });
}

template <class Out>
void pointerConv(Out& o, const convSpec& sp, const fmtArg* a) {
  uint64_t raw;
  if (!a || a->k == fmtArg::real || !rawOf(a, raw)) {
    if (a && (a->k == fmtArg::narrow || a->k == fmtArg::wide)) raw = reinterpret_cast<uintptr_t>(a->p);
    else return;
  }
  char dig[16];
  for (int k = 15; k >= 0; --k, raw >>= 4) dig[k] = hexDigitsUpper[raw & 15];
  padded(o, sp, 16, ' ', [&] { o.ascii(dig, 16); });
}

// The number text of a finite non-negative double for f, e, g or a.
std::string floatBody(double d, char conv, const convSpec& sp) {
  int64_t prec = sp.prec;
  std::string buf(400 + static_cast<size_t>(prec > 0 ? prec : 0), '\0');
  char* b = buf.data();
  char* e = b + buf.size();
  auto put = [&](std::chars_format f, int p) {
    auto r = std::to_chars(b, e, d, f, p);
    return std::string(b, r.ptr);
  };
  std::string t;
  if (conv == 'f') {
    t = put(std::chars_format::fixed, prec < 0 ? 6 : int(prec));
    if (sp.alt && t.find('.') == std::string::npos) t += '.';
  } else if (conv == 'e') {
    t = put(std::chars_format::scientific, prec < 0 ? 6 : int(prec));
    if (sp.alt && t.find('.') == std::string::npos) t.insert(t.find('e'), ".");
  } else if (conv == 'a') {
    t = "0x" + put(std::chars_format::hex, prec < 0 ? 13 : int(prec));
    if (sp.alt && t.find('.') == std::string::npos) t.insert(t.find('p'), ".");
  } else {  // g: the style of e when its exponent would be below -4 or not below the precision
    int P = prec < 0 ? 6 : prec == 0 ? 1 : int(prec);
    std::string s = put(std::chars_format::scientific, P - 1);
    int X = std::atoi(s.c_str() + s.find('e') + 1);
    bool fixed = P > X && X >= -4;
    t = fixed ? put(std::chars_format::fixed, P - 1 - X) : s;
    size_t ep = fixed ? t.size() : t.find('e');
    size_t dot = t.find('.');
    if (!sp.alt) {
      if (dot != std::string::npos && dot < ep) {
        size_t end = ep;
        while (end > dot + 1 && t[end - 1] == '0') --end;
        if (end == dot + 1) --end;
        t.erase(end, ep - end);
      }
    } else if (dot == std::string::npos) {
      t.insert(ep, ".");
    }
  }
  return t;
}

template <class Out>
void floatConv(Out& o, const convSpec& sp, const fmtArg* a, char conv) {
  double d;
  if (!realOf(a, d)) return;
  bool upper = conv >= 'A' && conv <= 'Z';
  char lc = static_cast<char>(upper ? conv + 32 : conv);
  bool neg = std::signbit(d);
  d = std::fabs(d);
  char sign = neg ? '-' : sp.plus ? '+' : sp.space ? ' ' : 0;
  bool finite = std::isfinite(d);
  std::string body = finite ? floatBody(d, lc, sp) : std::isnan(d) ? "nan" : "inf";
  if (upper)
    for (char& c : body)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  uint64_t len = body.size() + (sign ? 1 : 0);
  uint64_t zeros = 0;
  if (sp.zero && !sp.left && finite && sp.width > len) {
    zeros = sp.width - len;
    len = sp.width;
  }
  padded(o, sp, len, ' ', [&] {
    if (sign) o.ascii(&sign, 1);
    if (lc == 'a' && zeros) {  // zeros go behind the 0x
      o.ascii(body.data(), 2);
      o.fill('0', zeros);
      o.ascii(body.data() + 2, body.size() - 2);
      return;
    }
    o.fill('0', zeros);
    o.ascii(body.data(), body.size());
  });
}

// ---- the format walk ------------------------------------------------------------------------------

template <class F, class Out>
void run(Out& o, std::basic_string_view<F> f, const fmtArg* args, size_t n, bool wideFormat) {
  size_t ai = 0;
  auto next = [&]() -> const fmtArg* { return ai < n ? &args[ai++] : nullptr; };
  auto digit = [](F c) { return c >= '0' && c <= '9'; };
  auto number = [&](size_t& i) {
    uint64_t v = 0;
    while (i < f.size() && digit(f[i])) {
      if (v < 0x7FFFFFFF) v = v * 10 + (f[i] - '0');
      ++i;
    }
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : v;
  };
  size_t i = 0;
  while (i < f.size()) {
    if (f[i] != '%') {  // the literal text up to the next conversion, at once
      i = literal(o, f, i);
      continue;
    }
    size_t start = i++;
    if (i < f.size() && f[i] == '%') {
      o.lit('%');
      ++i;
      continue;
    }
    convSpec sp;
    for (; i < f.size(); ++i) {
      F c = f[i];
      if (c == '-') sp.left = true;
      else if (c == '+') sp.plus = true;
      else if (c == ' ') sp.space = true;
      else if (c == '#') sp.alt = true;
      else if (c == '0') sp.zero = true;
      else break;
    }
    if (i < f.size() && f[i] == '*') {
      ++i;
      int64_t w;
      if (starOf(next(), w)) {
        if (w < 0) {
          sp.left = true;
          w = -w;
        }
        sp.width = static_cast<uint64_t>(w);
      }
    } else {
      sp.width = number(i);
    }
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (i < f.size() && f[i] == '*') {
        ++i;
        int64_t p;
        sp.prec = starOf(next(), p) && p >= 0 ? p : -1;
      } else {
        sp.prec = static_cast<int64_t>(number(i));
      }
    }
    // Length modifiers.
    auto at = [&](size_t k) -> F { return k < f.size() ? f[k] : F(0); };
    F m = at(i);
    if (m == 'h') {
      ++i;
      sp.bits = 16;
      sp.text = -1;
      if (at(i) == 'h') {
        ++i;
        sp.bits = 8;
      }
    } else if (m == 'l') {
      ++i;
      sp.text = 1;
      if (at(i) == 'l') {
        ++i;
        sp.bits = 64;
      }
    } else if (m == 'w') {
      ++i;
      sp.text = 1;
    } else if (m == 'I') {
      ++i;
      sp.bits = 64;
      if (at(i) == '6' && at(i + 1) == '4') {
        i += 2;
      } else if (at(i) == '3' && at(i + 1) == '2') {
        i += 2;
        sp.bits = 32;
      }
    } else if (m == 'z' || m == 'j' || m == 't') {
      ++i;
      sp.bits = 64;
    } else if (m == 'L') {
      ++i;
    }
    if (i >= f.size()) {  // an unfinished conversion stands as it is
      for (size_t k = start; k < f.size(); ++k) o.lit(f[k]);
      break;
    }
    F conv = f[i++];
    // Narrow or wide by the letter: in a wide format lower case is wide, in a
    // narrow one narrow; upper case is the other kind; h and l/w decide outright.
    auto narrowKind = [&](bool upperLetter) {
      if (sp.text) return sp.text < 0;
      return wideFormat == upperLetter;
    };
    switch (conv) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        intConv(o, sp, next(), static_cast<char>(conv));
        break;
      case 'c': charConv(o, sp, next(), narrowKind(false)); break;
      case 'C': charConv(o, sp, next(), narrowKind(true)); break;
      case 's': case 'S': textConv(o, sp, next()); break;
      case 'p': pointerConv(o, sp, next()); break;
      case 'n': next(); break;  // never writes through an argument
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        floatConv(o, sp, next(), static_cast<char>(conv));
        break;
      default:
        for (size_t k = start; k < i; ++k) o.lit(f[k]);
    }
  }
}

}  // namespace

void fmtWide(std::u16string& out, std::u16string_view format, const fmtArg* args, size_t n) {
  wideOut o{out, out.size()};
  run<char16_t>(o, format, args, n, true);
  out.resize(o.at);
}

namespace {

// The thread's buffer, reached through a plain pointer once it is made
// (the library is loaded with the program, so its thread data is reached
// directly): null until then and once the buffer is gone.
__attribute__((tls_model("initial-exec"))) thread_local std::u16string* t_outPointer = nullptr;
struct threadOut {
  std::u16string s;
  threadOut() { t_outPointer = &s; }
  ~threadOut() { t_outPointer = nullptr; }
};

[[gnu::noinline]] std::u16string& madeThreadOut() {
  thread_local threadOut out;
  return out.s;
}

}  // namespace

std::u16string_view fmtWideTemp(std::u16string_view format, const fmtArg* args, size_t n) {
  std::u16string& out = t_outPointer ? *t_outPointer : madeThreadOut();
  if (out.size() > 65536) std::u16string().swap(out);  // give back what one long text took
  wideOut o{out, 0};
  run<char16_t>(o, format, args, n, true);
  return std::u16string_view(out.data(), o.at);
}

void fmtNarrow(std::string& out, std::string_view format, const fmtArg* args, size_t n) {
  narrowOut o{out};
  run<char>(o, format, args, n, false);
}
