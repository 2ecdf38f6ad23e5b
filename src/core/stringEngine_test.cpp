#include "core/stringEngine.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "logCapture.h"
#include "strBlocks.h"
#include "utf8Plain.h"

namespace {

using namespace std::string_literals;

using owned = ownedBlock;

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

// The conversions take blocks of units at a time and count before they
// convert; against a plain walk of one code point after the other, on random
// texts short and long (on both sides of the stack buffer's size), valid and
// not: the same units or bytes, in a block of the designed capacity.
TEST(Conversions, RandomTextsMatchAPlainWalk) {
  using testenv::plainFromUtf8;
  using testenv::plainToUtf8;
  auto room = [](uint64_t chars) { return chars < 50000 ? 3 * chars : 2 * chars + 10; };
  const char16_t pieces[] = {u'a', u'Z', u' ', u'\u00E9', u'\u07FF', u'\u0800', u'\u65E5', u'\uFFFD',
                             u'\xD83D', u'\xDE00', u'\xDBFF', u'\xDC00'};
  std::mt19937 g(77);
  for (int round = 0; round < 400; ++round) {
    const size_t lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 1023, 1024, 1025, 3000, 60000};
    size_t n = round < 39 ? lengths[round % 13] : g() % 2100;
    // Mostly ASCII in runs, as texts are.
    std::u16string t(n, u'x');
    for (auto& c : t) c = g() % 3 ? char16_t(u'a' + g() % 26) : pieces[g() % std::size(pieces)];
    owned s(t);
    DA u = strToUtf8(s.s);
    const std::string want = plainToUtf8(t);
    ASSERT_EQ(bytesOf(u), want) << n;
    if (!t.empty()) {
      EXPECT_EQ(u.capacity, room(want.size() + 20)) << n;
    }
    EXPECT_EQ(strViewToUtf8(t), want);
    memFreeDA(&u);

    // Valid bytes, then the same with a stray or cut byte somewhere.
    std::string bytes = want;
    if (round % 2 && !bytes.empty()) bytes[g() % bytes.size()] = char(0x80 + g() % 0x80);
    owned back(strFromUtf8(bytes.data(), bytes.size()));
    const std::u16string units = plainFromUtf8(bytes, false);
    ASSERT_EQ(back.text(), units) << n;
    if (!bytes.empty()) {
      EXPECT_EQ(back.s.capacity, room(units.size() + 3)) << n;
    }
    owned name(strFromFileName(bytes));
    ASSERT_EQ(name.text(), plainFromUtf8(bytes, true)) << n;
  }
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

// The file-name form of units made of pieces that meet the eight-unit steps
// of the ASCII runs at every offset: each unit or pair encoded alone, a lone
// U+DC80..U+DCFF as its byte, every other lone surrogate (also U+DC00..U+DC7F
// and a high one at the end) as U+FFFD, a pair whose low half lies in the
// escape range as its code point; short texts and one past the stack buffer.
TEST(Conversions, FileNameFormOfEveryKindOfUnit) {
  auto plain = [](std::u16string_view v) {
    std::string out;
    auto put = [&](char32_t cp) {
      if (cp < 0x80) {
        out += char(cp);
      } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
      } else {
        out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
      }
    };
    for (size_t i = 0; i < v.size(); ++i) {
      const char16_t c = v[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < v.size() && v[i + 1] >= 0xDC00 && v[i + 1] <= 0xDFFF) {
        put(0x10000 + ((char32_t(c) - 0xD800) << 10) + (v[++i] - 0xDC00));
      } else if (c >= 0xDC80 && c <= 0xDCFF) {
        out += char(c - 0xDC00);
      } else {
        put(c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
      }
    }
    return out;
  };
  const std::u16string pieces[] = {u"\xDCE9", u"\xDC80", u"\xDCFF", u"\xDC7F", u"\xDC00", u"\xD83D",
                                   u"\xD83D\xDE00", u"\xD800\xDC80", u"\xDBFF\xDFFF", u"\u00E9", u"\u65E5",
                                   u"\u07FF", u"\u0800", u"\uFFFF", u"\x7F"};
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    std::u16string t;
    for (int k = 0, n = 1 + int(rng() % 4); k < n; ++k) {
      t.append(rng() % 18, char16_t(u'a' + rng() % 26));
      t += pieces[rng() % std::size(pieces)];
    }
    if (round % 3 == 0) t.append(rng() % 10, u'z');
    if (round % 500 == 0) t = std::u16string(1100 + rng() % 20, u'q') + t;  // past the stack buffer
    ASSERT_EQ(strToFileName(std::u16string_view(t)), plain(t)) << round;
  }
  EXPECT_EQ(strToFileName(std::u16string_view()), "");
  EXPECT_EQ(strToFileName(std::u16string_view(u"\xD83D")), "\xEF\xBF\xBD");
}

