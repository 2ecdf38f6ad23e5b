/*
 * Checks the string markup routines on UTF-16 texts: entity coding, URL escaping, light XML
 * reading and writing, title cleaning and the conversion of RTF to plain text. Most tests walk a
 * table of inputs and expected outputs; in-place routines run through a helper that builds a
 * block, lets the routine edit it and copies the text out. Routines that return a block have it
 * wrapped in an owner that frees it when the scope ends. Blocks marked as temporary belong to the
 * routine called, so a fresh one is made for each call. An unallocated block and an allocated
 * empty one are different results, and many checks depend on telling them apart.
 */
#include "core/stringMarkup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logCapture.h"

namespace {

// A block holding the text, freed at the end of the test.
struct owned {
  // Made without the temporary mark, so a routine that reads this block leaves its release to the
  // destructor.
  explicit owned(std::u16string_view v) : s(strFromView(v)) {}
  // Takes over a block that a routine returned. It may be unallocated, which is how several tests
  // receive "nothing found".
  explicit owned(strBlock b) : s(b) {}
  owned() = default;
  ~owned() { memFreeDA(&s); }
  // A copy would hold the same block and both destructors would free it. Code that wants to
  // exchange contents swaps the inner blocks instead.
  owned(const owned&) = delete;
  owned& operator=(const owned&) = delete;
  std::u16string text() const { return std::u16string(strView(s)); }
  // strIsEmpty gives -1 for a block that was never allocated, which sets it apart from an
  // allocated block without characters. Comparing text() with an empty string cannot show that
  // difference.
  bool allocated() const { return strIsEmpty(s) != -1; }
  // Open to the tests because the routines take its address and may put another block in its
  // place; the destructor frees whatever it holds at the end.
  strBlock s{};
};

// Tags, names and values are handed over marked, as callers do: the routine
// releases them (a leak or a double release shows under the sanitizers).
strBlock tmp(std::u16string_view v) { return strFromView(v, true); }

// The designed decoding (a backslash keeps the entity behind it).
void decode(strBlock* s) { strDecodeEntities(s); }
// The one-argument wrappers are needed because default arguments are not part of a function's
// type: passed directly to edited, strEncodeEntities could not be called with the block alone.
void encodeNames(strBlock* s) { strEncodeEntities(s); }
void encodeXml(strBlock* s) { strEncodeEntities(s, entityEncoding::xmlNumeric); }

// Runs f on a fresh block holding a copy of the input and returns the result as a string of its
// own, so nothing refers to the block once the owner frees it. Calls can therefore be nested to
// test a round trip.
template <class F>
std::u16string edited(std::u16string_view in, F f) {
  owned s(in);
  f(&s.s);
  return s.text();
}

// ---- entities ----------------------------------------------------------------------

TEST(Entities, EncodingTableRoundTrips) {
  // The rows below 0x80 are the five characters whose entity names XML itself defines. The three
  // encoders differ in how they treat the rows above that, and the loop uses 0x80 as the dividing
  // line.
  struct {
    char16_t c;
    const char16_t* entity;
  } table[] = {
      {0x22, u"&quot;"},    {0x26, u"&amp;"},    {0x27, u"&apos;"},    {0x3C, u"&lt;"},      {0x3E, u"&gt;"},
      {0xA1, u"&iexcl;"},   {0xA2, u"&cent;"},   {0xA3, u"&pound;"},   {0xA7, u"&sect;"},    {0xA9, u"&copy;"},
      {0xAB, u"&laquo;"},   {0xAE, u"&reg;"},    {0xB0, u"&deg;"},     {0xB1, u"&plusmn;"},  {0xB6, u"&para;"},
      {0xB7, u"&middot;"},  {0xBB, u"&raquo;"},  {0xBC, u"&frac14;"},  {0xBD, u"&frac12;"},  {0xBE, u"&frac34;"},
      {0xC9, u"&Eacute;"},  {0xE1, u"&aacute;"}, {0xE9, u"&eacute;"},  {0x2013, u"&ndash;"}, {0x2014, u"&mdash;"},
      {0x2018, u"&lsquo;"}, {0x2019, u"&rsquo;"}, {0x201A, u"&sbquo;"}, {0x201C, u"&ldquo;"}, {0x201D, u"&rdquo;"},
      {0x201E, u"&bdquo;"}, {0x2020, u"&dagger;"}, {0x2021, u"&Dagger;"}, {0x2022, u"&bull;"}, {0x2026, u"&hellip;"},
      {0x2032, u"&prime;"}, {0x2033, u"&Prime;"}, {0x20AC, u"&euro;"},  {0x2122, u"&trade;"}, {0x2153, u"&frac13;"},
      {0x2248, u"&asymp;"}, {0x2260, u"&ne;"},    {0x2264, u"&le;"},    {0x2265, u"&ge;"},
  };
  for (auto e : table) {
    std::u16string one(1, e.c);
    EXPECT_EQ(edited(one, encodeNames), e.entity) << int(e.c);
    // For XML the set goes out as decimal references, which decode the same.
    const std::string ref = "&#" + std::to_string(int(e.c)) + ";";
    // The five XML names stay names, while a character such as U+00A9 is expected as "&#169;".
    // Copying the narrow string unit by unit is enough because a reference holds ASCII characters
    // alone.
    const std::u16string numeric = e.c < 0x80 ? std::u16string(e.entity) : std::u16string(ref.begin(), ref.end());
    EXPECT_EQ(edited(one, encodeXml), numeric) << int(e.c);
    EXPECT_EQ(edited(numeric, decode), one) << int(e.c);
    // Every entity decodes to its own character, so encoded texts come back whole.
    EXPECT_EQ(edited(e.entity, decode), one) << int(e.c);
    bool basic = e.c < 0x80;
    // The basic encoder touches just the five: 0x26 becomes "&amp;", while 0xE9 comes back as it
    // went in.
    EXPECT_EQ(edited(one, strEncodeBasicEntities), basic ? std::u16string(e.entity) : one) << int(e.c);
  }
}

// Encoding twice is not the same as encoding once: "&amp;" becomes "&amp;amp;", so a text must be
// encoded once per write. The full form also leaves a character it has no name for, here U+00F6,
// as it stands.
TEST(Entities, EncoderRules) {
  struct {
    const char16_t* in;
    const char16_t* full;
    const char16_t* basic;
  } cases[] = {
      {u"a\tb\x01", u"ab", u"a\tb\x01"},                 // control characters go in the long form only
      {u"l1\nl2\r", u"l1\nl2\r", u"l1\nl2\r"},           // line breaks stay
      {u"\u00F6\u00E9", u"\u00F6&eacute;", u"\u00F6\u00E9"},
      {u"AT&amp;T &quot;", u"AT&amp;amp;T &amp;quot;", u"AT&amp;amp;T &amp;quot;"},  // every & is encoded
      {u"x&", u"x&amp;", u"x&amp;"},
  };
  for (auto c : cases) {
    EXPECT_EQ(edited(c.in, encodeNames), c.full);
    EXPECT_EQ(edited(c.in, strEncodeBasicEntities), c.basic);
  }
  // Neither direction may turn an unallocated block into an allocated empty one, since callers can
  // tell the two apart.
  owned none;
  strEncodeEntities(&none.s);
  strDecodeEntities(&none.s);
  EXPECT_FALSE(none.allocated());
}

// What XML 1.0 does not allow goes out as U+FFFD; a surrogate pair stays.
TEST(Entities, XmlFormKeepsTheTextXml) {
  struct {
    std::u16string in, out;
  } cases[] = {
      {u"a\tb\x01\r\n", u"ab\r\n"},
      {u"&copy; &x", u"&amp;copy; &amp;x"},
      {std::u16string{u'x', char16_t(0xDC81), u'y'}, u"x\uFFFDy"},
      {std::u16string{char16_t(0xD83D)}, u"\uFFFD"},
      {std::u16string{char16_t(0xD83D), char16_t(0xDE00)}, std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, u"\uFFFD\uFFFD"},
      {u"\uFFFE\uFFFF\u00F6", u"\uFFFD\uFFFD\u00F6"},
  };
  for (const auto& c : cases) EXPECT_EQ(edited(c.in, encodeXml), c.out);
  owned element;
  // Because the value begins with "<", a line break follows the start tag. U+2014 is 8212 in
  // decimal, and the quotes around names play no part here.
  xmlWriteElementEncoded(&element.s, strFromView(u"<b>\u2014", true), strFromAnsi("t", 0, true), false,
                         entityEncoding::xmlNumeric);
  EXPECT_EQ(element.text(), u"<t>\n&lt;b&gt;&#8212;</t>\n");
}

// The decoder makes one pass and does not look again at what it produced, so "&amp;lt;" ends as
// "&lt;" and not as "<". Among the references left alone, 0xD800 is half of a surrogate pair and
// 1114112 is 0x110000, one past the last code point.
TEST(Entities, DecoderRules) {
  struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"&amp;amp;", u"&amp;"},  // decoded once
      {u"&amp;lt;", u"&lt;"},
      {u"&#62;&#062;&gt;", u">>>"},
      {u"&#65;&#x41;&#X41;&#x0041;", u"AAAA"},  // numeric references outside the table too
      {u"&#x00a9;&#xA9;", u"\u00A9\u00A9"},
      {u"&#x1F600;", u"\U0001F600"},
      {u"\\&lt;", u"\\&lt;"},  // a backslash keeps the entity behind it
      {u"a&nbsp;b&#160;c", u"a b c"},
      {u"&ne;&le;&#8800;", u"\u2260\u2264\u2260"},
      {u"x&shy;y&ZeroWidthSpace;z&#x00AD;", u"xyz"},
      {u"&mdash;&#8212;&euro;&half;", u"\u2014\u2014\u20AC\u00BD"},
      // Left as they stand: no end, no name, unknown names, wrong case, no valid code point.
      {u"a&", u"a&"},
      {u"&lt b", u"&lt b"},
      {u"&;&#;&#x;&#xZZ;", u"&;&#;&#x;&#xZZ;"},
      {u"&ouml;&LT;", u"&ouml;&LT;"},
      {u"&#0;&#xD800;&#1114112;", u"&#0;&#xD800;&#1114112;"},
  };
  for (auto c : cases) EXPECT_EQ(edited(c.in, decode), c.out) << std::u16string(c.in).size();
}

