// String search: finding, comparing and parsing values.
#include "core/stringSearch.h"

#include <algorithm>
#include <memory>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/collate.h"
#include "platform/collateUnits.h"

namespace {

using view = std::u16string_view;

bool ignoresCase(uint8_t caseFlag) { return caseFlag != 1; }

bool collatorEqual(view a, view b, bool ignoreCase) { return pf::collateCompare(a, b, ignoreCase) == 0; }

// Runs of digits longer than this are cut into pieces by the collator, so the
// plain comparison leaves them to it.
constexpr size_t longDigitRun = 200;

// The canonical form of a text of plain units: the keys, each run of digits
// without its leading zeros (one zero stays). Two such texts compare equal
// exactly when their canonical forms are equal. False for any other text.
bool canonicalForm(view t, const pf::collateUnits& u, std::u16string* out) {
  out->clear();
  size_t i = 0;
  while (i < t.size()) {
    const pf::collateUnit& e = u.unit[t[i]];
    if (e.kind == pf::unitCollator || e.kind == pf::unitExpands) return false;
    if (e.kind == pf::unitPlain) {
      out->push_back(e.key);
      ++i;
      continue;
    }
    size_t end = i;
    while (end < t.size() && u.unit[t[end]].kind == pf::unitDigit) ++end;
    if (end - i > longDigitRun) return false;
    while (i + 1 < end && t[i] == u'0') ++i;
    out->append(t.substr(i, end - i));
    i = end;
  }
  return true;
}

// Whether a text of plain units and digits holds a run of digits too long
// for its canonical form.
bool longDigits(view t, const pf::collateUnits& u) {
  size_t run = 0;
  for (char16_t c : t) {
    run = u.unit[c].kind == pf::unitDigit ? run + 1 : 0;
    if (run > longDigitRun) return true;
  }
  return false;
}

// Whether two texts of plain units and digits have equal canonical forms,
// compared as both are walked, without making the forms: 1 equal, 0 not,
// -1 when a run of digits is too long for a canonical form. No key of a
// plain unit is a digit, so the forms are equal exactly when their keys and
// their runs of digits (without leading zeros) are equal in turn.
int canonicalEqual(view a, view b, const pf::collateUnits& u) {
  if (longDigits(a, u) || longDigits(b, u)) return -1;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const pf::collateUnit &ea = u.unit[a[i]], &eb = u.unit[b[j]];
    const bool digitA = ea.kind == pf::unitDigit, digitB = eb.kind == pf::unitDigit;
    if (digitA != digitB) return 0;
    if (!digitA) {
      if (ea.key != eb.key) return 0;
      ++i, ++j;
      continue;
    }
    size_t endA = i, endB = j;
    while (endA < a.size() && u.unit[a[endA]].kind == pf::unitDigit) ++endA;
    while (endB < b.size() && u.unit[b[endB]].kind == pf::unitDigit) ++endB;
    while (i + 1 < endA && a[i] == u'0') ++i;
    while (j + 1 < endB && b[j] == u'0') ++j;
    if (a.substr(i, endA - i) != b.substr(j, endB - j)) return 0;
    i = endA, j = endB;
  }
  return i == a.size() && j == b.size() ? 1 : 0;
}

// Bits of the kinds in a set of kinds.
constexpr uint32_t kindBit(uint8_t kind) { return 1u << kind; }
// The units the plain comparison of two texts leaves to the collator.
constexpr uint32_t notPlain = kindBit(pf::unitCollator) | kindBit(pf::unitExpands);

// Whether a text holds a unit of the kinds, and (stopping early at
// unitCollator) whether it holds digits.
uint32_t kindsIn(view t, const pf::collateUnits& u) {
  uint32_t kinds = 0;
  for (char16_t c : t) {
    kinds |= kindBit(u.unit[c].kind);
    if (kinds & kindBit(pf::unitCollator)) break;
  }
  return kinds;
}

// 1 equal, 0 not equal, -1 when the collator has to decide.
int plainEqual(view a, view b, const pf::collateUnits* u) {
  if (!u) return -1;
  uint32_t ka = kindsIn(a, *u), kb = kindsIn(b, *u);
  if ((ka | kb) & notPlain) return -1;
  bool digitsA = ka & kindBit(pf::unitDigit), digitsB = kb & kindBit(pf::unitDigit);
  if (digitsA != digitsB) return 0;  // a number never equals a text without one
  if (!digitsA) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
      if (u->unit[a[i]].key != u->unit[b[i]].key) return 0;
    return 1;
  }
  return canonicalEqual(a, b, *u);
}

bool textEqual(view a, view b, bool ignoreCase, const pf::collateUnits* u) {
  if (a == b) return true;
  if (a.empty() || b.empty()) return false;  // as strCompare: no text sorts before any text
  int r = plainEqual(a, b, u);
  return r >= 0 ? r == 1 : collatorEqual(a, b, ignoreCase);
}

}  // namespace

