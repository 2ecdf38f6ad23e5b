#include "core/stringSearch.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/collate.h"
#include "platform/unicode.h"

#include "strBlocks.h"

namespace {

strBlock temp(std::u16string_view v) { return strFromView(v, true); }

// Points the collators at the locale (they are made once per process, on the
// first comparison); false when this process made them for another one.
bool useLocale(const std::string& name) {
  ::setenv("LC_ALL", (name + ".UTF-8").c_str(), 1);
  return pf::collateLocale() == name;
}

int64_t collatorFind(std::u16string_view t, std::u16string_view p, uint64_t start, bool ic) {
  if (p.empty() || p.size() > t.size()) return -1;
  for (uint64_t pos = start; pos + p.size() <= t.size(); ++pos)
    if (pf::collateCompare(t.substr(pos, p.size()), p, ic) == 0) return int64_t(pos);
  return -1;
}

// Texts from units that test the plain comparison's limits: case pairs,
// expansions (ß, æ, œ, ĳ), contractions of some locales (aa, ch, l·),
// ignorables (soft hyphen), compatibility forms (fullwidth A, Kelvin sign,
// long s), combining marks, Turkish i, digits with leading zeros, and
// precomposed letters of several scripts in both cases (é, ä, å, ç, č, ř, ş,
// ё, ά, ế).
const char16_t kAlphabet[] = u"aAbBsS\u00DF\u1E9EiI\u0131\u0130e\u00E9\u0301019 -.\u00AD\uFF21\u00E6\u00E5ch"
                             u"l\u00B7K\u212A\u00F8\t\u017F\u00B5\u0416\u0436"
                             u"\u00C9\u00E8\u00E4\u00C4\u0308\u00C5\u00E7\u00C7\u010D\u010C\u0159\u015F\u0153\u0152"
                             u"\u0133\u0451\u0401\u03AC\u0386\u1EBF\u1EBE";

std::u16string randomText(std::mt19937& g, size_t maxLen) {
  std::u16string s(g() % (maxLen + 1), u' ');
  for (auto& c : s) c = kAlphabet[g() % (sizeof kAlphabet / 2 - 1)];
  return s;
}

// A pattern that often occurs: a piece of the text, with case changed.
std::u16string patternFor(std::mt19937& g, const std::u16string& t) {
  if (t.empty() || g() % 4 == 0) return randomText(g, 4);
  size_t at = g() % t.size(), n = 1 + g() % 4;
  std::u16string p = t.substr(at, n);
  for (auto& c : p)
    if (g() % 2) c = pf::upperUnit(c) != c ? pf::upperUnit(c) : pf::foldUnit(c);
  return p;
}

// Pairs where a plain comparison of units and the collator disagree in one
// locale or another.
const std::pair<std::u16string_view, std::u16string_view> kTrickyPairs[] = {
    {u"\u00DF", u"ss"},       {u"\u00DFs", u"s\u00DF"}, {u"aA", u"aa"},         {u"a01", u"a1"},
    {u"01a1", u"1a01"},       {u"a0", u"a"},             {u"a\u00ADb", u"ab"},    {u"\uFF21", u"a"},
    {u"K", u"\u212A"},        {u"e\u0301", u"\u00E9"},   {u"\u017F", u"s"},       {u"\u00E6", u"ae"},
    {u"\u0131", u"I"},        {u"i", u"I"},              {u"ch", u"CH"},          {u"l\u00B7", u"L\u00B7"},
    {u"\u00E5", u"aa"},       {u"\u00E5x", u"aax"},       {u"x1", u"x\u0661"},     {u"00", u"0"},
    {u"\u00E9", u"\u00C9"},   {u"\u00E9", u"e"},          {u"\u00E4", u"a\u0308"}, {u"x\u00E4y", u"xa\u0308"},
    {u"\u0153", u"oe"},       {u"\u0133", u"ij"},         {u"\u00DF1", u"ss1"},     {u"\u010D", u"c\u030C"},
    {u"\u1EBF", u"\u00EA\u0301"}, {u"\u00E7a", u"c\u0327a"},
    // Runs of digits compared in turn: by value, against letters and ends.
    {u"a01b2", u"A1b02"},     {u"IMG_0012345.JPG", u"IMG_0054321.JPG"}, {u"a1", u"a1b"}, {u"1a", u"a1"},
    {u"a10", u"a01"},         {u"x007y", u"X7Y"},
};

void expectPlainPathsAgreeWithCollator() {
  for (auto [a, b] : kTrickyPairs) {
    for (bool ic : {true, false}) {
      EXPECT_EQ(strEqualView(a, b, ic), pf::collateCompare(a, b, ic) == 0) << ic;
      std::u16string t = u"x" + std::u16string(b) + u"y" + std::u16string(a);
      EXPECT_EQ(strFindView(t, a, 0, ic), collatorFind(t, a, 0, ic)) << ic;
      EXPECT_EQ(strFindView(t, b, 0, ic), collatorFind(t, b, 0, ic)) << ic;
    }
  }
  std::mt19937 g(1234);
  int found = 0;
  for (int i = 0; i < 10000; ++i) {
    std::u16string t = randomText(g, 12), p = patternFor(g, t), o = patternFor(g, t);
    for (bool ic : {true, false}) {
      uint64_t start = t.empty() ? 0 : g() % t.size();
      int64_t want = collatorFind(t, p, start, ic);
      found += want >= 0;
      ASSERT_EQ(strFindView(t, p, start, ic), want) << i << " ic " << ic;
      bool equal = p.empty() || o.empty() ? p.empty() && o.empty() : pf::collateCompare(p, o, ic) == 0;
      ASSERT_EQ(strEqualView(p, o, ic), equal) << i << " ic " << ic;
    }
  }
  EXPECT_GT(found, 2500);  // the table really tried matches

  // Longer texts, mostly letters of ASCII and Latin-1 (which the searches
  // take eight units at a time) with a few units of the collator's own among
  // them, a pattern often found in them at every offset of those steps.
  const std::u16string_view latin = u"abcdeHOLIDAYxyz\u00E9\u00C9\u00E4\u00F6\u00FC\u00DF\u00E5\u00E7\u00FF\u00C0 .";
  const std::u16string_view rare = u"\u0301\u00AD\t\u212A1\u0308\u00B7";
  for (int i = 0; i < 3000; ++i) {
    std::u16string t(g() % 41, u' ');
    for (auto& c : t) c = g() % 16 ? latin[g() % latin.size()] : rare[g() % rare.size()];
    std::u16string p = patternFor(g, t);
    if (g() % 3 == 0 && !t.empty()) {  // the pattern planted whole, maybe in the other case
      p = u"Holiday";
      t.replace(g() % t.size(), 0, g() % 2 ? u"Holiday" : u"HOLIDAY");
    }
    for (bool ic : {true, false}) {
      uint64_t start = t.empty() ? 0 : g() % (1 + t.size() / 4);
      ASSERT_EQ(strFindView(t, p, start, ic), collatorFind(t, p, start, ic)) << i << " ic " << ic;
    }
  }

  strEqualSet set;
  std::vector<std::u16string> added;
  for (int i = 0; i < 3000; ++i) {
    std::u16string t = randomText(g, 5);
    bool want = false;
    for (const auto& a : added)
      want = want || (a.empty() || t.empty() ? a.empty() && t.empty() : pf::collateCompare(a, t, true) == 0);
    ASSERT_EQ(set.contains(t), want) << i;
    if (g() % 2) {
      set.add(t);
      added.push_back(t);
    }
  }
}

// Each locale in a process of its own (as ctest runs every test): the
// collators cannot change once made.
class PlainComparison : public ::testing::TestWithParam<const char*> {};

TEST_P(PlainComparison, AgreesWithTheCollator) {
  if (!useLocale(GetParam())) GTEST_SKIP() << "collators made for " << pf::collateLocale();
  expectPlainPathsAgreeWithCollator();
}

std::string localeName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Locales, PlainComparison, ::testing::Values("en_US", "de_DE", "da_DK", "tr_TR", "cs_CZ"),
                         localeName);