// Texts our writers encoded come back whole however often they go round.
TEST(Entities, OwnTextsWithBackslashesSurviveEveryRound) {
  // The basic encoder turns "a\&b" into "a\&amp;b". A decoder that honours the backslash would
  // leave that entity standing, and the next round would encode its "&" again, so the text would
  // grow each time. The decoder for own texts has to ignore the backslash.
  for (const char16_t* t : {u"a\\&b", u"a\\<b", u"C:\\&x", u"\\&amp;"}) {
    std::u16string text = t;
    for (int round = 0; round < 10; ++round)
      text = edited(edited(text, strEncodeBasicEntities), strDecodeOwnEntities);
    EXPECT_EQ(text, t);
  }
  EXPECT_EQ(edited(u"a\\&amp;b", decode), u"a\\&amp;b") << "the designed decoder keeps it";
}

TEST(Entities, MarkupSurvivesEncodeAndDecode) {
  // The text already contains entities, and these must come back as entities: "&#60;" goes out as
  // "&amp;#60;" and one decoding pass restores it. It holds no backslash, so the designed decoder
  // is sufficient.
  const std::u16string text = u"<kwd>Tom & \"Jerry\"</kwd> &amp; 'x' \u00E9\u20AC\u2260 &#60;";
  EXPECT_EQ(edited(edited(text, strEncodeBasicEntities), decode), text);
  EXPECT_EQ(edited(edited(text, encodeNames), decode), text);
}

