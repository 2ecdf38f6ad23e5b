#include "core/stringEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "logCapture.h"

namespace {

using namespace std::string_literals;

// A block holding the text, freed at the end of the test.
struct owned {
  explicit owned(std::u16string_view v) : s(strFromView(v)) {}
  explicit owned(strBlock b) : s(b) {}
  ~owned() { memFreeDA(&s); }
  owned(const owned&) = delete;
  owned& operator=(const owned&) = delete;
  std::u16string text() const { return std::u16string(strView(s)); }
  strBlock s;
};

std::string bytesOf(const DA& d) { return std::string(reinterpret_cast<const char*>(d.data), d.count); }

// ---- blocks -----------------------------------------------------------------------

TEST(Blocks, CapacityRule) {
  struct {
    uint64_t chars;
    uint64_t bytes;
  } cases[] = {{0, 2}, {1, 3}, {100, 300}, {49999, 149997}, {50000, 100010}, {100000, 200010}};
  for (auto c : cases) {
    strBlock s{};
    ASSERT_EQ(strInit(&s, c.chars), stOk) << c.chars;
    EXPECT_EQ(s.capacity, c.bytes) << c.chars;
    EXPECT_EQ(s.elementSize, 1u);
    EXPECT_EQ(s.count, 0u);
    EXPECT_EQ(strIsEmpty(s), 1);
    memFreeDA(&s);
  }
  strBlock big{};
  EXPECT_EQ(strInit(&big, strMaxChars + 1), stNoMemory);
  EXPECT_EQ(strIsEmpty(big), -1);
}

TEST(Blocks, MidExamples) {
  owned src(u"abcdef");
  struct {
    uint64_t start, count;
    const char16_t* text;  // null: unallocated
  } cases[] = {
      {4, 5, u"ef"}, {4, 7, nullptr}, {6, 1, nullptr}, {2, 0, u""}, {0, 6, u"abcdef"}, {1, 2, u"bc"},
      {2, uint64_t(-1), nullptr},  // a negative difference of positions
  };
  for (auto c : cases) {
    owned m(strMid(src.s, c.start, c.count));
    if (!c.text) {
      EXPECT_EQ(strIsEmpty(m.s), -1) << c.start << "," << c.count;
    } else {
      EXPECT_NE(strIsEmpty(m.s), -1) << c.start << "," << c.count;
      EXPECT_EQ(m.text(), c.text);
      EXPECT_EQ(m.s.capacity, c.count ? 3 * c.count : 2);  // made for the requested count
    }
  }
  EXPECT_EQ(src.text(), u"abcdef");
}

TEST(Blocks, DuplicateIsIndependent) {
  owned src(u"xyz");
  owned dup(strDuplicate(src.s));
  EXPECT_EQ(dup.text(), u"xyz");
  EXPECT_NE(dup.s.data, src.s.data);
  EXPECT_EQ(dup.s.capacity, 3 * 6u);  // as many characters as the source has bytes
  owned none(strDuplicate(strBlock{}));
  EXPECT_EQ(strIsEmpty(none.s), -1);
}

TEST(Blocks, MoveRules) {
  {
    strBlock t = strFromView(u"old"), s = strFromView(u"new", true);
    EXPECT_EQ(strMove(&t, &s, false), stOk);
    EXPECT_EQ(strView(t), u"new");
    EXPECT_FALSE(strHasTempMark(t));
    EXPECT_EQ(strIsEmpty(s), -1);
    memFreeDA(&t);
  }
  {  // keep-empty: an empty source is dropped and the target stays
    strBlock t = strFromView(u"keep"), s = strFromView(u"");
    EXPECT_EQ(strMove(&t, &s, true), stOk);
    EXPECT_EQ(strView(t), u"keep");
    EXPECT_EQ(strIsEmpty(s), -1);
    memFreeDA(&t);
  }
  {  // only into an empty target
    strBlock t = strFromView(u"full"), s = strFromView(u"x");
    EXPECT_EQ(strMoveIfEmpty(&t, &s, true), stInvalid);
    EXPECT_EQ(strView(t), u"full");
    EXPECT_EQ(strIsEmpty(s), -1);  // the source was freed
    strBlock e{};
    s = strFromView(u"y");
    EXPECT_EQ(strMoveIfEmpty(&e, &s, true), stOk);
    EXPECT_EQ(strView(e), u"y");
    memFreeDA(&t);
    memFreeDA(&e);
  }
  strBlock s = strFromView(u"z");
  EXPECT_EQ(strMoveIfEmpty(nullptr, &s, false), stInvalid);
  EXPECT_EQ(strIsEmpty(s), -1);
  EXPECT_EQ(strMove(nullptr, &s, false), stInvalid);
}

TEST(Blocks, NoBytesLeakAcrossConversions) {
  memStatistics before = memGetStatistics();
  {
    owned a(u"h\u00e9llo \U0001F600");
    DA u = strToUtf8(a.s), n = strToAnsi(a.s);
    owned b(strFromUtf8(bytesOf(u)));
    owned c(strMid(b.s, 1, 3));
    memFreeDA(&u);
    memFreeDA(&n);
  }
  memStatistics after = memGetStatistics();
  EXPECT_EQ(after.liveArrays, before.liveArrays);
  EXPECT_EQ(after.usedBytes, before.usedBytes);
  EXPECT_EQ(after.allocatedBytes, before.allocatedBytes);
}

// ---- conversions ------------------------------------------------------------------------

TEST(Conversions, AnsiMakersCutAtTheMaximum) {
  struct {
    uint64_t max;
    const char16_t* text;
  } cases[] = {{2, u"ab"}, {0, u"abc"}, {10, u"abc"}};
  for (auto c : cases) {
    owned s(strFromAnsi("abc", c.max));
    EXPECT_EQ(s.text(), c.text) << c.max;
  }
  EXPECT_EQ(strIsEmpty(strFromAnsi("", 0, true)), -1);
  strBlock none = strFromAnsi(nullptr, 0, true);
  EXPECT_EQ(strIsEmpty(none), -1);
  EXPECT_FALSE(strHasTempMark(none));
  owned marked(strFromAnsi("x", 0, true));
  EXPECT_TRUE(strHasTempMark(marked.s));

  owned w5(strFromWide(u"12345", 5)), w3(strFromWide(u"12345", 3));
  EXPECT_EQ(w5.text(), u"12345");
  EXPECT_EQ(w3.text(), u"123");
  owned we(strFromWide(u"", 0, true));
  EXPECT_EQ(strIsEmpty(we.s), 1);
  EXPECT_TRUE(strHasTempMark(we.s));  // marked even when empty
}

TEST(Conversions, Cp1252EveryByteRoundTrips) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  owned s(strFromAnsi(all.c_str()));
  ASSERT_EQ(strLength(s.s), 255u);
  EXPECT_EQ(strView(s.s)[0x80 - 1], u'\u20AC');
  EXPECT_EQ(strView(s.s)[0x81 - 1], u'\u0081');  // unassigned: its C1 control
  EXPECT_EQ(strView(s.s)[0x9F - 1], u'\u0178');
  EXPECT_EQ(strView(s.s)[0xE9 - 1], u'\u00E9');
  DA back = strToAnsi(s.s);
  EXPECT_EQ(bytesOf(back), all);
  memFreeDA(&back);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(strWideCharToAnsi(strAnsiToWideChar(uint8_t(b))), b);
}