// One pattern, prepared for trying it at many positions (and, held by a
// strSearchPattern, in many texts). Its keys are taken once; a text is
// folded into keys once and searched plainly, except for the windows that
// touch a unit that keys cannot judge, which go to textEqual. A unit that
// expands is folded to a key no pattern unit has, since a window holding one
// never equals a pattern of plain units without digits.
class __attribute__((visibility("hidden"))) strMatcher {
 public:
  strMatcher(view pattern, bool ignoreCase)
      : p_(pattern), ignoreCase_(ignoreCase), u_(pf::collatePlainUnits(ignoreCase)) {
    if (!u_) return;
    uint32_t kinds = kindsIn(p_, *u_);
    if (kinds & notPlain) return;
    plain_ = true;
    // Digits compare by their value only when the pattern holds digits too;
    // otherwise a digit simply differs from every key of the pattern, and so
    // does a unit that expands.
    fullTest_ = kindBit(pf::unitCollator);
    if (kinds & kindBit(pf::unitDigit)) fullTest_ |= kindBit(pf::unitDigit) | kindBit(pf::unitExpands);
    keys_.reserve(p_.size());
    for (char16_t c : p_) keys_.push_back(u_->unit[c].key);
    // Printable ASCII is keyed by arithmetic, eight units at a time, where
    // its keys are its own (or its lower case) and digits need no test.
    asciiAsIs_ = u_->asciiAsIs && !(fullTest_ & kindBit(pf::unitDigit));
    digits_ = (kinds & kindBit(pf::unitDigit)) != 0;
    // Without digits in the pattern only windows with a unit of the
    // collator's own go to windowEqual, and the canonical comparison leaves
    // every such window to the collator: the form is needed with digits only.
    if (digits_) canonical_ = canonicalForm(p_, *u_, &canon_);
    // With case the key of a plain unit is the unit itself, so a pattern of
    // plain units without digits is searched in the text as it is: a digit
    // or a unit that expands differs from every unit of the pattern as its
    // key does, and only the units of the collator's own need a look.
    raw_ = !ignoreCase_ && asciiAsIs_ && !digits_;
    latin_ = raw_ && latinLettersPlain();
    // Ignoring case, the Latin-1 letters are keyed by arithmetic where the
    // table keys them so; a unit that expands then stands as itself, which
    // must be no key of the pattern.
    if (ignoreCase_ && asciiAsIs_ && latinFoldPlain()) {
      latin_ = true;
      for (char16_t k : keys_)
        if (k >= 0xC0 && k <= 0xFF && u_->unit[k].kind == pf::unitExpands) latin_ = false;
    }
#ifdef __SSE2__
    if (asciiAsIs_ && keys_.size() >= 2) {
      if (ignoreCase_)
        short_ = latin_ ? &strMatcher::searchShort<true, true> : &strMatcher::searchShort<true, false>;
      else
        short_ = latin_ ? &strMatcher::searchShort<false, true> : &strMatcher::searchShort<false, false>;
      shortSpan_ = firstStretch() - 9;
    }
#endif
  }

  // The window at pos (pos + pattern length <= text length).
  bool at(view t, size_t pos) const {
    view w = t.substr(pos, p_.size());
    if (!plain_) return textEqual(w, p_, ignoreCase_, u_);
    for (size_t k = 0; k < w.size(); ++k) {
      const pf::collateUnit& e = u_->unit[w[k]];
      if (kindBit(e.kind) & fullTest_) return windowEqual(w);
      if (e.key != keys_[k]) return false;
    }
    return true;
  }

  // The first match at from .. last.
  int64_t forward(view t, size_t from, size_t last) const {
#ifdef __SSE2__
    // A short text of units keyed by arithmetic in one pass (searchShort).
    if (const size_t n = last + p_.size() - from; short_ && n - 9 <= shortSpan_)
      if (const int64_t r = (this->*short_)(t.data() + from, n, from); r != notShort) return r;
#endif
    return forwardOther(t, from, last);
  }

  // forward for every other pattern and text.
  [[gnu::noinline]] int64_t forwardOther(view t, size_t from, size_t last) const {
    const size_t n = p_.size();
    if (raw_) return forwardRaw(t, from, last);
    if (!plain_) {
      for (size_t pos = from; pos <= last; ++pos)
        if (textEqual(t.substr(pos, n), p_, ignoreCase_, u_)) return static_cast<int64_t>(pos);
      return -1;
    }
    // The folded stretch, with room behind it for a last block of eight.
    char16_t small[256 + 8];
    std::u16string large;
    return byStretches(t, from, last, [&](size_t pos, size_t stop, size_t* badOut) {
      // Fold up to the next unit that keys cannot judge, or the stretch's end.
      char16_t* folded = small;
      if (stop - pos > 256) {
        if (large.size() < stop - pos + 8) large.resize(stop - pos + 8);
        folded = large.data();
      }
      size_t bad = pos;
      for (; bad < stop; ++bad) {
        if (asciiAsIs_) bad += keyAscii(t.data() + bad, stop - bad, folded + (bad - pos));
        if (bad == stop) break;
        const pf::collateUnit& e = u_->unit[t[bad]];
        if (kindBit(e.kind) & fullTest_) break;
        folded[bad - pos] = e.key;
      }
#ifdef __SSE2__
      _mm_storeu_si128(reinterpret_cast<__m128i*>(folded + (bad - pos)), _mm_setzero_si128());  // no key is 0
#endif
      *badOut = bad;
      return findKeys(folded, bad - pos);
    });
  }

  // The text is searched a stretch at a time (the windows of `stride`
  // positions, short at first and longer while nothing is found), so that a
  // search costs what it scans: a loop that searches again behind each
  // match, as splitting and replacing do, stays linear. stretch(pos, stop,
  // &bad) searches the units pos .. bad, where bad is stop or the first unit
  // that only the collator can judge, and gives the match's offset from pos
  // or npos; the windows that hold the unit at bad go to windowEqual.
  template <class Stretch>
  int64_t byStretches(view t, size_t from, size_t last, Stretch&& stretch) const {
    const size_t n = p_.size();
    const size_t end = last + n;  // the units the windows cover
    size_t stride = std::max<size_t>(64, 2 * n);
    const size_t widest = std::max<size_t>(4096, 4 * n);
    size_t pos = from;
    while (pos <= last) {
      const size_t stop = std::min(end, pos + stride + n - 1);
      size_t bad = stop;
      const size_t hit = stretch(pos, stop, &bad);
      if (hit != view::npos) return static_cast<int64_t>(pos + hit);
      if (bad == end) return -1;
      if (bad == stop) {  // every window inside the stretch was tried
        pos = stop - n + 1;
        stride = std::min(stride * 2, widest);
        continue;
      }
      // The windows that hold the unit at bad.
      size_t w1 = bad < last ? bad : last;
      for (size_t w = bad + 1 >= pos + n ? bad + 1 - n : pos; w <= w1; ++w)
        if (windowEqual(t.substr(w, n))) return static_cast<int64_t>(w);
      pos = w1 + 1;
    }
    return -1;
  }

#ifdef __SSE2__
  // searchShort: forward over the units of a short text (one stretch)
  // whose units are all keyed by arithmetic: printable ASCII and, where the
  // table allows it, the Latin-1 letters, in lower case when case is
  // ignored. One pass of eight units at a time tests the units, keys
  // them and tries the pattern's first two keys; the first match or -1, and
  // notShort for a longer text or one holding another unit (the stretches
  // then decide, as for any text). The constructor picks the instance of
  // searchShort for the pattern (short_), for texts of 9 .. firstStretch()
  // units (shortSpan_).
  static constexpr int64_t notShort = -2;