// ---- URL texts -----------------------------------------------------------------------

TEST(Url, Unescape) {
  // The bytes C3 A9 form one UTF-8 sequence and give U+00E9. A lone E9 is not valid UTF-8, so its
  // value is taken as the character code and gives the same letter.
  struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"a%20b", u"a b"},
      {u"caf%C3%A9", u"caf\u00E9"},     // UTF-8 bytes make one character
      {u"caf%E9", u"caf\u00E9"},        // a byte outside UTF-8 stands for itself
      {u"%41%4a+%zz%4", u"AJ+%zz%4"},   // + stays; incomplete escapes stay
      {u"%25" u"41", u"%41"},           // decoded once
  };
  for (auto c : cases) {
    owned src(c.in);
    // The copying form and the in-place form must agree, and the copying form must leave an
    // unmarked source as it was.
    owned copy(strUrlUnescape(src.s));
    EXPECT_EQ(copy.text(), c.out);
    EXPECT_EQ(src.text(), c.in);  // the source keeps its escapes
    EXPECT_EQ(edited(c.in, strUrlUnescapeInPlace), c.out);
  }
  owned none(strUrlUnescape(strBlock{}));
  EXPECT_FALSE(none.allocated());
}

// Letters, digits and "-", ".", "_", "~" pass unchanged, while separators such as "/", "?" and "&"
// are escaped too. A whole address passed through this would lose its structure; it suits a single
// component. "+" must become "%2B".
TEST(Url, EscapeIsOneComponentWithoutCut) {
  EXPECT_EQ(edited(u"a b&c=d?e#f+g/h%i~j-k.l_m", strUrlEscapeInPlace),
            u"a%20b%26c%3Dd%3Fe%23f%2Bg%2Fh%25i~j-k.l_m");
  EXPECT_EQ(edited(u"M\u00FCnchen \u20AC", strUrlEscapeInPlace), u"M%C3%BCnchen%20%E2%82%AC");

  // 2,000 characters are escaped whole and come back whole.
  std::u16string longText;
  // The unit has 5 characters, so 400 of them make 2,000. Escaped, one unit is "a%26b%20%C3%A9"
  // with 14 characters, which makes 5,600 in all.
  for (int i = 0; i < 400; ++i) longText += u"a&b \u00E9";
  ASSERT_EQ(longText.size(), 2000u);
  std::u16string escaped = edited(longText, strUrlEscapeInPlace);
  EXPECT_EQ(escaped.size(), 400u * std::u16string(u"a%26b%20%C3%A9").size());
  EXPECT_EQ(edited(escaped, strUrlUnescapeInPlace), longText);
}

// ---- light XML: readers ----------------------------------------------------------------

struct elementCase {
  const char16_t* text;
  // Whether the caller hands over a block for the attributes. This also changes the choice of
  // element: without it a plain start tag anywhere ahead is preferred, with it the first element
  // in the text is taken.
  bool withAttrs;
  // When set, an element without a closing tag gives no text; otherwise the rest of the text may
  // stand in for it.
  bool strict;
  const char16_t* result;  // null: unallocated
  // Can be true although no text is returned: the strict reading of "<a>x" finds the element but
  // has no end for it.
  bool found;
  const char16_t* attrs;   // null: left untouched
};