TEST(Conversions, AnsiComposesAndReplaces) {
  struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"e\u0301", "\xE9"},                  // composed first
      {u"\u20AC 5", "\x80 5"},               // euro sign
      {u"\u0101\U0001F600x", "??x"},         // not in the code page; a pair is one character
      {u"\xD800z", "?z"},                    // a lone surrogate
  };
  for (const auto& c : cases) {
    owned s(c.in);
    DA d = strToAnsi(s.s);
    EXPECT_EQ(bytesOf(d), c.out);
    memFreeDA(&d);
    char buf[16];
    EXPECT_EQ(strToAnsiBuffer(s.s, buf, sizeof buf), c.out.size());
    EXPECT_EQ(std::string(buf), c.out);
  }
  owned s(u"abcdef");
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(strToAnsiBuffer(s.s, small, 4), 3u);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(strToAnsiBuffer(strBlock{}, small, 4), 0u);
  EXPECT_STREQ(small, "");
}

TEST(Conversions, InvalidUtf8BecomesReplacementCharacters) {
  struct {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"plain", u"plain"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"a\x80z", u"a\uFFFDz"},                          // stray continuation byte
      {"\xC3", u"\uFFFD"},                              // cut at the end
      {"\xE2\x82z", u"\uFFFDz"},                        // one replacement for the cut sequence
      {"\xC0\x80", u"\uFFFD\uFFFD"},                    // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},          // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
      {"x\0y"s, u"x\0y"s},                              // NUL is text like any other
  };
  for (const auto& c : cases) {
    owned s(strFromUtf8(c.in));
    EXPECT_EQ(s.text(), c.out) << c.in;
  }
  EXPECT_EQ(strIsEmpty(strFromUtf8("abc", 0)), -1);
  owned r(strFromUtf8("abc"));
  EXPECT_EQ(r.s.capacity, 3 * (3 + 3u));  // room for the units + 3
}