  // The n units at s (at from in the text), keyed to lower case or as they
  // are, Latin-1 letters judged here or not.
  template <bool fold, bool latin>
  int64_t searchShort(const char16_t* s, size_t n, size_t from) const {
    const size_t m = keys_.size();
    // A unit in lo .. lo + count - 1: moved by 0x8000 - lo, the range starts
    // at the least signed word, so one signed comparison tests it.
    auto inRange = [](__m128i u, short shift, short limit) {
      return _mm_cmpgt_epi16(_mm_set1_epi16(limit), _mm_add_epi16(u, _mm_set1_epi16(shift)));
    };
    auto load = [](const char16_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    auto keyed = [&](__m128i u) {
      if constexpr (!fold) return u;
      __m128i caps = inRange(u, 0x8000 - 0x41, static_cast<short>(0x8000 + 26));  // A .. Z
      if constexpr (latin)  // U+00C0 .. U+00DE but the multiplication sign
        caps = _mm_or_si128(caps, _mm_andnot_si128(_mm_cmpeq_epi16(u, _mm_set1_epi16(0xD7)),
                                                   inRange(u, 0x8000 - 0xC0, static_cast<short>(0x8000 + 31))));
      return _mm_add_epi16(u, _mm_and_si128(caps, _mm_set1_epi16(32)));
    };
    // All ones in the lanes of units not judged here.
    auto notJudged = [&](__m128i u) {
      __m128i bad = _mm_cmpgt_epi16(_mm_add_epi16(u, _mm_set1_epi16(0x8000 - 0x20)), _mm_set1_epi16(static_cast<short>(0x8000 + 0x5E)));
      if constexpr (latin)
        bad = _mm_and_si128(bad, _mm_cmpgt_epi16(_mm_add_epi16(u, _mm_set1_epi16(0x8000 - 0xC0)),
                                                 _mm_set1_epi16(static_cast<short>(0x8000 + 0x3F))));
      return bad;
    };
    // The pattern's keys from k on at the window at.
    auto restEqual = [&](size_t at, size_t k) {
      for (; k < m; ++k) {
        const char16_t c = s[at + k];
        const bool cap = fold && ((c >= u'A' && c <= u'Z') || (latin && c >= 0xC0 && c <= 0xDE && c != 0xD7));
        if ((cap ? char16_t(c + 32) : c) != keys_[k]) return false;
      }
      return true;
    };
    const __m128i first = _mm_set1_epi16(static_cast<short>(keys_[0]));
    const __m128i second = _mm_set1_epi16(static_cast<short>(keys_[1]));
    const size_t lastStart = n - m;
    // The lanes of units not judged here, gathered over the whole text: a
    // text holding one is left to the stretches, found match or not, so the
    // blocks are tested once at the end and each block costs one branch.
    __m128i bad = _mm_setzero_si128();
    size_t hit = view::npos, i = 0;
    for (; i + 9 <= n; i += 8) {
      const __m128i u = load(s + i);
      bad = _mm_or_si128(bad, notJudged(u));
      if (hit != view::npos || i > lastStart) continue;
      const __m128i both = _mm_and_si128(_mm_cmpeq_epi16(keyed(u), first), _mm_cmpeq_epi16(keyed(load(s + i + 1)), second));
      auto hits = static_cast<unsigned>(_mm_movemask_epi8(both));
      if (!hits) continue;  // the usual block
      if (lastStart - i < 7) hits &= (2u << (2 * (lastStart - i) + 1)) - 1;  // no start past lastStart
      for (; hits; hits &= hits - 1, hits &= hits - 1) {  // both bits of the word
        const size_t at = i + static_cast<size_t>(__builtin_ctz(hits)) / 2;
        if (restEqual(at, 2)) {
          hit = at;
          break;
        }
      }
    }
    // The last units as one block ending at the text's end.
    if (i < n) bad = _mm_or_si128(bad, notJudged(load(s + n - 8)));
    if (_mm_movemask_epi8(bad)) return notShort;
    for (size_t at = i; hit == view::npos && at <= lastStart; ++at)
      if (restEqual(at, 0)) hit = at;
    return hit == view::npos ? -1 : static_cast<int64_t>(from + hit);
  }
#endif

  // The units of the first stretch byStretches searches from a position.
  size_t firstStretch() const { return std::max<size_t>(64, 2 * p_.size()) + p_.size() - 1; }

  // forward for a raw_ pattern: the text is searched as it is, a stretch at
  // a time, up to the next unit of the collator's own.
  int64_t forwardRaw(view t, size_t from, size_t last) const {
    // A short text (one stretch) without a unit of the collator's own in
    // one look, as byStretches would search it.
    const size_t end = last + p_.size();
    if (end - from <= firstStretch() && collatorUnit(t.data(), from, end) == end) {
      const size_t hit = findUnits(t.data() + from, end - from);
      return hit == view::npos ? -1 : static_cast<int64_t>(from + hit);
    }
    return byStretches(t, from, last, [&](size_t pos, size_t stop, size_t* bad) {
      *bad = collatorUnit(t.data(), pos, stop);
      return findUnits(t.data() + pos, *bad - pos);
    });
  }

  // The first unit of the collator's own at from .. stop - 1, or stop.
  size_t collatorUnit(const char16_t* t, size_t from, size_t stop) const {
    size_t i = from;
#ifdef __SSE2__
    // Eight units at a time while they are printable ASCII or, where the
    // table has them all plain, Latin-1 letters.
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i below20 = _mm_set1_epi16(static_cast<short>(0x8020 - 1)), above7E = _mm_set1_epi16(static_cast<short>(0x807E + 1));
    const __m128i belowC0 = _mm_set1_epi16(static_cast<short>(0x80C0 - 1)), aboveFF = _mm_set1_epi16(static_cast<short>(0x80FF + 1));
    const bool latin = latinLettersPlain();
    auto safe = [&](size_t at) {
      const __m128i s = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at)), flip);
      __m128i ok = _mm_and_si128(_mm_cmpgt_epi16(s, below20), _mm_cmplt_epi16(s, above7E));
      if (latin) ok = _mm_or_si128(ok, _mm_and_si128(_mm_cmpgt_epi16(s, belowC0), _mm_cmplt_epi16(s, aboveFF)));
      return _mm_movemask_epi8(ok) == 0xFFFF;
    };
    for (; stop - i >= 8; i += 8)
      if (!safe(i)) break;
    // The last few as one block ending at stop, overlapping what is done.
    if (i < stop && stop - from >= 8 && stop - i < 8 && safe(stop - 8)) return stop;