// The two roads of the encoders (the baseline's steps and the wide one of
// processors with SSSE3) give the same bytes: texts of one kind of unit and
// of mixed kinds, cut at every length around the eight-unit blocks, the
// length from which the wide road takes blocks (128 units), the 40 units its
// blocks need behind them and the stack buffer's size, with a surrogate at
// every place in a block.
TEST(Conversions, EncoderRoadsGiveTheSameBytes) {
  const strUtf8RoadKind was = strUtf8Road();
  if (!strSetUtf8Road(strUtf8RoadKind::wide)) GTEST_SKIP() << "the processor has no SSSE3";
  struct bytesOfRoads {
    std::string text, name, view;
  };
  auto convert = [](std::u16string_view t, strUtf8RoadKind road) {
    EXPECT_TRUE(strSetUtf8Road(road));
    owned s(t);
    DA u = strToUtf8(s.s);
    bytesOfRoads out{bytesOf(u), strToFileName(t), strViewToUtf8(t)};
    memFreeDA(&u);
    return out;
  };
  auto check = [&](const std::u16string& t, const std::string& what) {
    const bytesOfRoads narrow = convert(t, strUtf8RoadKind::narrow), wide = convert(t, strUtf8RoadKind::wide);
    ASSERT_EQ(wide.text, narrow.text) << what << " " << t.size();
    ASSERT_EQ(wide.name, narrow.name) << what << " " << t.size();
    ASSERT_EQ(wide.view, narrow.text) << what << " " << t.size();
    ASSERT_EQ(narrow.view, narrow.text) << what << " " << t.size();
    ASSERT_EQ(narrow.text, testenv::plainToUtf8(t)) << what << " " << t.size();
  };
  const std::u16string pieces[] = {u"a",      u"\x7F",         u"\u00E9",       u"\u07FF",       u"\u0800",
                                   u"\u65E5", u"\uFFFF",       u"\uFFFD",       u"\xD83D\xDE00", u"\xDBFF\xDFFF",
                                   u"\xD83D", u"\xDE00",       u"\xDC80",       u"\xDCFF",       u"\xDC7F",
                                   u"\xD800\xDC80", u"\xD7FF",  u"\uE000"};
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (size_t n = 1010; n <= 1040; ++n) lengths.push_back(n);
  // One kind of unit, cut at every length (a pair may be cut in two).
  for (const auto& piece : pieces) {
    std::u16string run;
    while (run.size() < 1040) run += piece;
    for (size_t n : lengths) check(run.substr(0, n), "run");
  }
  // Mixed kinds at random, and a surrogate at each place of a block behind
  // ASCII or wider units.
  std::mt19937 g(5);
  for (int round = 0; round < 600; ++round) {
    std::u16string t;
    const size_t n = lengths[round % lengths.size()];
    while (t.size() < n) t += g() % 3 ? std::u16string(1, char16_t(u'a' + g() % 26)) : pieces[g() % std::size(pieces)];
    check(t.substr(0, n), "mixed");
  }
  for (const auto& filler : {u"x", u"\u00E9", u"\u65E5"}) {
    for (size_t at = 0; at < 24; ++at) {
      for (const auto& surrogate : {u"\xD83D\xDE00", u"\xD83D", u"\xDCE9"}) {
        std::u16string t;
        for (size_t k = 0; k < at; ++k) t += filler;
        t += surrogate;
        while (t.size() < 160) t += filler;
        check(t, "surrogate");
      }
    }
  }
  strSetUtf8Road(was);
}