TEST(Conversions, FileNamesSurviveInvalidBytes) {
  std::string name = "Photo caf\xE9 \xFF\xFE/\xED\xA0\x80 \xC3\xA9t\xC3";
  owned s(strFromFileName(name));
  std::u16string_view v = strView(s.s);
  EXPECT_NE(v.find(u'\xDCE9'), std::u16string_view::npos);
  EXPECT_NE(v.find(u"\u00E9t"), std::u16string_view::npos);
  EXPECT_EQ(strToFileName(s.s), name);
  // The text conversion of the same name is lossy: it is the wrong one for names.
  DA u = strToUtf8(s.s);
  EXPECT_NE(bytesOf(u), name);
  memFreeDA(&u);

  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(rng() % 12 + 1, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() % 4 ? 0x80 + rng() % 0x80 : rng() % 0x80);
    owned r(strFromFileName(bytes));
    ASSERT_EQ(strToFileName(r.s), bytes);
  }
}

TEST(Conversions, Utf8Out) {
  owned s(u"a\u00E9\U0001F600\xDC00");
  DA d = strToUtf8(s.s);
  EXPECT_EQ(bytesOf(d), "a\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
  memFreeDA(&d);
  EXPECT_FALSE(memDAHasData(&d));
  DA e = strToUtf8(strBlock{});
  EXPECT_FALSE(memDAHasData(&e));

  owned t(u"h\u00E9llo");  // 6 UTF-8 bytes
  uint64_t n = 0;
  uint8_t* p = strToUtf8Bytes(t.s, nullptr, &n, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 8), "h\xC3\xA9llo\0\0"s);
  std::free(p);

  uint8_t buf[10];
  std::memset(buf, 'x', sizeof buf);
  n = 3;
  strToUtf8Bytes(t.s, buf, &n, true);  // cut, no room for the NULs
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "h\xC3\xA9x");
  n = 10;
  strToUtf8Bytes(t.s, buf, &n, true);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 8), "h\xC3\xA9llo\0\0"s);
  n = 0;
  std::memset(buf, 'x', sizeof buf);
  strToUtf8Bytes(t.s, buf, &n, true);  // count 0 with a buffer: nothing
  EXPECT_EQ(buf[0], 'x');
}

TEST(Conversions, WideBuffer) {
  owned s(u"0123456789");
  char16_t buf[10];
  EXPECT_EQ(strToWideBuffer(s.s, buf, 10), 18u);
  EXPECT_EQ(std::u16string(buf), u"012345678");
  char16_t big[16];
  EXPECT_EQ(strToWideBuffer(s.s, big, 0), 20u);
  EXPECT_EQ(std::u16string(big), u"0123456789");
  EXPECT_EQ(strToWideBuffer(strBlock{}, big, 16), 0u);
  EXPECT_EQ(big[0], 0);
}

TEST(Conversions, Checksum) {
  uint64_t n = 0;
  strBlock ab = strFromView(u"ab");
  EXPECT_EQ(strChecksum(ab, &n, false), 293u);  // 1 × 0x61 + 2 × 0x62
  EXPECT_EQ(n, 2u);
  EXPECT_TRUE(memDAHasData(&ab));
  memStatistics before = memGetStatistics();
  EXPECT_EQ(strChecksum(strFromView(u"\u00E9", true), &n, false), 0xC3u + 2 * 0xA9u);  // over UTF-8 bytes
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(strChecksum(ab, nullptr, true), 293u);
  EXPECT_EQ(memGetStatistics().liveArrays, before.liveArrays - 1);  // both freed
}

}  // namespace