#endif
    for (; i < stop; ++i)
      if (u_->unit[t[i]].kind == pf::unitCollator) return i;
    return stop;
  }

  // Whether, ignoring case, every unit U+00C0 .. U+00FF expands or is plain
  // keyed by its simple lower case: the capitals but the multiplication sign
  // 32 above, the rest themselves (the tables never change once made).
  static bool latinFoldPlain() {
    static const bool plain = [] {
      const pf::collateUnits* u = pf::collatePlainUnits(true);
      if (!u) return false;
      for (char16_t c = 0xC0; c <= 0xFF; ++c) {
        const pf::collateUnit& e = u->unit[c];
        const char16_t lower = c <= 0xDE && c != 0xD7 ? char16_t(c + 32) : c;
        if (e.kind != pf::unitExpands && (e.kind != pf::unitPlain || e.key != lower)) return false;
      }
      return true;
    }();
    return plain;
  }

  // Whether every unit U+00C0 .. U+00FF is left to plain comparison with
  // case.
  static bool latinLettersPlain() {
    static const bool plain = [] {
      const pf::collateUnits* u = pf::collatePlainUnits(false);
      if (!u) return false;
      for (char16_t c = 0xC0; c <= 0xFF; ++c)
        if (u->unit[c].kind == pf::unitCollator) return false;
      return true;
    }();
    return plain;
  }

  // The first position of the pattern's units in the n units of the text, or
  // npos.
  size_t findUnits(const char16_t* t, size_t n) const { return firstAt(p_, t, n); }

  // The first position of the m units of want in the n units at t (nothing
  // read past them), or npos: the first two units tried eight positions at
  // a time, the rest compared where both match.
  static size_t firstAt(view want, const char16_t* t, size_t n) {
    const size_t m = want.size();
    if (n < m) return view::npos;
    const size_t lastStart = n - m;
    size_t i = 0;
#ifdef __SSE2__
    if (m > 1) {
      const __m128i first = _mm_set1_epi16(static_cast<short>(want[0]));
      const __m128i second = _mm_set1_epi16(static_cast<short>(want[1]));
      for (; i + 9 <= n && i <= lastStart; i += 8) {
        __m128i both = _mm_and_si128(
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i)), first),
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + 1)), second));
        auto hits = static_cast<unsigned>(_mm_movemask_epi8(both));
        if (lastStart - i < 7) hits &= (2u << (2 * (lastStart - i) + 1)) - 1;  // no start past lastStart
        while (hits) {
          const size_t at = i + static_cast<size_t>(__builtin_ctz(hits)) / 2;
          if (std::char_traits<char16_t>::compare(t + at + 2, want.data() + 2, m - 2) == 0) return at;
          hits &= hits - 1;
          hits &= hits - 1;  // both bits of the word
        }
      }
    }