TEST(Conversions, FileNameBytesAppendedInPlace) {
  liveBlocks live;
  // Decoded straight behind the text, invalid bytes kept, across growth.
  strBlock t = strFromView(u"ab", true);
  const std::string tail = "\xC3\xA9\xFF" + std::string(100000, 'x') + "\xF0\x9F\x98\x80\xC3";
  strAppendFileName(&t, tail);
  EXPECT_FALSE(strHasTempMark(t));
  EXPECT_EQ(strToFileName(t), "ab" + tail);
  EXPECT_EQ(strLength(t), 2u + 1 + 1 + 100000 + 2 + 1);
  strAppendFileName(&t, "");
  strAppendFileName(nullptr, "x");
  EXPECT_EQ(strLength(t), 100007u);
  memFreeDA(&t);
  // A target without text becomes the decoded block.
  strBlock empty = strFromView(u"");
  strAppendFileName(&empty, "caf\xC3\xA9");
  EXPECT_EQ(strView(empty), u"caf\u00e9");
  memFreeDA(&empty);
  strBlock none{};
  strAppendFileName(&none, "\x80");
  EXPECT_EQ(strView(none), u"\xDC80");
  memFreeDA(&none);
  EXPECT_EQ(live.delta(), 0);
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

// ---- the formatter ------------------------------------------------------------------------

template <class... A>
std::u16string fmt(const char16_t* f, const A&... a) {
  owned s(strFormat(f, a...));
  return s.text();
}

struct fmtCase {
  std::u16string got, want;
  int line;
};
#define ROW(want, ...) fmtCase{fmt(__VA_ARGS__), want, __LINE__}

std::vector<fmtCase> wideFormatTable() {
  owned block(u"in a block");
  return {
      // integers and MSVC's widths
      ROW(u"42|   42|42   |00042", u"%d|%5d|%-5d|%05d", 42, 42, 42, 42),
      ROW(u"+5  5 -7", u"%+d % d %i", 5, 5, -7),
      ROW(u"4294967295", u"%u", -1),
      ROW(u"4000000000 5", u"%lu %lu", 4000000000u, uint64_t(0x100000005)),  // l is 32 bits
      ROW(u"18446744073709551615", u"%llu", ~0ull),
      ROW(u"-9000000000 9000000000 deadbeefcafe", u"%I64d %I64u %I64x", int64_t(-9000000000), 9000000000ull,
          0xDEADBEEFCAFEull),
      ROW(u"-9000000000 9000000000", u"%Id %zu", int64_t(-9000000000), size_t(9000000000ull)),
      ROW(u"5 -1", u"%I32d %I32d", int64_t(0x100000005), ~0ull),
      ROW(u"0x0000abcd", u"%#010llx", 0xABCDull),
      ROW(u"0xff 010 0XFF 0 0", u"%#x %#o %#X %#x %#o", 255, 8, 255, 0, 0),
      ROW(u"4464 -5 65535 44", u"%hd %hd %hu %hhd", 70000, int16_t(-5), -1, 300),
      ROW(u"007||    -007|-0007", u"%.3d|%.0d|%8.3d|%05d", 7, 0, -7, -7),
      ROW(u"0000000000001234", u"%p", reinterpret_cast<void*>(0x1234)),
      ROW(u"   42|7   |7   |3.14|abc", u"%*d|%-*d|%*d|%.*f|%.*s", 5, 42, 4, 7, -4, 7, 2, 3.14159, 3, u"abcdef"),
      // texts: %s wide and %S narrow in a wide format, narrow through Windows-1252
      ROW(u"wide narr\u20AC a b c", u"%s %S %hs %ls %ws", u"wide", "narr\x80", "a", u"b", u"c"),
      ROW(u"read right", u"%s %S", "read", u"right"),  // the argument's type wins over the letter
      ROW(u"ab    |    ab|(null)|000ab", u"%-6s|%6.2s|%s|%05s", u"ab", u"abcdef",
          static_cast<const char16_t*>(nullptr), u"ab"),
      ROW(u"in a block!", u"%s!", block.s),
      ROW(u"Wnhl \u20AC\u263A", u"%c%C%hc%lc %c%c", u'W', 'n', 'h', u'l', char(0x80), 0x263A),
      ROW(u"100% %", u"100%% %"),
      // floating point, C locale
      ROW(u"3.500000 3.5 2.67 3. +2", u"%f %.1f %.2f %#.0f %+.0f", 3.5, 3.5, 2.675, 3.0, 2.5),
      ROW(u"1.234568e+04 1.234568E+04 1e+02", u"%e %E %.0e", 12345.678, 12345.678, 123.0),
      ROW(u"0.0001 1e-05 1.23457e+08 100000 1E-10 1.00000 0", u"%g %g %g %g %G %#g %g", 0.0001, 0.00001,
          123456789.0, 100000.0, 1e-10, 1.0, 0.0),
      ROW(u"-00003.142|  3.1|-0", u"%010.3f|%5.1f|%.0f", -3.14159, 3.14159, -0.0),
      ROW(u"0x1.0000000000000p+0 0x1.8p+1 0X1.8P+1", u"%a %.1a %.1A", 1.0, 3.0, 3.0),
      ROW(u"inf   nan INF -inf", u"%f %5f %F %e", INFINITY, NAN, INFINITY, -INFINITY),
      ROW(u"3.000000 3 -3", u"%f %d %d", 3, 3.9, -3.9),  // numbers convert between kinds
      // mismatches, missing arguments and unknown conversions are defined
      ROW(u"[][][1][]", u"[%d][%s][%d][%d]", u"text", 42, 1),
      ROW(u"[][]", u"[%f][%c]", "text", u"x"),
      ROW(u"%y %", u"%y %"),
      ROW(u"ab", u"a%nb", 0),
  };
}

TEST(Formatter, MsvcStyleFormats) {
  for (const auto& c : wideFormatTable()) EXPECT_EQ(c.got, c.want) << "line " << c.line;
}

TEST(Formatter, NarrowFormats) {
  EXPECT_EQ(strFormatAnsi("%s|%S|%ls|%hs", "n\x80", u"w\u20AC", u"x", "y"), "n\x80|w\x80|x|y");
  EXPECT_EQ(strFormatAnsi("%c%C %lu %llu %I64d", 'a', u'\u20AC', 7u, ~0ull, int64_t(-1)),
            "a\x80 7 18446744073709551615 -1");
  EXPECT_EQ(strFormatAnsi("%s is %.1f%%", u"e\u0301t\u00E9", 99.5), "\xE9t\xE9 is 99.5%");
  EXPECT_EQ(strFormatAnsi(nullptr), "");
}

TEST(Formatter, NoCutOnLongOutputAndFormats) {
  std::u16string big(5000, u'x');
  EXPECT_EQ(fmt(u"<%s>", big.c_str()).size(), 5002u);
  EXPECT_EQ(fmt(u"%3000d", 1).size(), 3000u);
  std::u16string longFormat(300, u'.');
  longFormat += u"%d";
  memStatistics before = memGetStatistics();
  owned s(strFormatStr(strFromView(longFormat, true), 7));  // the marked format is freed
  EXPECT_EQ(s.text(), std::u16string(300, u'.') + u"7");
  EXPECT_EQ(memGetStatistics().liveArrays, before.liveArrays + 1);
  owned arg(strFormat(u"%s!", strFromResource(72, false, true)));  // a marked block argument is freed
  EXPECT_EQ(arg.text(), u"Catalog!");
  EXPECT_EQ(memGetStatistics().liveArrays, before.liveArrays + 2);
  owned t(strFormatTemp(u"%d", 1));
  EXPECT_TRUE(strHasTempMark(t.s));
  EXPECT_EQ(t.s.capacity, 3 * (1 + 20u));  // room for the output + 20
}

// The literal text is copied eight units at a time as it is searched for the
// next conversion: runs of every length around conversions, in a format
// alone and appended to text already there.
TEST(Formatter, LiteralRunsOfEveryLength) {
  for (size_t n = 0; n <= 19; ++n) {
    const std::u16string run(n, u'a'), tail = std::u16string(n, u'z') + u"\u00E9";
    const std::u16string format = run + u"%d" + run + u"%%" + run + u"%S" + tail;
    const std::u16string want = run + u"42" + run + u"%" + run + u"b" + tail;
    EXPECT_EQ(fmt(format.c_str(), 42, "b"), want) << n;
    const fmtArg args[] = {fmtMake(42), fmtMake("b")};
    std::u16string out = u"before ";
    fmtWide(out, format, args, 2);
    EXPECT_EQ(out, u"before " + want) << n;
  }
}

TEST(Formatter, AMarkedBlockHandedInTwiceIsFreedOnce) {
  liveBlocks live;
  strBlock word = strFromView(u"ab", true);
  owned twice(strFormat(u"%s-%s", word, word));
  EXPECT_EQ(twice.text(), u"ab-ab");
  strBlock format = strFromView(u"%s!", true);
  owned itself(strFormatStr(format, format));  // the format as its own argument
  EXPECT_EQ(itself.text(), u"%s!!");
  EXPECT_EQ(live.delta(), 2);  // the two results; word and format freed once each

  // A block that is also the target is never freed, as argument or as format.
  strBlock t = strFromView(u"ab", true);
  strBlock sameBuffer = t;
  strAppendFormat(&t, u"%s%s", sameBuffer, sameBuffer);
  EXPECT_EQ(strView(t), u"ababab");
  strSetTempMark(&t);
  strAppendFormatStr(&t, t);
  EXPECT_EQ(strView(t), u"abababababab");
  strSetTempMark(&t);
  sameBuffer = t;
  strPrependFormatStr(&t, strFromView(u"%s|", true), sameBuffer);
  EXPECT_EQ(strLength(t), 25u);
  memFreeDA(&t);
  EXPECT_EQ(live.delta(), 2);
}

TEST(Formatter, GermanLocaleChangesNothing) {
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locales-all is needed";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 3.5);
  EXPECT_STREQ(probe, "3,5");  // the C library now uses the decimal comma
  EXPECT_EQ(fmt(u"%.1f %g %e", 3.5, 3.5, 3.5), u"3.5 3.5 3.500000e+00");
  EXPECT_EQ(strFormatAnsi("%.1f", 3.5), "3.5");
  EXPECT_EQ(fmt(u"%d %u", 1234567, 1234567u), u"1234567 1234567");
  owned a(strFromAnsi("\x80\xE9\x9F"));
  EXPECT_EQ(a.text(), u"\u20AC\u00E9\u0178");
  DA back = strToAnsi(a.s);
  EXPECT_EQ(bytesOf(back), "\x80\xE9\x9F");
  memFreeDA(&back);
  owned u(strFromUtf8("\xC3\xA9\xFF"));
  EXPECT_EQ(u.text(), u"\u00E9\uFFFD");
  std::setlocale(LC_ALL, "C");
}

// ---- the string table --------------------------------------------------------------------------

TEST(StringTable, TextsColonAndMissingIds) {
  logCapture log;
  owned c(strFromResource(72, true, true));
  EXPECT_EQ(c.text(), u"Catalog :");
  EXPECT_TRUE(strHasTempMark(c.s));
  owned v(strFromResource(8730));
  EXPECT_EQ(v.text(), u"various");
  EXPECT_TRUE(log.all().empty());

  owned may(strFromResource(8597));  // may be absent: no line
  EXPECT_EQ(strIsEmpty(may.s), 1);
  EXPECT_TRUE(log.all().empty());
  owned miss(strFromResource(12345, false, true));
  EXPECT_EQ(strIsEmpty(miss.s), 1);
  EXPECT_EQ(log.count("12.345"), 1u);

  owned f(strFromResourceFormat(8774, 12u));
  EXPECT_EQ(f.text(), u"was completed successfully in 12 seconds.");
  owned verb(strFromResource(8624));
  owned q(strFromResourceFormat(8623, verb.s, u"/a/b", u"denied"));
  EXPECT_EQ(q.text(), u"When copying /a/b the following error occurred : denied");
  owned m(strFromResourceFormatTemp(12346, 1));
  EXPECT_EQ(strIsEmpty(m.s), 1);
  EXPECT_TRUE(strHasTempMark(m.s));
  EXPECT_EQ(log.count("12.346"), 1u);
}

TEST(StringTable, AnsiTextsCutToTheBuffer) {
  char buf[16];
  EXPECT_EQ(uLoadText(72, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "Catalog");
  EXPECT_EQ(uLoadText(8623, buf, 5), 0);
  EXPECT_STREQ(buf, "When");
  EXPECT_EQ(uLoadText(12345, buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
}

TEST(Guids, ShapeAndUniqueness) {
  owned a(strNewGuid()), b(strNewGuid());
  std::u16string t = a.text();
  ASSERT_EQ(t.size(), 38u);
  EXPECT_EQ(t.front(), u'{');
  EXPECT_EQ(t.back(), u'}');
  for (size_t i = 1; i < 37; ++i) {
    if (i == 9 || i == 14 || i == 19 || i == 24) EXPECT_EQ(t[i], u'-') << i;
    else EXPECT_TRUE((t[i] >= u'0' && t[i] <= u'9') || (t[i] >= u'A' && t[i] <= u'F')) << i;
  }
  EXPECT_EQ(t[15], u'4');
  EXPECT_NE(t, b.text());
}

// ---- wide C-string helpers ----------------------------------------------------------------------

TEST(WideHelpers, FindNoCase) {
  struct {
    const char16_t *text, *pattern;
    int64_t pos;
  } cases[] = {
      {u"abc", u"abc", 0},   {u"ABC", u"abc", 0},  // equal length, other case: found
      {u"xABC", u"abc", 1},  {u"ab", u"abc", -1},     {u"xyz", u"q", -1},
      {u"\u00C9COLE", u"\u00E9cole", 0}, {nullptr, u"a", -1}, {u"a", nullptr, -1},
  };
  for (auto c : cases) EXPECT_EQ(strWideFindNoCase(c.text, c.pattern), c.pos);
}

// The length is taken eight units at a time from aligned blocks: texts of
// every length at every position in a block, with maxima around them.
TEST(WideHelpers, LengthsAtEveryPositionInABlock) {
  alignas(16) char16_t buf[64];
  for (size_t off = 0; off < 8; ++off)
    for (size_t len = 0; off + len < 63; ++len) {
      std::fill(std::begin(buf), std::end(buf), u'x');
      buf[off + len] = 0;
      for (uint64_t max : {uint64_t(0), uint64_t(1), uint64_t(len ? len - 1 : 0), uint64_t(len), uint64_t(len + 1),
                           uint64_t(7), uint64_t(8), uint64_t(9), UINT64_MAX})
        ASSERT_EQ(strWideLenN(buf + off, max), std::min<uint64_t>(len, max)) << off << " " << len << " " << max;
    }
}

TEST(WideHelpers, LengthsAndPrefixes) {
  EXPECT_EQ(strWideLenN(u"abc", 2), 2u);
  EXPECT_EQ(strWideLenN(u"abc", 10), 3u);
  EXPECT_EQ(strWideLenN(u"abc", 0), 0u);
  EXPECT_EQ(strWideLenN(nullptr, 5), 0u);
  EXPECT_TRUE(strWideHasPrefix(u"http://x", u"http"));
  EXPECT_FALSE(strWideHasPrefix(u"http://x", u"HTTP"));
  EXPECT_FALSE(strWideHasPrefix(u"htt", u"http"));
  EXPECT_FALSE(strWideHasPrefix(u"http://x", u"http", 3));  // the given length counts
  EXPECT_FALSE(strWideHasPrefix(u"", u"a"));
  EXPECT_FALSE(strWideHasPrefix(u"a", u""));
  uint64_t len = 99;
  EXPECT_TRUE(strWideHasPrefixOf3(u"ftp://h", u"http://", nullptr, u"ftp://", -1, &len));
  EXPECT_EQ(len, 6u);
  EXPECT_FALSE(strWideHasPrefixOf3(u"file:", u"http://", u"https://", u"ftp://", -1, &len));
  EXPECT_EQ(len, 0u);
}

TEST(WideHelpers, LocaleCompare) {
  logCapture log;
  EXPECT_EQ(strWideCompare(u"img9", u"img10", 1), -1);  // digits as numbers
  EXPECT_EQ(strWideCompare(u"Apple", u"apple", 0), 0);
  EXPECT_NE(strWideCompare(u"Apple", u"apple", 1), 0);
  EXPECT_EQ(strWideCompare(u"apple", u"\u00E1pple", 0), -1);  // accents count when case does not
  EXPECT_EQ(strWideCompare(u"b", u"a", 2), 1);
  EXPECT_TRUE(log.all().empty());
  EXPECT_EQ(strWideCompare(nullptr, u"a", 1), -2);
  EXPECT_EQ(log.all().size(), 1u);

  std::vector<std::thread> threads;  // each thread compares with its own collators
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i)
        if (strWideCompare(u"file2.txt", u"FILE10.txt", 0) != -1) ++wrong;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// ---- appending ---------------------------------------------------------------------------------

// Counts the blocks alive now against a starting point.
struct liveBlocks {
  uint32_t start = memGetStatistics().liveArrays;
  int64_t delta() const { return int64_t(memGetStatistics().liveArrays) - start; }
};

TEST(Appending, SourceBlocksAndTheFreeRule) {
  liveBlocks live;
  strBlock t{};
  strAppend(&t, strBlock{});
  EXPECT_EQ(strIsEmpty(t), -1);  // nothing to add: still unallocated
  strAppend(nullptr, strFromView(u"marked", true));
  strAppend(nullptr, strFromView(u"flagged"), true);
  EXPECT_EQ(live.delta(), 0);  // both freed without a target

  strAppend(&t, strFromView(u"abc", true));
  EXPECT_EQ(strView(t), u"abc");
  EXPECT_EQ(t.capacity, 3 * (3 + 10u));  // made for the text + 10 characters
  strBlock kept = strFromView(u"-");
  strAppend(&t, kept);
  strPrepend(&t, kept);
  EXPECT_EQ(strView(t), u"-abc-");
  EXPECT_TRUE(memDAHasData(&kept));  // neither marked nor flagged: the caller's
  strPrepend(&t, kept, true);
  EXPECT_EQ(strView(t), u"--abc-");

  strInsertAt(&t, 6, strFromView(u"!", true));  // at the length: appends
  strInsertAt(&t, 2, strFromView(u"[", true));
  strInsertAt(&t, 99, strFromView(u"never", true));  // beyond: nothing, but freed
  EXPECT_EQ(strView(t), u"--[abc-!");
  memFreeDA(&t);
  EXPECT_EQ(live.delta(), 0);
}

TEST(Appending, TheTargetLosesItsMarkAndMayBeItsOwnSource) {
  liveBlocks live;
  strBlock t = strFromView(u"ab", true);
  for (char byte : {'c', '\0'}) memAppendDA(&t, &byte);  // single elements: the mark stays
  EXPECT_TRUE(strHasTempMark(t));
  strAppendWide(&t, u"d");
  EXPECT_FALSE(strHasTempMark(t));
  EXPECT_EQ(strView(t), u"abcd");
  for (int i = 0; i < 6; ++i) strAppend(&t, t);  // the buffer moves while its own text is inserted
  EXPECT_EQ(strLength(t), 4u * 64);
  EXPECT_EQ(strView(t).substr(0, 8), u"abcdabcd");
  strSetTempMark(&t);
  strAppend(&t, t);  // marked, but it is the target: not freed
  EXPECT_EQ(strLength(t), 4u * 128);
  memFreeDA(&t);
  EXPECT_EQ(live.delta(), 0);
}

TEST(Appending, CStringsLinesAndConversions) {
  liveBlocks live;
  strBlock t{};
  strAppendWide(&t, nullptr);
  EXPECT_EQ(strIsEmpty(t), -1);
  strAppendWide(&t, u"");
  EXPECT_EQ(strIsEmpty(t), 1);  // an empty C string still gives a buffer
  memFreeDA(&t);

  strBlock line{};
  strAppendAnsiLine(&line, "one");
  strAppendAnsiLine(&line, "tw\xF6");
  strAppendUtf8Line(&line, "dr\xC3\xA9i", 5);
  strAppendUtf8(&line, "ignored", 0);
  EXPECT_EQ(strView(line), u"one\ntw\u00F6\ndr\u00E9i");
  strPrependAnsi(&line, "\x80 ");
  strPrependWide(&line, u">");
  strAppendAnsi(&line, "");
  EXPECT_EQ(strView(line), u">\u20AC one\ntw\u00F6\ndr\u00E9i");
  memFreeDA(&line);

  strBlock empty = strFromView(u"");
  strAppendAnsiLine(&empty, "x");
  EXPECT_EQ(strView(empty), u"x");
  memFreeDA(&empty);

  strBlock c{};
  strAppendWChar(&c, u'\u263A');
  EXPECT_EQ(c.capacity, 6u);
  strAppendChar(&c, char(0x80));
  strAppendChar(&c, 0);
  strAppendShort(&c, -5);
  strAppendDouble(&c, 3.5);
  EXPECT_EQ(strView(c), u"\u263A\u20AC-53.500000");
  strBlock d{};
  strAppendDouble(&d, 1e300);  // 301 digits and six decimals, all of them
  EXPECT_EQ(strLength(d), 308u);
  memFreeDA(&c);
  memFreeDA(&d);
  EXPECT_EQ(live.delta(), 0);
}

TEST(Appending, FormatsAndResources) {
  logCapture log;
  liveBlocks live;
  strBlock t{};
  strAppendFormat(&t, u"%s=%d", u"n", 5);
  strAppendFormat(&t, u"%s", std::u16string(3000, u'x').c_str());
  EXPECT_EQ(strLength(t), 3003u);  // no cut at 2,047
  memFreeDA(&t);

  std::u16string longFormat = std::u16string(300, u'.') + u"%d";
  strAppendFormatStr(&t, strFromView(longFormat, true), 1);
  EXPECT_EQ(strLength(t), 301u);  // the whole format, then freed
  strPrependFormatStr(&t, strFromView(u"<%S>", true), "p");
  EXPECT_EQ(strView(t).substr(0, 4), u"<p>.");
  memFreeDA(&t);
  EXPECT_EQ(live.delta(), 0);
  // Returned at once, nothing freed: an empty or unallocated format, or no
  // target. The marked blocks stay the caller's.
  strBlock empty = strFromView(u"", true), format = strFromView(u"%s", true), arg = strFromView(u"a", true);
  strAppendFormatStr(&t, empty, arg);
  strPrependFormatStr(&t, strBlock{}, arg);
  strAppendFormatStr(nullptr, format, arg);
  strPrependFormatStr(nullptr, format, arg);
  EXPECT_EQ(strIsEmpty(t), -1);
  EXPECT_EQ(strIsEmpty(empty), 1);
  EXPECT_EQ(strView(format), u"%s");
  EXPECT_EQ(strView(arg), u"a");
  EXPECT_EQ(live.delta(), 3);
  strAppendFormatStr(&t, format, arg);  // used: both freed
  EXPECT_EQ(strView(t), u"a");
  memFreeDA(&empty);
  memFreeDA(&t);
  EXPECT_EQ(live.delta(), 0);

  strPrependResource(&t, uint32_t(-1));
  strAppendResourceFormat(&t, uint32_t(-1), 1);
  EXPECT_EQ(strIsEmpty(t), -1);
  EXPECT_TRUE(log.all().empty());
  strAppendResourceFormat(&t, 8917, 22105u);
  strPrependResource(&t, 72, true);
  strAppendResource(&t, 8207);
  EXPECT_EQ(strView(t), u"Catalog :failed. Insufficient free Temp disc space. (22105)Items");
  strAppendResourceFormat(&t, 12348);  // missing: nothing added, no line
  EXPECT_TRUE(log.all().empty());
  strAppendResource(nullptr, 12347);  // made and logged before the target is looked at
  EXPECT_EQ(log.count("12.347"), 1u);
  memFreeDA(&t);
  EXPECT_EQ(live.delta(), 0);
}

}  // namespace