TEST(Xml, ElementText) {
  std::u16string long2048(2047, u'x');
  elementCase cases[] = {
      {u"<a>x</a>", false, true, u"x", true, nullptr},
      {u"<A>x</A>", false, true, nullptr, false, nullptr},
      {u"<a b=\"1\">x</a>", true, true, u"x", true, u"b=\"1\""},
      {u"<a b=\"1\">x</a>", false, true, u"x", true, nullptr},  // no plain start tag: the other form
      {u"<a b=\"1\"/>", true, true, u"", true, u"b=\"1\"/"},
      {u"<a/>", true, false, nullptr, false, nullptr},
      {u"<a>x", false, true, nullptr, true, nullptr},
      {u"<a>x", false, false, u"x", true, nullptr},
      {u"<a><a>x</a></a>", false, true, u"<a>x", true, nullptr},
      {u"<ab>y</ab><a>x</a>", false, true, u"x", true, nullptr},  // a longer name is another element
      {u"<a k=\"1\">x</a><a>y</a>", false, true, u"y", true, nullptr},  // without attributes wanted, plain wins
      {u"<a k=\"1\">x</a><a>y</a>", true, true, u"x", true, u"k=\"1\""},
      {u"<a>y</a><a k=\"1\">x</a>", true, true, u"y", true, nullptr},
      {u"<a k=\"</a>\">x</a>", true, true, u"\">x", true, u"k=\"</a"},  // a closing tag inside the start tag
      {u"<a k=\"1\"", true, false, nullptr, false, nullptr},           // the start tag is cut off
      {u"<a></a>", false, true, u"", true, nullptr},
  };
  for (const auto& c : cases) {
    owned text(c.text);
    owned attrs;
    // Starts as the opposite of what is expected, so a reader that forgets to write the flag fails
    // the check.
    bool found = !c.found;
    owned r(xmlElementText(text.s, tmp(u"a"), false, 0, c.withAttrs ? &attrs.s : nullptr, c.strict, &found));
    SCOPED_TRACE(std::string(strToFileName(text.s)));
    EXPECT_EQ(found, c.found);
    if (c.result) {
      // An empty element must give an allocated block, and text() alone would not reveal a missing
      // one.
      EXPECT_TRUE(r.allocated());
      EXPECT_EQ(r.text(), c.result);
    } else {
      EXPECT_FALSE(r.allocated());
    }
    if (c.attrs) EXPECT_EQ(attrs.text(), c.attrs);
    else EXPECT_FALSE(attrs.allocated());
  }

  // Without a closing tag the rest counts only when fewer than 2,048 characters follow.
  for (size_t extra : {size_t(0), size_t(1)}) {
    // The count includes the start tag: three characters of "<a>" and 2,044 letters make 2,047,
    // which is accepted. One letter more makes 2,048 and nothing is returned.
    owned text(u"<a>" + long2048.substr(0, 2047 - 3 + extra));
    owned r(xmlElementText(text.s, tmp(u"a"), false, 0, nullptr, false, nullptr));
    EXPECT_EQ(r.allocated(), extra == 0) << extra;
  }
}

TEST(Xml, ElementTextFromAPositionAndDecoded) {
  owned text(u"<a>1</a><a q=\"&lt;\">&lt;2&amp;lt;</a>");
  // No plain start tag follows position 1, so the element with attributes is taken even though no
  // attributes are asked for.
  owned r1(xmlElementText(text.s, tmp(u"a"), false, 1, nullptr, true, nullptr));
  EXPECT_EQ(r1.text(), u"&lt;2&amp;lt;");  // the start position passed the first element
  owned attrs;
  // The decode flag covers the attribute text as well as the element text, and each is decoded
  // once.
  owned r2(xmlElementText(text.s, tmp(u"a"), true, 1, &attrs.s, true, nullptr));
  EXPECT_EQ(r2.text(), u"<2&lt;");
  EXPECT_EQ(attrs.text(), u"q=\"<\"");
  bool found = true;
  // A negative start position finds nothing, and the flag is still written: it was true before the
  // call.
  owned r3(xmlElementText(text.s, tmp(u"a"), false, -1, nullptr, true, &found));
  EXPECT_FALSE(r3.allocated());
  EXPECT_FALSE(found);
}

TEST(Xml, AttributeValue) {
  struct {
    const char16_t* text;
    const char16_t* name;
    const char16_t* value;  // null: unallocated
  } cases[] = {
      {u"<i catid=\"5\" id=\"7\">", u"id", u"7"},  // the end of a longer name is not the name
      {u"<i catid=\"5\" id='7'>", u"id", u"7"},
      {u"<i id = \"7\">", u"id", nullptr},
      {u"id=\"&amp; raw\"", u"id", u"&amp; raw"},
      {u"<i id=\"7>", u"id", nullptr},            // unclosed: the other quoting is not tried
      {u"<i\tid=\"3\" lat=\"1.5\"/>", u"lat", u"1.5"},
      {u"<i id=\"\">", u"id", u""},
  };
  for (auto c : cases) {
    owned text(c.text);
    // Double quotes are tried before single ones. In the second row the double-quoted match is
    // inside "catid" and does not count, so the single-quoted "id" is found. Blanks around "=" are
    // not accepted, and the value comes back undecoded.
    owned v(xmlAttributeValue(text.s, tmp(c.name)));
    if (c.value) EXPECT_EQ(v.text(), c.value) << strToFileName(text.s);
    else EXPECT_FALSE(v.allocated()) << strToFileName(text.s);
  }
}

// Unlike the reader for a single element, this one does not prefer plain start tags: both forms
// count in the order in which they stand, and n starts at 1.
TEST(Xml, NthElementCountsInDocumentOrder) {
  owned text(u"<i k=\"0\">0</i><i>1</i><i>2</i><i k=\"3\"/>");
  const char16_t* expected[] = {u"0", u"1", u"2", u""};
  const char16_t* attrs[] = {u"k=\"0\"", u"", u"", u"k=\"3\"/"};
  for (uint32_t n = 1; n <= 4; ++n) {
    owned a;
    int64_t pos = 0;
    // The position is both input and output: the search starts there, and on success it is set to
    // the "<" of the element found.
    owned r(xmlNthElementText(text.s, tmp(u"i"), n, &pos, &a.s));
    EXPECT_EQ(r.text(), expected[n - 1]) << n;
    EXPECT_EQ(a.text(), attrs[n - 1]) << n;
    EXPECT_EQ(strView(text.s).substr(size_t(pos), 2), u"<i") << n;
  }
  // The elements begin at 0, 14, 22 and 30, so a search from 5 passes the first one and a fourth
  // cannot exist.
  int64_t pos = 5;
  owned a;
  owned none(xmlNthElementText(text.s, tmp(u"i"), 5, nullptr, nullptr));
  owned none2(xmlNthElementText(text.s, tmp(u"i"), 4, &pos, &a.s));  // only three from position 5
  EXPECT_FALSE(none.allocated());
  EXPECT_FALSE(none2.allocated());
  EXPECT_EQ(pos, 5);  // outputs untouched
  EXPECT_FALSE(a.allocated());
  owned zero(xmlNthElementText(text.s, tmp(u"i"), 0, nullptr, nullptr));
  EXPECT_FALSE(zero.allocated());

  // The walk with a running position: n = 1 first, then n = 2 from where it stood.
  std::vector<std::u16string> seen;
  int64_t at = 0;
  // After a hit the position stands on the element just read, so asking for the first again would
  // return the same one for ever; the second from there is the next. The loop ends on an
  // unallocated block, not on an empty text, because the self-closed last element is a valid empty
  // result.
  for (uint32_t n = 1;; n = 2) {
    owned r(xmlNthElementText(text.s, tmp(u"i"), n, &at, nullptr));
    if (!r.allocated()) break;
    seen.push_back(r.text());
  }
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"0", u"1", u"2", u""}));
}