// ---- comparing ----------------------------------------------------------------------------------

// The comparison table, the same under every locale tested.
void expectComparisons() {
  liveBlocks live;
  struct {
    const char16_t *a, *b;
    uint8_t caseFlag;
    int32_t order;
  } cases[] = {
      {u"img9", u"img10", 1, -1},    {u"img10", u"img9", 0, 1},    {u"IMG9", u"img10", 0, -1},
      {u"Apple", u"apple", 0, 0},    {u"apple", u"Apple", 1, -1},  {u"apple", u"\u00E1pple", 0, -1},
      {u"\u00E4rger", u"b", 0, -1},  {u"z", u"\u00E4", 0, 1},      {u"", u"", 1, 0},
      {u"", u"a", 0, -1},            {u"a", u"", 0, 1},            {nullptr, u"", 0, 0},
  };
  for (auto c : cases) {
    strBlock a = c.a ? temp(c.a) : strBlock{}, b = temp(c.b);
    EXPECT_EQ(strCompare(a, b, c.caseFlag), c.order) << (c.a ? std::string(c.a, c.a + 1) : "null");
  }
  EXPECT_EQ(live.delta(), 0);  // both operands freed on every path

  ownedBlock e1(u""), e2(u""), big(u"ABC"), small(u"abc"), acc(u"\u00E1bc");
  EXPECT_EQ(strCompare(e1.s, e2.s, 0), 0);
  EXPECT_FALSE(strEquals(e1.s, e2.s, 0));  // two empty strings are not equal
  EXPECT_TRUE(strEquals(big.s, small.s, 0));
  EXPECT_FALSE(strEquals(big.s, small.s, 1));
  EXPECT_FALSE(strEquals(small.s, acc.s, 0));  // ignoring case keeps accents
  EXPECT_EQ(strCompare(temp(u"file01.txt"), temp(u"FILE1.TXT"), 0), 0);  // digits by value, leading zeros not counted
  EXPECT_FALSE(strEquals(temp(u"file01.txt"), temp(u"FILE1.TXT"), 0));   // but strEquals wants equal lengths
  EXPECT_TRUE(strEquals(temp(u"file10.txt"), temp(u"FILE10.TXT"), 0));
  EXPECT_FALSE(strEquals(temp(u"ab"), temp(u"abc"), 0));
  EXPECT_TRUE(memDAHasData(&big.s));  // unmarked operands stay the caller's
  EXPECT_EQ(live.delta(), 5);
}