#endif
    for (; i <= lastStart; ++i)
      if (t[i] == want[0] && std::char_traits<char16_t>::compare(t + i + 1, want.data() + 1, m - 1) == 0) return i;
    return view::npos;
  }

  // The last match at from down to low.
  int64_t backward(view t, size_t from, size_t low) const {
    for (size_t pos = from + 1; pos-- > low;)
      if (at(t, pos)) return static_cast<int64_t>(pos);
    return -1;
  }

  size_t size() const { return p_.size(); }
  // Whether this is the matcher of the pattern.
  bool is(view p, bool ignoreCase) const {
    if (ignoreCase_ != ignoreCase || p_.size() != p.size()) return false;
    // Patterns are short: up to eight units as two words that may overlap,
    // then four units at a time and a last word ending at the pattern's end.
    const char16_t *a = p_.data(), *b = p.data();
    const size_t n = p.size();
    auto word = [](const char16_t* at) {
      uint64_t x;
      std::memcpy(&x, at, 8);
      return x;
    };
    if (n < 4) {
      for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
      return true;
    }
    for (size_t i = 0; i + 4 < n; i += 4)
      if (word(a + i) != word(b + i)) return false;
    if (word(a + n - 4) != word(b + n - 4)) return false;
    return true;
  }

 private:
  // textEqual(w, pattern) for a window of the pattern's length: a window of
  // plain units and digits is compared with the pattern's canonical form
  // unit by unit, without making its own; one with a unit the collator
  // judges goes to textEqual.
  bool windowEqual(view w) const {
    if (canonical_) {
      const int r = canonicalEqual(w);
      if (r >= 0) return r == 1;
    }
    return textEqual(w, p_, ignoreCase_, u_);
  }

  // As plainEqual(w, pattern) for a plain pattern: 1 equal, 0 not, -1 when
  // the collator decides (a unit of its own or a long run of digits in w).
  int canonicalEqual(view w) const {
    size_t i = 0, k = 0;
    bool digits = false, same = true;
    while (i < w.size()) {
      const pf::collateUnit& e = u_->unit[w[i]];
      if (e.kind == pf::unitCollator || e.kind == pf::unitExpands) return -1;
      if (e.kind == pf::unitPlain) {
        same = same && k < canon_.size() && canon_[k] == e.key;
        ++k;
        ++i;
        continue;
      }
      digits = true;
      size_t end = i;
      while (end < w.size() && u_->unit[w[end]].kind == pf::unitDigit) ++end;
      if (end - i > longDigitRun) return -1;
      while (i + 1 < end && w[i] == u'0') ++i;
      for (; i < end; ++i, ++k) same = same && k < canon_.size() && canon_[k] == w[i];
    }
    if (digits != digits_) return 0;  // a number never equals a text without one
    return same && k == canon_.size() ? 1 : 0;
  }

  // Keys the leading printable ASCII of the n units, eight at a time, into
  // out; returns how many it keyed.
  size_t keyAscii(const char16_t* t, size_t n, char16_t* out) const {
    size_t i = 0;
#ifdef __SSE2__
    // Compared as signed words after flipping the top bit: the printable
    // range 0x20 .. 0x7E, the capitals 0x41 .. 0x5A.
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i lowest = _mm_set1_epi16(static_cast<short>(0x8020 - 1)), highest = _mm_set1_epi16(static_cast<short>(0x807E + 1));
    const __m128i firstCap = _mm_set1_epi16(static_cast<short>(0x8041 - 1)), lastCap = _mm_set1_epi16(static_cast<short>(0x805A + 1));
    const __m128i toLower = _mm_set1_epi16(ignoreCase_ ? 32 : 0);
    auto block = [&](size_t at) {
      const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
      const __m128i s = _mm_xor_si128(u, flip);
      const __m128i printable = _mm_and_si128(_mm_cmpgt_epi16(s, lowest), _mm_cmplt_epi16(s, highest));
      if (_mm_movemask_epi8(printable) != 0xFFFF) return false;
      const __m128i caps = _mm_and_si128(_mm_cmpgt_epi16(s, firstCap), _mm_cmplt_epi16(s, lastCap));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_add_epi16(u, _mm_and_si128(caps, toLower)));
      return true;
    };
    for (; n - i >= 8; i += 8)
      if (!block(i)) break;
    // The last few as one block ending at n, overlapping what is done.
    if (i < n && n >= 8 && n - i < 8 && block(n - 8)) return n;
#endif
    for (; i < n && t[i] >= 0x20 && t[i] < 0x7F; ++i)
      out[i] = ignoreCase_ && t[i] >= 'A' && t[i] <= 'Z' ? char16_t(t[i] + 32) : t[i];
    return i;
  }

  // The first position of the pattern's keys in the n folded units, or npos.
  size_t findKeys(const char16_t* folded, size_t n) const { return firstAt(keys_, folded, n); }

  view p_;
  bool ignoreCase_;
  const pf::collateUnits* u_;
  bool plain_ = false;
  uint32_t fullTest_ = 0;  // the kinds that only textEqual judges
  std::u16string keys_;
  bool asciiAsIs_ = false;
  std::u16string canon_;    // the pattern's canonical form
  bool canonical_ = false;  // it has one
  bool digits_ = false;     // the pattern holds digits
  bool raw_ = false;        // searched in the text as it is (see the constructor)
  bool latin_ = false;      // the Latin-1 letters are keyed by arithmetic (see the constructor)
#ifdef __SSE2__
  int64_t (strMatcher::*short_)(const char16_t*, size_t, size_t) const = nullptr;  // see forward
  size_t shortSpan_ = 0;
#endif
};

namespace {

using matcher = strMatcher;

// Pattern at a position, for the prefix and suffix tests.
bool matchesAt(view t, size_t pos, view p, bool ignoreCase) {
  if (t.empty() || p.empty() || pos > t.size() || p.size() > t.size() - pos) return false;
  return matcher(p, ignoreCase).at(t, pos);
}

bool endsWith(view t, view p, bool ignoreCase) {
  return !t.empty() && !p.empty() && p.size() <= t.size() && matchesAt(t, t.size() - p.size(), p, ignoreCase);
}

bool equalsAt0(view t, view p, bool ignoreCase) { return t.size() == p.size() && matchesAt(t, 0, p, ignoreCase); }

// Frees a consumed block unless it is the caller's other operand.
void freeConsumed(strBlock* s, const strBlock& keep, bool freeFlag = false) {
  if (!(freeFlag || strHasTempMark(*s)) || (s->data && s->data == keep.data)) return;
  strFreeIfTemp(s, freeFlag);
}

}  // namespace

// ---- searching -------------------------------------------------------------------------------