TEST(Xml, ForEachVisitsPlainElementsInOrder) {
  struct collect {
    // The element is copied out and not released here. The user pointer carries the vector, since
    // a plain function pointer cannot capture it.
    static void add(const strBlock& e, void* user) {
      static_cast<std::vector<std::u16string>*>(user)->emplace_back(strView(e));
    }
  };
  struct {
    const char16_t* text;
    std::vector<std::u16string> seen;
  } cases[] = {
      {u"<i>1</i><i k=\"2\">2</i><i>3</i>", {u"1", u"3"}},
      {u"<i></i><ii>x</ii><i>&amp;</i><i>4", {u"", u"&amp;"}},  // raw; an unclosed element ends the walk
      {u"", {}},
  };
  for (const auto& c : cases) {
    owned text(c.text);
    std::vector<std::u16string> seen;
    xmlForEachElement(text.s, tmp(u"i"), &collect::add, &seen);
    EXPECT_EQ(seen, c.seen);
  }
}

// Replacing encodes the new value and adds a line break behind the closing tag, which the old
// element need not have had. An element without a closing tag reaches to the end of the text, so
// "x<a>1" shrinks to "x".
TEST(Xml, SpanRemoveAndReplace) {
  struct {
    const char16_t* in;
    const char16_t* removed;
    const char16_t* replaced;
  } cases[] = {
      {u"x<a>1</a>y", u"xy", u"x<a>2 &lt;b&gt;</a>\ny"},
      {u"x<a k=\"1\"/>y", u"xy", u"x<a>2 &lt;b&gt;</a>\ny"},
      {u"x<a>1", u"x", u"x<a>2 &lt;b&gt;</a>\n"},
      {u"x<b>1</b>y", u"x<b>1</b>y", u"x<b>1</b>y"},  // no such element: unchanged, nothing added
  };
  for (auto c : cases) {
    EXPECT_EQ(edited(c.in, [](strBlock* s) { xmlRemoveElement(s, tmp(u"a")); }), c.removed);
    // Value and name are both marked, so the routine has to release them even in the row where no
    // element matches.
    EXPECT_EQ(edited(c.in, [](strBlock* s) { xmlReplaceElement(s, tmp(u"2 <b>"), tmp(u"a")); }), c.replaced);
  }
  EXPECT_EQ(edited(u"x<a>1</a>y", [](strBlock* s) { xmlReplaceElement(s, tmp(u"2"), tmp(u"a")); }), u"x<a>2</a>\ny");
  // The first element takes 8 characters and the second 10, so the third starts at 18. The search
  // from 1 passes over the element with attributes at 8.
  owned text(u"<a>1</a><a k=\"2\"/><a>3");
  int64_t s = 0, e = 0;
  EXPECT_TRUE(xmlElementSpan(text.s, tmp(u"a"), 1, &s, &e));
  EXPECT_EQ(s, 18);  // the plain start tag is preferred
  EXPECT_EQ(e, -1);  // its closing tag is missing
  // A failed search does write its outputs, as -1 and 0, whereas the search for the n-th element
  // leaves them alone.
  EXPECT_FALSE(xmlElementSpan(text.s, tmp(u"b"), 0, &s, &e));
  EXPECT_EQ(s, -1);
  EXPECT_EQ(e, 0);
}

TEST(Xml, PlistStringArray) {
  struct entries {
    // The entries are not terminated strings, so the length must be used. They hold UTF-8: U+00E9
    // arrives as the two bytes C3 A9. Returning true lets the walk go on.
    static bool add(uint32_t id, uint32_t type, uint32_t length, const uint8_t* data, void* ctx) {
      EXPECT_EQ(type, 0u);
      static_cast<std::vector<std::pair<uint32_t, std::string>>*>(ctx)->emplace_back(
          id, std::string(reinterpret_cast<const char*>(data), length));
      return true;
    }
  };
  using list = std::vector<std::pair<uint32_t, std::string>>;
  struct {
    const char16_t* text;
    list expected;
    bool made;
  } cases[] = {
      {u"<key>brnIgnoreFolders</key><array><string>a</string><string></string><string>b</string></array>",
       {{0, "a"}, {1, ""}, {2, "b"}}, true},
      {u"<dict><key>other</key><array><string>x</string></array>"
       u"<key>brnIgnoreFolders</key>\n<array>\n<string>R&amp;D</string>\n<string>\u00E9t\u00E9</string>\n</array></dict>",
       {{0, "R&D"}, {1, "\xC3\xA9t\xC3\xA9"}}, true},
      // Plain XML: a backslash before an entity is only a backslash.
      {u"<key>brnIgnoreFolders</key><array><string>C:\\&amp;x</string></array>", {{0, "C:\\&x"}}, true},
      {u"<key>brnIgnoreFolders</key><array></array>", {}, false},
      {u"<key>brnIgnoreFolders</key><array><string>a</string>", {}, false},  // the array is not closed
      {u"<key>textFileSuffixes</key><array><string>a</string></array>", {}, false},
  };
  for (const auto& c : cases) {
    owned text(c.text);
    // Ids count from 0 and an empty string keeps its place in the list. A missing key, an empty
    // array and an unclosed array all give a result without data, so the caller cannot tell them
    // apart.
    FDA f = xmlPlistStringArray(text.s, tmp(u"brnIgnoreFolders"));
    EXPECT_EQ(f.data != nullptr, c.made) << strToFileName(text.s);
    list seen;
    if (f.data) memWalkFDA(&f, &seen, &entries::add);
    EXPECT_EQ(seen, c.expected) << strToFileName(text.s);
    memFreeFDA(&f);
  }
}