class Compare : public ::testing::TestWithParam<const char*> {};

TEST_P(Compare, OrderEqualityAndTheFreeRule) {
  if (!useLocale(GetParam())) GTEST_SKIP() << "collators made for " << pf::collateLocale();
  expectComparisons();
}

INSTANTIATE_TEST_SUITE_P(Locales, Compare, ::testing::Values("en_US", "de_DE"), localeName);

// ---- searching ----------------------------------------------------------------------------------

TEST(Find, PositionsStartsAndTheFreeRule) {
  liveBlocks live;
  ownedBlock text(u"Photo IMG10 photo img9");
  struct {
    const char16_t* pattern;
    int32_t start;
    uint8_t caseFlag;
    int32_t pos;
  } cases[] = {
      {u"photo", 0, 0, 0},  {u"photo", 1, 0, 12}, {u"photo", 0, 1, 12}, {u"photo", 13, 0, -1},
      {u"img9", 0, 0, 18},  {u"IMG9", 0, 1, -1},  {u"9", 0, 0, 21},     {u"photo", -1, 0, -1},
      {u"img10", 17, 0, -1}, {u"22 characters long....", 0, 0, -1},
  };
  for (auto c : cases) {
    EXPECT_EQ(strFind(text.s, temp(c.pattern), c.start, c.caseFlag), c.pos) << c.start;
  }
  EXPECT_EQ(strFind(strBlock{}, temp(u"a"), 0, 0), -1);
  EXPECT_EQ(strFind(text.s, strBlock{}, 0, 0), -1);
  EXPECT_EQ(strFind(text.s, text.s, 0, 1), 0);  // the text itself is never freed
  EXPECT_EQ(live.delta(), 1);
  strSetTempMark(&text.s);
  EXPECT_EQ(strFind(text.s, text.s, 0, 1), 0);  // not even when it is also the marked pattern
  EXPECT_EQ(live.delta(), 1);
}

// Each thread remembers the last pattern's matcher: a pattern of the same
// length that differs in one unit, searched next, must get its own.
TEST(Find, APatternDifferingInOneUnitIsNotTheLastOne) {
  for (size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 12, 17, 300}) {
    std::u16string base;
    for (size_t i = 0; i < n; ++i) base += char16_t(u'a' + i % 26);
    for (size_t k = 0; k < n; k += n > 20 ? 37 : 1) {
      std::u16string other = base;
      other[k] = u'#';
      ownedBlock text(base + u"-" + other);
      for (uint8_t caseFlag : {0, 1}) {
        EXPECT_EQ(strFind(text.s, temp(base), 0, caseFlag), 0) << n << " " << k;
        EXPECT_EQ(strFind(text.s, temp(other), 0, caseFlag), int32_t(n + 1)) << n << " " << k;
        EXPECT_EQ(strFind(text.s, temp(base), 1, caseFlag), -1) << n << " " << k;
      }
    }
  }
}