namespace {

// The matcher of the last short pattern each thread searched for: callers
// that search one pattern in name after name through strFind (as most do)
// prepare it once. A longer pattern gets a matcher of its own each time.
constexpr size_t remembered = 256;
// The same matcher through a plain pointer, so that the search of the same
// pattern again reaches it without the guard of t_last's construction (the
// library is loaded with the program, so its thread data is reached
// directly): null until t_last holds a matcher and once t_last is gone.
__attribute__((tls_model("initial-exec"))) thread_local const strMatcher* t_lastMatcher = nullptr;
struct lastPattern {
  std::u16string text;
  bool ignoreCase = false;
  std::unique_ptr<strMatcher> m;
  ~lastPattern() { t_lastMatcher = nullptr; }
};
thread_local lastPattern t_last;

// The thread's matcher made anew for a short pattern.
[[gnu::noinline]] const strMatcher& newLastMatcher(view p, bool ignoreCase) {
  lastPattern& last = t_last;
  t_lastMatcher = nullptr;
  last.m.reset();
  last.text.assign(p);
  last.ignoreCase = ignoreCase;
  last.m = std::make_unique<strMatcher>(last.text, ignoreCase);
  t_lastMatcher = last.m.get();
  return *last.m;
}

// The search of a long pattern, with a matcher of its own.
template <class Use>
[[gnu::noinline]] auto withOwnMatcher(view p, bool ignoreCase, Use use) {
  return use(matcher(p, ignoreCase));
}

template <class Use>
auto withMatcher(view p, bool ignoreCase, Use use) {
  if (p.size() > remembered) return withOwnMatcher(p, ignoreCase, use);
  const strMatcher* m = t_lastMatcher;
  return use(m && m->is(p, ignoreCase) ? *m : newLastMatcher(p, ignoreCase));
}

// The search of every call of strFind and strFindView.
inline int64_t findForward(view t, view p, uint64_t start, bool ignoreCase) {
  if (p.empty() || p.size() > t.size() || start > t.size() - p.size()) return -1;
  const size_t last = t.size() - p.size();
  if (p.size() > remembered) return withOwnMatcher(p, ignoreCase, [&](const strMatcher& own) { return own.forward(t, start, last); });
  const strMatcher* m = t_lastMatcher;
  if (!m || !m->is(p, ignoreCase)) m = &newLastMatcher(p, ignoreCase);
  return m->forward(t, start, last);
}

}  // namespace

int64_t strFindView(view t, view p, uint64_t start, bool ignoreCase) { return findForward(t, p, start, ignoreCase); }

strSearchPattern::strSearchPattern(view pattern, bool ignoreCase)
    : pattern_(pattern), m_(new strMatcher(pattern_, ignoreCase)) {}

strSearchPattern::strSearchPattern(const strBlock& pattern, uint8_t caseFlag)
    : strSearchPattern(strView(pattern), ignoresCase(caseFlag)) {}

strSearchPattern::~strSearchPattern() { delete m_; }

int64_t strSearchPattern::find(view t, uint64_t start) const {
  const size_t n = m_->size();
  if (n == 0 || n > t.size() || start > t.size() - n) return -1;
  return m_->forward(t, start, t.size() - n);
}

int32_t strSearchPattern::find(const strBlock& text, int32_t start) const {
  return start < 0 ? -1 : static_cast<int32_t>(find(strView(text), uint64_t(start)));
}

bool strStartsWithView(view t, view p, bool ignoreCase) { return matchesAt(t, 0, p, ignoreCase); }

bool strSearchPattern::matchesAt(view t, uint64_t pos) const {
  const size_t n = m_->size();
  return n > 0 && n <= t.size() && pos <= t.size() - n && m_->at(t, pos);
}

namespace {

// The buffer each thread lends to one strUtf8Units at a time.
struct threadUnits {
  std::unique_ptr<char16_t[]> data;
  uint64_t capacity = 0;
  bool lent = false;
};
thread_local threadUnits t_units;

}  // namespace

strUtf8Units::strUtf8Units(const void* bytes, uint64_t count) {
  if (!bytes || count == 0) return;
  if (count > onStack) {
    if (!t_units.lent) {
      if (t_units.capacity < count) {
        t_units.data.reset(new char16_t[count]);
        t_units.capacity = count;
      }
      t_units.lent = true;
      threadBuffer_ = true;
      data_ = t_units.data.get();
    } else {
      data_ = new char16_t[count];
      ownHeap_ = true;
    }
  }
  size_ = strDecodeUtf8(bytes, count, data_);
}

strUtf8Units::~strUtf8Units() {
  if (ownHeap_) delete[] data_;
  if (threadBuffer_) t_units.lent = false;
}



bool strEqualView(view a, view b, bool ignoreCase) {
  return textEqual(a, b, ignoreCase, pf::collatePlainUnits(ignoreCase));
}

int32_t strFind(const strBlock& text, strBlock pattern, int32_t start, uint8_t caseFlag) {
  int64_t r = start < 0 ? -1 : findForward(strView(text), strView(pattern), uint64_t(start), ignoresCase(caseFlag));
  freeConsumed(&pattern, text);
  return static_cast<int32_t>(r);
}

int32_t strFindWide(const strBlock& text, const char16_t* pattern, int32_t start, uint8_t caseFlag,
                    uint8_t direction, int32_t limit) {
  view t = strView(text);
  if (!pattern) return -1;
  view p(pattern);
  if (p.empty() || t.empty() || p.size() > t.size()) return -1;
  uint64_t last = t.size() - p.size();
  uint64_t s = static_cast<uint32_t>(start);
  if (direction != 1) {
    if (limit >= 0 && uint64_t(limit) < last) last = uint64_t(limit);
    if (s > last) return -1;
    return static_cast<int32_t>(
        withMatcher(p, ignoresCase(caseFlag), [&](const strMatcher& m) { return m.forward(t, s, last); }));
  }
  uint64_t from = (s == 0 || s > last) ? last : s;
  uint64_t low = limit >= 0 ? uint64_t(limit) : 0;
  if (from < low) return -1;
  return static_cast<int32_t>(
      withMatcher(p, ignoresCase(caseFlag), [&](const strMatcher& m) { return m.backward(t, from, low); }));
}