// ---- light XML: writers ------------------------------------------------------------------

TEST(Xml, Writers) {
  // Starts from an unallocated target, so each writer must be able to create the block as well as
  // append to it.
  auto write = [](auto f) {
    owned t;
    f(&t.s);
    return t.text();
  };
  EXPECT_EQ(write([](strBlock* t) { xmlWriteElement(t, tmp(u"a & b"), tmp(u"t")); }), u"<t>a &amp; b</t>\n");
  EXPECT_EQ(write([](strBlock* t) { xmlWriteElement(t, tmp(u"<x/>"), tmp(u"t")); }), u"<t>&lt;x/&gt;</t>\n");
  EXPECT_EQ(write([](strBlock* t) { xmlWriteElement(t, strBlock{}, tmp(u"t")); }), u"<t></t>\n");
  // The attribute block is allocated but empty, and the blank in front of it is still written,
  // giving "<t >". It carries no mark, so the last argument asks the writer to release it.
  EXPECT_EQ(write([](strBlock* t) {
              strBlock attrs = strFromView(u"");
              xmlWriteElement(t, tmp(u"v"), tmp(u"t"), false, &attrs, true);
            }),
            u"<t >v</t>\n");
  EXPECT_EQ(write([](strBlock* t) {
              strBlock attrs = tmp(u"name=\"A\"");
              xmlWriteElementRaw(t, tmp(u"<kwd>x</kwd>\n"), tmp(u"kwg1"), false, &attrs);
            }),
            u"<kwg1 name=\"A\">\n<kwd>x</kwd>\n</kwg1>\n");
  EXPECT_EQ(write([](strBlock* t) { xmlWriteElementRaw(t, tmp(u"a & b"), tmp(u"t")); }), u"<t>a & b</t>\n");
  // Raw output is not encoded, and a value that begins with "<" is set on a new line. The basic
  // writer above adds no such line break for the same value.
  EXPECT_EQ(write([](strBlock* t) { xmlWriteElementRaw(t, tmp(u"<x/>"), tmp(u"t")); }), u"<t>\n<x/></t>\n");
  EXPECT_EQ(write([](strBlock* t) { xmlWriteElementEncoded(t, tmp(u"a & b\u00E9\x01"), tmp(u"t")); }),
            u"<t>a &amp; b&eacute;</t>\n");
  // The line break depends on the value before encoding: the text written begins with "&lt;", yet
  // the break is there.
  EXPECT_EQ(write([](strBlock* t) { xmlWriteElementEncoded(t, tmp(u"<x>"), tmp(u"t")); }), u"<t>\n&lt;x&gt;</t>\n");
  EXPECT_EQ(write([](strBlock* t) { xmlWriteElementU64(t, 18446744073709551615ull, tmp(u"n")); }),
            u"<n>18446744073709551615</n>\n");
  EXPECT_EQ(write([](strBlock* t) { xmlWriteElementU64(t, 0, tmp(u"n")); }), u"<n>0</n>\n");
  EXPECT_EQ(edited(u"rest", [](strBlock* t) { xmlPrependElementU32(t, 7, tmp(u"v")); }), u"<v>7</v>\nrest");
  EXPECT_EQ(edited(u"rest", [](strBlock* t) { xmlPrependElement(t, tmp(u"P&Q"), tmp(u"n")); }),
            u"<n>P&amp;Q</n>\nrest");
  // Wrapping puts the whole target between the tags and adds no line break after the start tag,
  // even though the content begins with "<".
  EXPECT_EQ(edited(u"<i>1</i>\n", [](strBlock* t) { xmlWrapElement(t, tmp(u"r")); }), u"<r><i>1</i>\n</r>\n");
  EXPECT_EQ(write([](strBlock* t) { xmlWrapElement(t, tmp(u"r")); }), u"<r></r>\n");

  // The caller's value is neither encoded nor released without the mark or the flag.
  owned value(u"a<b");
  owned target;
  xmlWriteElementEncoded(&target.s, value.s, tmp(u"t"));
  xmlWriteElement(&target.s, value.s, tmp(u"t"));
  EXPECT_EQ(value.text(), u"a<b");

  // One marked block as value and attribute text is released once; a value
  // that is the target itself is written as it was and never released.
  strBlock both = tmp(u"k=\"1\"");
  EXPECT_EQ(write([&](strBlock* t) { xmlWriteElement(t, both, tmp(u"e"), false, &both); }),
            u"<e k=\"1\">k=\"1\"</e>\n");
  owned self(u"<a/>");
  // This refers to the target's own block, so the writer must still have the old text after it has
  // started to change the target. The four characters "<a/>" therefore appear three times: as old
  // content, as attributes and as value.
  strBlock same = self.s;
  strSetTempMark(&same);
  xmlWriteElementRaw(&self.s, same, tmp(u"w"), true, &same, true);
  EXPECT_EQ(self.text(), u"<a/><w <a/>>\n<a/></w>\n");
  // Taken again because the write above changed the target, and the earlier copy need not describe
  // it any more.
  same = self.s;
  strSetTempMark(&same);
  xmlPrependElement(&self.s, same, tmp(u"p"));
  EXPECT_EQ(self.text(), u"<p>&lt;a/&gt;&lt;w &lt;a/&gt;&gt;\n&lt;a/&gt;&lt;/w&gt;\n</p>\n<a/><w <a/>>\n<a/></w>\n");
}