TEST(Find, WideDirectionsLimitsCharactersAndLineBreaks) {
  ownedBlock t(u"abcabcab");  // D = 5 for a pattern of 3
  struct {
    int32_t start;
    uint8_t dir;
    int32_t limit, pos;
  } wide[] = {
      {0, 0, -1, 0}, {1, 0, -1, 3}, {6, 0, -1, -1}, {1, 0, 1, -1}, {3, 0, 3, 3},  // a limit equal to the start
      {0, 1, -1, 3}, {9, 1, -1, 3}, {2, 1, -1, 0}, {4, 1, 1, 3}, {2, 1, 1, -1},   // backwards from D
  };
  for (auto c : wide) EXPECT_EQ(strFindWide(t.s, u"ABC", c.start, 0, c.dir, c.limit), c.pos) << c.start << c.dir;
  EXPECT_EQ(strFindWide(t.s, u"ABC", 0, 1, 0), -1);
  EXPECT_EQ(strFindWide(t.s, u"", 0, 0, 0), -1);
  EXPECT_EQ(strFindWide(t.s, nullptr, 0, 0, 0), -1);

  EXPECT_EQ(strFindChar(t.s, u'c', 0, 0), 2);
  EXPECT_EQ(strFindChar(t.s, u'c', 0, 1), 5);  // backwards from the last character
  EXPECT_EQ(strFindChar(t.s, u'c', 4, 1), 2);
  EXPECT_EQ(strFindChar(t.s, u'C', 0, 0), -1);  // exact

  ownedBlock l(u"ab\ncd\r");
  EXPECT_EQ(strFindLineBreak(l.s, 0), 2);
  EXPECT_EQ(strFindLineBreak(l.s, 3), 5);
  EXPECT_EQ(strFindLineBreak(l.s, 3, 4), -1);
  EXPECT_EQ(strFindLineBreak(l.s, 6), -1);      // the start at the length
  EXPECT_EQ(strFindLineBreak(l.s, 2, 0), 2);    // an end below the start tests the start alone
  EXPECT_EQ(strFindLineBreak(l.s, 1, 0), -1);
  EXPECT_EQ(strCountColons(l.s), 0u);
  ownedBlock tc(u"1:02:03.5");
  EXPECT_EQ(strCountColons(tc.s), 2u);
}

// A long text is folded a stretch at a time: matches, and units that only the
// collator can judge, that straddle the edges of the stretches are found as
// the collator finds them, from every start.
TEST(Find, LongTextsAgreeWithTheCollatorFromEveryStart) {
  const std::u16string pieces[] = {u"word", u"WORD", u"w\u00F6rd", u"wo\u00ADrd", u"x\u00E9", u"1"};
  const std::u16string pattern = u"word";
  std::u16string t(5000, u'-');
  size_t k = 0;
  for (size_t at : {3u, 1020u, 1027u, 1500u, 2044u, 2051u, 3100u, 4200u, 4690u}) {
    const std::u16string& piece = pieces[k++ % std::size(pieces)];
    t.replace(at, piece.size(), piece);
  }
  for (bool ic : {true, false}) {
    // Where the collator sees the pattern, then the first such place from each start.
    std::vector<int64_t> next(t.size() + 1, -1);
    for (size_t pos = t.size() - pattern.size() + 1; pos-- > 0;)
      next[pos] = pf::collateCompare(std::u16string_view(t).substr(pos, pattern.size()), pattern, ic) == 0
                      ? int64_t(pos)
                      : next[pos + 1];
    for (uint64_t start = 0; start + pattern.size() <= t.size(); ++start)
      ASSERT_EQ(strFindView(t, pattern, start, ic), next[start]) << "from " << start << " ic " << ic;
  }
}

