// Collation units: the plain comparison where it judges as the collator does.
#include "platform/collateUnits.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/collateCopy.h"
#include "platform/unicode.h"

namespace pf {

namespace {

// The units studied: Latin, IPA, Greek, Cyrillic, Armenian, Hebrew, Arabic,
// Syriac, Thaana, NKo, and the general punctuation and currency signs. The
// study costs a few milliseconds; units outside simply go to the collator.
bool inStudiedRange(char32_t c) { return (c >= 0x20 && c < 0x800) || (c >= 0x2010 && c < 0x20C0); }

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

// True when the unit alone gives exactly one collation element with a
// primary weight (a long primary comes as an element and its continuation).
bool oneElementWithPrimary(const UCollator* c, char16_t u) {
  UErrorCode st = U_ZERO_ERROR;
  UCollationElements* it = ucol_openElements(c, &u, 1, &st);
  if (U_FAILURE(st)) return false;
  int count = 0;
  bool primary = false;
  for (int32_t ce; (ce = ucol_next(it, &st)) != UCOL_NULLORDER && U_SUCCESS(st);) {
    bool continuation = (ce & 0xC0) == 0xC0;
    if (continuation && count == 1) continue;
    if (++count == 1) primary = ucol_primaryOrder(ce) != 0;
  }
  ucol_closeElements(it);
  return U_SUCCESS(st) && count == 1 && primary;
}

// A contraction (or a unit with a prefix context) spelt wholly in candidates
// loses its last unit: a text of plain units can then never spell it.
void dropContraction(const char16_t* s, int32_t n, std::vector<bool>& candidate) {
  for (int32_t i = 0; i < n; ++i)
    if (!candidate[s[i]]) return;
  candidate[s[n - 1]] = false;
}

void dropSetMembers(const USet* set, std::vector<bool>& candidate) {
  UErrorCode st = U_ZERO_ERROR;
  char16_t str[128];
  for (int32_t i = 0, n = uset_getItemCount(set); i < n; ++i) {
    UChar32 from = 0, to = 0;
    st = U_ZERO_ERROR;
    int32_t len = uset_getItem(set, i, &from, &to, str, 128, &st);
    if (U_FAILURE(st)) continue;
    if (len == 0) {
      for (UChar32 c = from; c <= to && c < 0x10000; ++c) candidate[static_cast<size_t>(c)] = false;
    } else {
      dropContraction(str, len, candidate);
    }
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
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(st);
  USet* contractions = uset_openEmpty();
  ucol_getContractionsAndExpansions(col, contractions, nullptr, true, &st);
  if (U_FAILURE(st) || !nfd) {
    uset_close(contractions);
    ucol_close(col);
    return t;  // everything to the collator
  }

  std::vector<bool> candidate(65536, false);
  const std::string emptyKey = sortKeyOf(col, u"", 0);
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (!inStudiedRange(c)) continue;
    char16_t u = static_cast<char16_t>(c);
    if (isAsciiDigit(c)) {
      candidate[c] = true;
      continue;
    }
    if (!ofPlainCategory(c) || !nfd->isInert(static_cast<UChar32>(c))) continue;
    if (sortKeyOf(col, &u, 1) == emptyKey) continue;  // ignorable at this strength
    candidate[c] = oneElementWithPrimary(col, u);  // no expansion
  }
  dropSetMembers(contractions, candidate);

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

  for (uint32_t c = 0; c < 65536; ++c)
    if (candidate[c]) t->unit[c].kind = isAsciiDigit(c) ? unitDigit : unitPlain;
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