int32_t strFindChar(const strBlock& text, char16_t c, int32_t start, uint8_t direction) {
  view t = strView(text);
  if (t.empty()) return -1;
  uint64_t last = t.size() - 1;
  uint64_t s = static_cast<uint32_t>(start);
  if (direction != 1) {
    for (uint64_t pos = s; pos <= last; ++pos)
      if (t[pos] == c) return static_cast<int32_t>(pos);
    return -1;
  }
  for (uint64_t pos = (s == 0 || s > last) ? last : s;; --pos) {
    if (t[pos] == c) return static_cast<int32_t>(pos);
    if (pos == 0) return -1;
  }
}

int32_t strFindLineBreak(const strBlock& text, int32_t start, int32_t end) {
  view t = strView(text);
  if (start < 0 || uint64_t(start) >= t.size()) return -1;
  uint64_t lim = t.size() - 1;
  if (end >= 0 && uint64_t(end) < lim) lim = uint64_t(end);
  uint64_t pos = uint64_t(start);
  do {
    if (t[pos] == u'\r' || t[pos] == u'\n') return static_cast<int32_t>(pos);
  } while (++pos <= lim);
  return -1;
}

uint32_t strCountColons(const strBlock& text) {
  uint32_t n = 0;
  for (char16_t c : strView(text)) n += c == u':';
  return n;
}

// ---- tests -----------------------------------------------------------------------------------

bool strStartsWithChar(const strBlock& s, char16_t c) {
  view t = strView(s);
  return !t.empty() && t.front() == c;
}

bool strStartsWithWide(const strBlock& s, const char16_t* prefix, uint8_t caseFlag) {
  return prefix && strStartsWithView(strView(s), prefix, ignoresCase(caseFlag));
}

namespace {

// The test against an 8-bit operand, converted for it and freed again (an
// empty literal converts to nothing, so the test is false).
template <class Test>
bool againstAnsi(const char* text, Test test) {
  strBlock p = strFromAnsi(text);
  bool r = test(strView(p));
  memFreeDA(&p);
  return r;
}

}  // namespace

bool strStartsWithAnsi(const strBlock& s, const char* prefix, uint8_t caseFlag) {
  return againstAnsi(prefix, [&](view p) { return strStartsWithView(strView(s), p, ignoresCase(caseFlag)); });
}

bool strEqualsAnsi(const strBlock& s, const char* text, uint8_t caseFlag) {
  return againstAnsi(text, [&](view p) { return equalsAt0(strView(s), p, ignoresCase(caseFlag)); });
}

bool strEqualsWide(const strBlock& s, const char16_t* text) { return text && equalsAt0(strView(s), text, true); }

bool strEqualsResource(const strBlock& s, uint32_t id, uint8_t caseFlag, bool wrap) {
  strBlock r = strFromResource(id);
  if (wrap) {
    strPrependWide(&r, u"<");
    strAppendWide(&r, u">");
  }
  bool eq = equalsAt0(strView(s), strView(r), ignoresCase(caseFlag));
  memFreeDA(&r);
  return eq;
}

bool strEndsWithChar(const strBlock& s, char16_t c) {
  view t = strView(s);
  return !t.empty() && t.back() == c;
}

bool strEndsWithWide(const strBlock& s, const char16_t* suffix) { return suffix && endsWith(strView(s), suffix, true); }

bool strEndsWithAnsi(const strBlock& s, const char* suffix, uint8_t caseFlag) {
  return againstAnsi(suffix, [&](view p) { return endsWith(strView(s), p, ignoresCase(caseFlag)); });
}

bool strEndsWith(const strBlock& s, strBlock suffix, uint8_t caseFlag, bool freeFlag) {
  bool r = endsWith(strView(s), strView(suffix), ignoresCase(caseFlag));
  freeConsumed(&suffix, s, freeFlag);
  return r;
}

// ---- comparing -------------------------------------------------------------------------------

int32_t strCompare(strBlock a, strBlock b, uint8_t caseFlag) {
  view va = strView(a), vb = strView(b);
  int32_t r;
  if (va.empty() || vb.empty()) {
    r = va.empty() ? (vb.empty() ? 0 : -1) : 1;
  } else if (va == vb) {
    r = 0;
  } else {
    int c = pf::collateCompare(va, vb, ignoresCase(caseFlag));
    r = c == pf::collateFailed ? stCompareFailed : c;
  }
  freeConsumed(&b, a);
  strFreeIfTemp(&a);
  return r;
}

bool strEquals(strBlock a, strBlock b, uint8_t caseFlag) {
  view va = strView(a), vb = strView(b);
  bool r;
  if (va.empty() || vb.empty() || va.size() != vb.size()) r = false;
  else if (caseFlag == 1 && (va[0] != vb[0] || (va.size() > 1 && va[1] != vb[1]))) r = false;
  else r = strEqualView(va, vb, ignoresCase(caseFlag));
  freeConsumed(&b, a);
  strFreeIfTemp(&a);
  return r;
}

// ---- the duplicate test ------------------------------------------------------------------------

// The tables are taken at the first text added: making them costs more than
// many a caller's whole work, and most sets stay empty.
strEqualSet::strEqualSet() = default;

bool strEqualSet::contains(view t) const {
  if (all_.empty()) return false;
  const auto* u = static_cast<const pf::collateUnits*>(units_);
  std::u16string c;
  if (u && canonicalForm(t, *u, &c)) {
    if (plain_.count(c)) return true;
    for (size_t i : others_)
      if (textEqual(all_[i], t, true, u)) return true;
    return false;
  }
  for (const auto& s : all_)
    if (textEqual(s, t, true, u)) return true;
  return false;
}

void strEqualSet::add(view t) {
  if (!unitsTaken_) {
    units_ = pf::collatePlainUnits(true);
    unitsTaken_ = true;
  }
  const auto* u = static_cast<const pf::collateUnits*>(units_);
  std::u16string c;
  if (u && canonicalForm(t, *u, &c)) plain_.insert(std::move(c));
  else others_.push_back(all_.size());
  all_.emplace_back(t);
}