// Short texts of printable ASCII and Latin-1 letters are searched eight
// units at a time in one pass: the pattern at every offset of texts of the
// lengths around those steps and around the longest text taken so (in the
// other case too, or spoilt in its last unit), from the start and from
// behind it, as the collator finds it.
TEST(Find, ShortTextsAgreeWithTheCollatorAtEveryOffset) {
  const std::u16string_view units =
      u"abcdeHOLIDAYholidayxyz019 .-_~\u00E9\u00C9\u00E4\u00DF\u00FF\u00C0\u00D7\u00F7\u00DE\u00FE\u00D8\u00F8";
  std::mt19937 g(77);
  int found = 0;
  for (size_t len : {9u, 15u, 16u, 17u, 24u, 25u, 30u, 33u, 64u, 70u, 71u, 72u, 80u}) {
    for (std::u16string_view p : {u"ho", u"Holiday", u"HoLiDaYs", u"\u00E9t\u00C9", u"\u00C0\u00FF", u"\u00FE\u00D8"}) {
      for (size_t at = 0; at + p.size() <= len; ++at) {
        std::u16string t(len, u' ');
        for (auto& c : t) c = units[g() % units.size()];
        std::u16string planted(p);
        if (g() % 2) planted[0] = pf::upperUnit(planted[0]) != planted[0] ? pf::upperUnit(planted[0]) : pf::foldUnit(planted[0]);
        if (g() % 4 == 0) planted.back() = u'q';
        t.replace(at, p.size(), planted);
        for (bool ic : {true, false}) {
          const uint64_t start = g() % 2 ? 0 : g() % (at + 1);
          const int64_t want = collatorFind(t, p, start, ic);
          found += want >= 0;
          ASSERT_EQ(strFindView(t, p, start, ic), want) << "length " << len << " at " << at << " ic " << ic;
        }
      }
    }
  }
  EXPECT_GT(found, 1000);
}

TEST(Tests, PrefixesSuffixesAndEquality) {
  liveBlocks live;
  ownedBlock abc(u"ABC"), empty(u""), various(u"various"), wrapped(u"<various>"), path(u"/photos/IMG.JPG");
  EXPECT_TRUE(strEqualsWide(abc.s, u"abc"));
  EXPECT_FALSE(strEqualsAnsi(abc.s, "abc", 1));
  EXPECT_TRUE(strEqualsAnsi(abc.s, "abc", 0));
  EXPECT_FALSE(strEqualsAnsi(abc.s, "ab", 0));
  EXPECT_TRUE(strEqualsResource(wrapped.s, 8730, 0, true));
  EXPECT_FALSE(strEqualsResource(wrapped.s, 8730, 0, false));
  EXPECT_TRUE(strEqualsResource(various.s, 8730, 1, false));
  for (const strBlock* s : {&abc.s, &empty.s, &path.s}) {
    EXPECT_FALSE(strStartsWithAnsi(*s, "", 0));
    EXPECT_FALSE(strEndsWithAnsi(*s, "", 0));
    EXPECT_FALSE(strStartsWithWide(*s, u"", 0));
  }
  EXPECT_TRUE(strStartsWithChar(path.s, u'/'));
  EXPECT_TRUE(strEndsWithChar(path.s, u'G'));
  EXPECT_FALSE(strEndsWithChar(empty.s, 0));
  EXPECT_TRUE(strStartsWithWide(path.s, u"/PHOTOS", 0));
  EXPECT_FALSE(strStartsWithWide(path.s, u"/PHOTOS", 1));
  EXPECT_TRUE(strStartsWithAnsi(path.s, "/photos/", 1));
  EXPECT_TRUE(strEndsWithWide(path.s, u".jpg"));
  EXPECT_TRUE(strEndsWithAnsi(path.s, ".JPG", 1));
  EXPECT_FALSE(strEndsWithAnsi(path.s, ".jpg", 1));
  EXPECT_FALSE(strEndsWithAnsi(abc.s, "xABC", 0));
  EXPECT_EQ(live.delta(), 5);  // the converted copies are gone

  strBlock longer = strFromView(u"a much longer suffix");
  EXPECT_FALSE(strEndsWith(abc.s, longer, 0, true));  // false, and freed all the same
  EXPECT_TRUE(strEndsWith(path.s, temp(u".jpg"), 0, false));
  strBlock kept = strFromView(u"IMG.JPG");
  EXPECT_TRUE(strEndsWith(path.s, kept, 1, false));
  EXPECT_EQ(live.delta(), 6);
  memFreeDA(&kept);
}

// ---- reading values ----------------------------------------------------------------------------