TEST(Xml, ValuesWithMarkupSurviveWriteAndRead) {
  // A keyword that looks like markup must stay one keyword.
  const std::u16string hostile[] = {u"</kwd><kwd>injected", u"a < b > c & d", u"<x>", u"&amp;", u"\"q\" 'a'"};
  owned file;
  for (const auto& v : hostile) xmlWriteElement(&file.s, tmp(v), tmp(u"kwd"));
  struct collect {
    // The element arrives still encoded. Decoding works in place, so it is done on a duplicate and
    // the file text being walked stays unchanged.
    static void add(const strBlock& e, void* user) {
      owned copy(strDuplicate(e));
      strDecodeEntities(&copy.s);
      static_cast<std::vector<std::u16string>*>(user)->push_back(copy.text());
    }
  };
  std::vector<std::u16string> seen;
  xmlForEachElement(file.s, tmp(u"kwd"), &collect::add, &seen);
  EXPECT_EQ(seen, std::vector<std::u16string>(std::begin(hostile), std::end(hostile)));

  owned first(xmlElementText(file.s, tmp(u"kwd"), true, 0, nullptr, true, nullptr));
  EXPECT_EQ(first.text(), hostile[0]);
}

TEST(Xml, BackslashesInOurFilesReadBackUnchanged) {
  // Saved and read again and again, as a label or an album name is: the
  // reader's plain decoding gives back what was written, every time.
  for (std::u16string_view name : {u"a\\&b", u"a\\<b", u"C:\\&x", u"\\&amp;\\"}) {
    owned value(name);
    for (int save = 0; save < 10; ++save) {
      owned file;
      xmlWriteElement(&file.s, value.s, tmp(u"name"));
      // Plain decoding is needed here: with the designed one, the "&amp;" written behind a
      // backslash would stay, and the name would grow with each save.
      owned back(xmlElementText(file.s, tmp(u"name"), true, 0, nullptr, true, nullptr, entityDecoding::plain));
      ASSERT_EQ(back.text(), name) << "save " << save;
      // The text read back becomes the input of the next save. Swapping the inner blocks leaves
      // each with one owner, so both are freed once.
      std::swap(value.s, back.s);
    }
  }
}

// An unclosed "<" takes the rest of the text with it. In these rows -1 strips each tag, while with
// 0 a tag one character after the last is still removed and one after twenty letters stays.
TEST(Xml, StripTags) {
  std::u16string letters(20, u'z');
  struct {
    std::u16string in;
    int64_t limit;
    std::u16string out;
  } cases[] = {
      {u"a<b>c</b>d", -1, u"acd"},
      {u"a<b", -1, u"a"},
      {u"a<b><i>c", -1, u"ac"},  // runs of tags go at once
      {u"x<b>" + letters + u"<c>d", 0, u"x" + letters + u"<c>d"},
      {u"<p>x<q>y", 0, u"xy"},
      {u"no tags", -1, u"no tags"},
  };
  for (const auto& c : cases) EXPECT_EQ(edited(c.in, [&](strBlock* s) { strStripTags(s, c.limit); }), c.out);
}

// ---- video titles --------------------------------------------------------------------------

TEST(Titles, FindYear) {
  // The last match wins, and a year at the very start does not count. Any four digits from 1101
  // are taken, also out of a longer number, so "12345" gives 1234; 1100 and 2100 are refused.
  struct {
    const char16_t* text;
    int64_t pos;
    uint32_t year;
  } cases[] = {
      {u"Film.2012.1080p", 5, 2012}, {u"Film 1080p", -1, 0xFFFFFFFF}, {u"1999", -1, 0xFFFFFFFF},
      {u"A 1999", 2, 1999},          {u"ABC 12345", 4, 1234},         {u"Film 2100", -1, 0xFFFFFFFF},
      {u"Film 1101", 5, 1101},       {u"Old 1100 x", -1, 0xFFFFFFFF}, {u"a 1984 b 2001 c", 9, 2001},
  };
  for (auto c : cases) {
    owned t(c.text);
    // A value that no row expects, which shows that the year is written on failure too.
    uint32_t year = 7;
    EXPECT_EQ(strFindYear(t.s, &year), c.pos) << strToFileName(t.s);
    EXPECT_EQ(year, c.year) << strToFileName(t.s);
  }
  EXPECT_EQ(strFindYear(strBlock{}, nullptr), -1);
}