bool strEqualSet::addIfNew(view t) {
  if (contains(t)) return false;
  add(t);
  return true;
}

// ---- reading values ----------------------------------------------------------------------------

namespace {

// The first 255 bytes of the ANSI form (a unit gives at most one byte, and
// composing never lengthens, so 512 units are enough).
std::string ansiHead(view v) {
  std::string a = strViewToAnsi(v.substr(0, 512));
  if (a.size() > 255) a.resize(255);
  return a;
}

bool cSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// An integer as strtoul and strtol read it: white space, a sign, in base 16
// an optional 0x, then digits. The magnitude saturates.
struct parsedInteger {
  bool digits = false;
  bool negative = false;
  uint64_t magnitude = 0;
};

parsedInteger parseInteger(const std::string& a, int base) {
  parsedInteger r;
  size_t i = 0;
  while (i < a.size() && cSpace(a[i])) ++i;
  if (i < a.size() && (a[i] == '+' || a[i] == '-')) r.negative = a[i++] == '-';
  if (base == 16 && i + 2 < a.size() && a[i] == '0' && (a[i + 1] == 'x' || a[i + 1] == 'X') &&
      digitValue(a[i + 2]) < 16)
    i += 2;
  for (; i < a.size() && digitValue(a[i]) < base; ++i) {
    r.digits = true;
    if (r.magnitude <= (uint64_t(1) << 40)) r.magnitude = r.magnitude * base + digitValue(a[i]);
  }
  return r;
}

uint32_t toUInt32(const parsedInteger& r) {
  if (!r.digits) return 0;
  if (r.magnitude > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  uint32_t m = static_cast<uint32_t>(r.magnitude);
  return r.negative ? 0u - m : m;
}

int32_t toInt32(const parsedInteger& r) {
  if (!r.digits) return 0;
  if (r.negative) return r.magnitude >= 0x80000000u ? INT32_MIN : -static_cast<int32_t>(r.magnitude);
  return r.magnitude > 0x7FFFFFFFu ? INT32_MAX : static_cast<int32_t>(r.magnitude);
}

uint32_t readUInt(view v, int base) { return v.empty() ? 0 : toUInt32(parseInteger(ansiHead(v), base)); }

double readDouble(view v) {
  if (v.empty()) return 0;
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  std::string a = ansiHead(v);
  return cLocale ? strtod_l(a.c_str(), nullptr, cLocale) : std::strtod(a.c_str(), nullptr);
}

void freeIfAsked(strBlock* s, bool freeFlag) {
  if (freeFlag) memFreeDA(s);
}

}  // namespace

uint8_t strCharAt(const strBlock& s, int32_t pos) {
  view t = strView(s);
  if (pos < 0 || uint64_t(pos) >= t.size()) return 0;
  return strWideCharToAnsi(t[pos]);
}

uint32_t strViewToFourCC(view v, bool pad) {
  std::string a = ansiHead(v);
  uint32_t code = 0;
  for (size_t i = 0; i < 4 && !a.empty(); ++i) {
    uint8_t b = i < a.size() ? static_cast<uint8_t>(a[i]) : 0;
    if (pad && b == 0) b = ' ';
    code = (code << 8) | b;
  }
  return code;
}

uint32_t strToFourCC(strBlock s, bool freeFlag, bool pad) {
  uint32_t code = strViewToFourCC(strView(s), pad);
  freeIfAsked(&s, freeFlag);
  return code;
}

uint32_t strViewToUInt(view v) { return readUInt(v, 10); }

double strViewToDouble(view v) { return readDouble(v); }

uint32_t strToUInt(strBlock s, bool freeFlag) {
  uint32_t v = readUInt(strView(s), 10);
  freeIfAsked(&s, freeFlag);
  return v;
}

uint32_t strHexToUInt(const strBlock& s) { return readUInt(strView(s), 16); }

int32_t strToInt(strBlock s, bool freeFlag) {
  view v = strView(s);
  int32_t r = v.empty() ? 0 : toInt32(parseInteger(ansiHead(v), 10));
  freeIfAsked(&s, freeFlag);
  return r;
}

double strToDouble(strBlock s, bool freeFlag) {
  double d = readDouble(strView(s));
  freeIfAsked(&s, freeFlag);
  return d;
}

double strTimeCodeToSeconds(const strBlock& s) { return strViewTimeCodeToSeconds(strView(s)); }

double strViewTimeCodeToSeconds(view t) {
  if (t.size() <= 7) return 0;
  int64_t c = matcher(u":", false).backward(t, t.size() - 1, 0);
  if (c < 0) return 0;
  size_t colon = static_cast<size_t>(c);
  double seconds = readDouble(t.substr(colon + 1));
  uint32_t minutes = colon >= 2 ? readUInt(t.substr(colon - 2, 2), 10) & 0xFFFF : 0;
  uint32_t hours = colon >= 3 ? readUInt(t.substr(0, colon - 3), 10) & 0xFFFF : 0;
  return hours * 3600.0 + minutes * 60.0 + seconds;
}

uint32_t strFractionToPair(const strBlock& s) {
  view t = strView(s);
  int64_t slash = strFindView(t, u"/", 0, false);
  uint32_t num, den;
  if (slash >= 0) {
    num = readUInt(t.substr(0, size_t(slash)), 10);
    den = readUInt(t.substr(size_t(slash) + 1), 10);
  } else {
    num = readUInt(t, 10);
    den = 1;
  }
  return (num & 0xFFFF) | ((den & 0xFFFF) << 16);
}

uint32_t strAnsiLen(const char* s, uint32_t max) { return (s && max) ? static_cast<uint32_t>(strnlen(s, max)) : 0; }