TEST(Values, IntegersInTheDesignsWidths) {
  struct {
    const char16_t* text;
    uint32_t u, hex;
    int32_t i;
  } cases[] = {
      {u"12abc", 12, 0x12ABC, 12},
      {u"abc", 0, 0xABC, 0},
      {u"-1", 4294967295u, 4294967295u, -1},
      {u"  +42", 42, 0x42, 42},
      {u"4294967295", 4294967295u, 4294967295u, INT32_MAX},
      {u"4294967296", 4294967295u, 4294967295u, INT32_MAX},  // overflow saturates, no wrap
      {u"-2147483648", 2147483648u, 4294967295u, INT32_MIN},
      {u"-99999999999", 4294967295u, 4294967295u, INT32_MIN},
      {u"0x1F", 0, 0x1F, 0},
      {u"0xg", 0, 0, 0},
      {u"\uFF11", 0, 0, 0},  // a fullwidth digit is no digit of the C locale
      {u"", 0, 0, 0},
  };
  liveBlocks live;
  for (auto c : cases) {
    ownedBlock t(c.text);
    EXPECT_EQ(strToUInt(t.s, false), c.u) << std::u16string_view(c.text).size();
    EXPECT_EQ(strHexToUInt(t.s), c.hex);
    EXPECT_EQ(strToInt(t.s, false), c.i);
  }
  ownedBlock hostile(std::u16string(100000, u'9'));  // only the first 255 bytes are read
  EXPECT_EQ(strToUInt(hostile.s, false), 4294967295u);
  EXPECT_EQ(strToInt(hostile.s, false), INT32_MAX);
  EXPECT_EQ(strToUInt(strBlock{}, true), 0u);

  strBlock marked = temp(u"7");
  EXPECT_EQ(strToUInt(marked, false), 7u);  // a mark alone leaves the string to its caller
  EXPECT_EQ(strToInt(marked, true), 7);     // the free flag frees it
  EXPECT_EQ(live.delta(), 1);
}

TEST(Values, DoublesCodesTimeCodesAndFractions) {
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locales-all is needed";
  EXPECT_EQ(strToDouble(temp(u"3.5"), true), 3.5);  // the full stop, whatever the locale says
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(strToDouble(temp(u" -1.25e2x"), true), -125.0);
  EXPECT_EQ(strToDouble(temp(u"x"), true), 0.0);

  EXPECT_EQ(strToFourCC(temp(u"ab"), true, false), 0x61620000u);
  EXPECT_EQ(strToFourCC(temp(u"ab"), true, true), 0x61622020u);
  EXPECT_EQ(strToFourCC(temp(u"moov atom"), true, false), 0x6D6F6F76u);
  EXPECT_EQ(strToFourCC(temp(u"\u20AC"), true, true), 0x80202020u);  // the ANSI form
  EXPECT_EQ(strToFourCC(strBlock{}, false, true), 0u);

  ownedBlock chars(u"a\u20AC\u4E00");
  EXPECT_EQ(strCharAt(chars.s, 0), 'a');
  EXPECT_EQ(strCharAt(chars.s, 1), 0x80);
  EXPECT_EQ(strCharAt(chars.s, 2), '?');
  EXPECT_EQ(strCharAt(chars.s, 3), 0);
  EXPECT_EQ(strCharAt(chars.s, -1), 0);

  struct {
    const char16_t* text;
    double seconds;
  } times[] = {{u"00:01:30.50", 90.5}, {u"12:34.5678", 754.5678}, {u"1:02", 0},
               {u"1:02:03", 0},        {u"10:00:00.25", 36000.25}, {u"no colon here", 0}};
  for (auto c : times) {
    ownedBlock t(c.text);
    EXPECT_DOUBLE_EQ(strTimeCodeToSeconds(t.s), c.seconds) << std::u16string_view(c.text).size();
  }

  struct {
    const char16_t* text;
    uint32_t num, den;
  } fractions[] = {{u"1/250", 1, 250}, {u"72", 72, 1}, {u"5/", 5, 0}, {u"/3", 0, 3}, {u"70000/1", 70000 & 0xFFFF, 1}};
  for (auto c : fractions) {
    ownedBlock t(c.text);
    uint32_t pair = strFractionToPair(t.s);
    EXPECT_EQ(pair & 0xFFFF, c.num);
    EXPECT_EQ(pair >> 16, c.den);
  }
  EXPECT_EQ(strFractionToPair(strBlock{}), 0u | (1u << 16));

  EXPECT_EQ(strAnsiLen("abc", 10), 3u);
  EXPECT_EQ(strAnsiLen("abc", 2), 2u);
  EXPECT_EQ(strAnsiLen("abc", 0), 0u);
  EXPECT_EQ(strAnsiLen(nullptr, 5), 0u);
}

}  // namespace