TEST(Titles, Clean) {
  // With the year kept, the cut comes behind it, so a tag in front of it survives. An edition word
  // is dropped only when a technical tag follows: "Film.extended.720P" gives "Film". Tags match in
  // either case. Trailing blanks go, but a leading one, made from "_", stays.
  struct {
    const char16_t* in;
    bool keepYear;
    const char16_t* out;
  } cases[] = {
      {u"The.Movie.2019.1080p.WEB-DL.x264", false, u"The Movie"},
      {u"The.Movie.2019.1080p.WEB-DL.x264", true, u"The Movie 2019"},
      {u"The.Movie.2019.Directors.Cut", true, u"The Movie 2019 Directors Cut"},
      {u"The.Movie.DVDRip.2019.x264", true, u"The Movie DVDRip 2019"},  // a tag before the year: cut behind it
      {u"Cobweb.Tales.DVDRip", false, u"Cobweb Tales"},     // tags count as whole words only
      {u"Spider.Web.2006.1080p", false, u"Spider Web"},
      {u"Germany.Story.x264", false, u"Germany Story"},
      {u"Film.EXTENDED", false, u"Film EXTENDED"},          // an edition tag alone never cuts
      {u"Film.extended.720P", false, u"Film"},
      {u"_Film.2001", false, u" Film"},
      {u"Film_Name_hevc_AC3", false, u"Film Name"},
      {u"Plain title  ", false, u"Plain title"},
  };
  for (auto c : cases) EXPECT_EQ(edited(c.in, [&](strBlock* s) { strCleanMovieTitle(s, c.keepYear); }), c.out) << c.keepYear;
}

// ---- RTF -------------------------------------------------------------------------------------

std::u16string rtf(std::u16string_view body, uint32_t max = 0xFFFFFFFF) {
  // The header in front matters: a \pard at the very start of the text is not recognised, as the
  // test of empty documents shows.
  owned r(strRtfToText(tmp(u"{\\rtf1\\ansi " + std::u16string(body) + u"}"), max));
  return r.text();
}

TEST(Rtf, Examples) {
  struct {
    const char16_t* body;
    const char16_t* text;
  } cases[] = {
      {u"\\pard Hello\\par World", u"\r\n Hello\r\nWorld"},
      {u"\\pard {\\b bold} text", u"\r\n boldtext"},
      {u"\\pard a\\{b\\}c\\\\d", u"\r\n a{b}c\\d"},
      {u"\\pard caf\\'e9 au lait", u"\r\n caf\u00E9 au lait"},
      {u"\\pard \\'c9t\\'e9\\'80", u"\r\n \u00C9t\u00E9\u20AC"},
      {u"\\pard \\uc1\\u233?t\\u-3851?\\u8364\\'80 end", u"\r\n \u00E9t\uF0F5\u20AC end"},
      {u"\\pard \\uc0\\u233 x", u"\r\n \u00E9x"},
      {u"\\pard \\u55357?\\u56832?!", u"\r\n \U0001F600!"},  // a surrogate pair
      {u"\\pard a\\par\nb c", u"\r\n ac"},                      // \par without its blank is no mark
      {u"\\pard a\\tab b\\cell c\\row d", u"\r\n a  b   c\r\nd"},
      {u"\\pard\\pardeftab720 x", u"\r\nx"},
      {u"\\pard a{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}} b", u"\r\n alinkb"},
      {u"\\pard a{\\*\\fldinst HYPERLINK 123456789012345678\"x\"}b", u"\r\n ab"},  // the quote in the 20
      {u"\\pard a{\\*\\fldinst HYPERLINK 1234567890123456789\"x\"}b", u"\r\n aYPERLINK 1234567890123456789\"x\""},
      {u"\\pard x{\\*\\themedata} y", u"\r\n xy"},
      {u"\\pard x{\\*\\datastore 0102ab} y", u"\r\n xy"},
  };
  for (auto c : cases) EXPECT_EQ(rtf(c.body), c.text) << strToFileName(std::u16string_view(c.body));
}

TEST(Rtf, EmptyAndAbortedDocuments) {
  logCapture log(2);
  EXPECT_EQ(rtf(u"no paragraph"), u"");
  owned atStart(strRtfToText(tmp(u"\\pard x"), 0xFFFFFFFF));
  EXPECT_EQ(atStart.text(), u"");
  EXPECT_EQ(rtf(u"\\pard ok"), u"\r\n ok");
  EXPECT_TRUE(log.has("processed RTF..."));

  // An abort returns the text converted so far, not an empty result, so the log message is what
  // tells the two outcomes apart.
  owned link(strRtfToText(tmp(u"{\\rtf1 \\pard before {\\field{\\*\\fldinst HYPERLINK \"http://x\""), 0xFFFFFFFF));
  EXPECT_EQ(link.text(), u"\r\n before ");
  EXPECT_TRUE(log.has("incomplete RTF hyperlink encountered! aborting..."));
  EXPECT_TRUE(log.has("errors encountered in RTF..."));

  EXPECT_EQ(rtf(u"\\pard text{\\*\\themedata 504b0304140006000800000021000000}"), u"\r\n text");
  EXPECT_TRUE(log.has("incomplete RTF segment encountered! aborting..."));
}

TEST(Rtf, StopsAtTheMaximum) {
  // The limit counts output characters, the line break and the blank included: 2 + 1 leave room
  // for two letters out of 5.
  EXPECT_EQ(rtf(u"\\pard abcdefgh", 5), u"\r\n ab");
  EXPECT_EQ(rtf(u"\\pard \\'e9\\'e9\\'e9\\'e9", 4), u"\r\n \u00E9");  // escapes count as well
}

}  // namespace
