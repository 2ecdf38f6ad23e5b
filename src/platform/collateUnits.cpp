// Collation units: the plain comparison where it judges as the collator does.
#include "platform/collateUnits.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uchar.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

#include "platform/collateCopy.h"
#include "platform/unicode.h"

namespace pf {

namespace {

// The units studied: Latin, IPA, Greek, Cyrillic, Armenian, Hebrew, Arabic,
// Syriac, Thaana, NKo, the Latin and Greek extended letters, and the general
// punctuation and currency signs. The study costs a few milliseconds; units
// outside simply go to the collator.
bool inStudiedRange(char32_t c) {
  return (c >= 0x20 && c < 0x800) || (c >= 0x1E00 && c < 0x2000) || (c >= 0x2010 && c < 0x20C0);
}

bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Letters, punctuation, symbols and spaces; no digits of other scripts (they
// compare as numbers too), no other numbers (superscripts and fractions sort
// among the digits), no controls or format characters (mostly ignorable).
bool ofPlainCategory(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

std::string sortKeyOf(const UCollator* c, const char16_t* s, int32_t n) {
  uint8_t buf[64];
  int32_t len = ucol_getSortKey(c, s, n, buf, sizeof buf);
  if (len <= 0) return std::string();
  if (len <= static_cast<int32_t>(sizeof buf)) return std::string(reinterpret_cast<char*>(buf), len);
  std::string big(static_cast<size_t>(len), '\0');
  ucol_getSortKey(c, s, n, reinterpret_cast<uint8_t*>(big.data()), len);
  return big;
}

// A collation element with its halves joined: the iterator hands out 64-bit
// elements as a first half and, where the lower bytes are not zero, a
// continuation marked 0xC0 in the tertiary byte.
struct element {
  uint32_t primary = 0;
  uint16_t secondary = 0, tertiary = 0;
};

std::vector<element> elementsOf(const UCollator* c, char16_t u) {
  std::vector<element> out;
  UErrorCode st = U_ZERO_ERROR;
  UCollationElements* it = ucol_openElements(c, &u, 1, &st);
  if (U_FAILURE(st)) return out;
  for (int32_t ce; (ce = ucol_next(it, &st)) != UCOL_NULLORDER && U_SUCCESS(st);) {
    const auto half = static_cast<uint32_t>(ce);
    if ((half & 0xC0) == 0xC0 && !out.empty()) {
      out.back().primary |= half >> 16;
      out.back().secondary = static_cast<uint16_t>(out.back().secondary | ((half >> 8) & 0xFF));
      out.back().tertiary = static_cast<uint16_t>(out.back().tertiary | (half & 0x3F));
    } else {
      out.push_back({half & 0xFFFF0000u, static_cast<uint16_t>(((half >> 8) & 0xFF) << 8),
                     static_cast<uint16_t>((half & 0xFF) << 8)});
    }
  }
  ucol_closeElements(it);
  if (U_FAILURE(st)) out.clear();
  return out;
}

enum class shape { other, plain, expands };

// A letter's shape: one element with a primary weight, then elements with
// secondary and tertiary weights only (plain); or two or more with primary
// weights (expands).
shape shapeOf(const std::vector<element>& e) {
  size_t primaries = 0;
  for (const element& x : e) primaries += x.primary != 0;
  if (primaries >= 2) return shape::expands;
  if (primaries != 1 || e.empty() || e[0].primary == 0) return shape::other;
  for (size_t i = 1; i < e.size(); ++i)
    if (e[i].secondary == 0 || e[i].tertiary == 0) return shape::other;
  return shape::plain;
}

// A contraction (or a unit with a prefix context) spelt wholly in candidates
// loses its last unit: a text of plain units can then never spell it.
void dropContraction(std::u16string_view s, std::vector<bool>& candidate) {
  if (s.empty()) return;
  for (char16_t c : s)
    if (!candidate[c]) return;
  candidate[s.back()] = false;
}

void dropSetMembers(const USet* set, const icu::Normalizer2* nfc, std::vector<bool>& candidate) {
  UErrorCode st = U_ZERO_ERROR;
  char16_t str[128];
  for (int32_t i = 0, n = uset_getItemCount(set); i < n; ++i) {
    UChar32 from = 0, to = 0;
    st = U_ZERO_ERROR;
    int32_t len = uset_getItem(set, i, &from, &to, str, 128, &st);
    if (U_FAILURE(st)) continue;
    if (len == 0) {
      for (UChar32 c = from; c <= to && c < 0x10000; ++c) candidate[static_cast<size_t>(c)] = false;
      continue;
    }
    dropContraction(std::u16string_view(str, static_cast<size_t>(len)), candidate);
    // Spelt with precomposed letters too (a contraction that composes into
    // one letter is that letter's own mapping).
    st = U_ZERO_ERROR;
    icu::UnicodeString composed = nfc->normalize(icu::UnicodeString(false, str, len), st);
    if (U_SUCCESS(st) && composed.length() > 1)
      dropContraction(std::u16string_view(composed.getBuffer(), static_cast<size_t>(composed.length())), candidate);
  }
}

// Keeps, of each group, the members whose second value equals that of the
// group's smallest unit.
template <class Group, class Second>
void keepOneClassPerGroup(const std::map<Group, std::vector<char16_t>>& groups, Second second,
                          std::vector<bool>& candidate) {
  for (const auto& [g, members] : groups) {
    auto want = second(members.front());
    for (char16_t m : members)
      if (second(m) != want) candidate[m] = false;
  }
}

std::unique_ptr<collateUnits> study(bool ignoreCase) {
  UCollator* col = collatorCopy(ignoreCase);
  if (!col) return nullptr;
  auto t = std::make_unique<collateUnits>();
  for (uint32_t c = 0; c < 65536; ++c) {
    t->unit[c].key = ignoreCase ? foldUnit(static_cast<char16_t>(c)) : static_cast<char16_t>(c);
    t->unit[c].kind = unitCollator;
  }

  UErrorCode st = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(st);
  USet* contractions = uset_openEmpty();
  ucol_getContractionsAndExpansions(col, contractions, nullptr, true, &st);
  if (U_FAILURE(st) || !nfc) {
    uset_close(contractions);
    ucol_close(col);
    return t;  // everything to the collator
  }

  // Candidates for the plain units and for the expanding ones, with the
  // secondary weights of the letters' first elements and of their accents.
  std::vector<bool> candidate(65536, false), expands(65536, false);
  std::vector<std::vector<element>> elements(65536);
  const std::string emptyKey = sortKeyOf(col, u"", 0);
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (!inStudiedRange(c)) continue;
    char16_t u = static_cast<char16_t>(c);
    if (isAsciiDigit(c)) {
      candidate[c] = true;
      continue;
    }
    if (!ofPlainCategory(c) || u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LEAD_CANONICAL_COMBINING_CLASS) != 0)
      continue;
    if (sortKeyOf(col, &u, 1) == emptyKey) continue;  // ignorable at this strength
    elements[c] = elementsOf(col, u);
    const shape sh = shapeOf(elements[c]);
    candidate[c] = sh == shape::plain;
    expands[c] = sh == shape::expands;
  }
  // Neither kind may complete a contraction.
  std::vector<bool> either(65536);
  for (uint32_t c = 0; c < 65536; ++c) either[c] = candidate[c] || expands[c];
  dropSetMembers(contractions, nfc, either);
  for (uint32_t c = 0; c < 65536; ++c) {
    candidate[c] = candidate[c] && either[c];
    expands[c] = expands[c] && either[c];
  }
  // A letter whose accents carry the secondary weight of some letter's first
  // element would let the weights of two runs pair up differently.
  std::set<uint16_t> firstWeights;
  for (uint32_t c = 0; c < 65536; ++c)
    if (candidate[c] && !isAsciiDigit(c)) firstWeights.insert(elements[c][0].secondary);
  for (uint32_t c = 0; c < 65536; ++c)
    if (candidate[c] && !isAsciiDigit(c))
      for (size_t i = 1; i < elements[c].size(); ++i)
        if (firstWeights.count(elements[c][i].secondary)) candidate[c] = false;

  // Equal alone exactly when the keys are equal.
  std::map<std::string, std::vector<char16_t>> byOrder;
  for (uint32_t c = 0; c < 65536; ++c) {
    char16_t u = static_cast<char16_t>(c);
    if (candidate[c]) byOrder[sortKeyOf(col, &u, 1)].push_back(u);
  }
  auto keyOf = [&](char16_t m) { return t->unit[m].key; };
  keepOneClassPerGroup(byOrder, keyOf, candidate);
  std::map<char16_t, std::vector<char16_t>> byKey;
  for (const auto& [k, members] : byOrder)
    for (char16_t m : members)
      if (candidate[m]) byKey[t->unit[m].key].push_back(m);
  for (auto& [k, members] : byKey) std::sort(members.begin(), members.end());
  auto orderOf = [&](char16_t m) { return sortKeyOf(col, &m, 1); };
  keepOneClassPerGroup(byKey, orderOf, candidate);

  for (uint32_t c = 0; c < 65536; ++c) {
    if (candidate[c]) {
      t->unit[c].kind = isAsciiDigit(c) ? unitDigit : unitPlain;
    } else if (expands[c]) {
      t->unit[c].kind = unitExpands;
      t->unit[c].key = expandingKey;
    }
  }
  t->asciiAsIs = true;
  for (char16_t c = 0x20; c < 0x7F; ++c) {
    const char16_t key = ignoreCase && c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c;
    if (t->unit[c].kind == unitCollator || t->unit[c].kind == unitExpands || t->unit[c].key != key)
      t->asciiAsIs = false;
  }
  uset_close(contractions);
  ucol_close(col);
  return t;
}

}  // namespace

const collateUnits* collatePlainUnits(bool ignoreCase) {
  if (ignoreCase) {
    static const std::unique_ptr<collateUnits> secondary = study(true);
    return secondary.get();
  }
  static const std::unique_ptr<collateUnits> tertiary = study(false);
  return tertiary.get();
}

}  // namespace pf
