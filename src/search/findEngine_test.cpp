/*
 * Checks the find engine from single criterion rows up to whole threaded runs, with GoogleTest.
 * The lower tests prepare one row and pass raw bytes straight to the function picked for it; the
 * upper ones register a find context, run a search or a narrowing on it and read the hits back by
 * find id. Many answers are compared with a second source: a plain walk, a copy written out
 * literally, find(1), exiftool or ffprobe. The catalog list, the registry of finds, the shell
 * upcalls, the run hooks and the walk's worker and chunk settings are process-wide, so tests put
 * hooks and settings back, and a find object has to close before fndeFreeFindContexts ends the
 * registry.
 */
#include "search/findEngine.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <functional>
#include <cstring>
#include <map>
#include <random>
#include <tuple>
#include <string>
#include <thread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "database/dbHooks.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "database/dbCatHeader.h"
#include "database/dbTokenValues.h"
#include "database/dbTokenParents.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "logCapture.h"
#include "search/findHitNames_test.h"
#include "search/findHits.h"
#include "search/findWalkers_test.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbItemIptc.h"
#include "database/dbCatFolders.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "testEnv.h"
#include "scannedCatalogs.h"
#include "startup/programStart.h"
#include "generator/fnkOptions.h"
#include "catalogGenerator.h"
#include "catalogmedia/imageDbHooks.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/mp3tags.h"

namespace {

// ---- rows and catalogs ------------------------------------------------------------------------------------

// A prepared row that releases what it holds.
struct testRow {
  // Tests write op, number, listValue or dateValue straight into the row after it is built. Where
  // the prepared form has to follow such a change, they call prepare() again before the row is
  // used.
  findCriterion c;
  // Without a value the row keeps an empty value block, as rows on numbers, dates and flags need.
  // The value class is vcString in either case, so a test on kind lists overwrites it together
  // with listValue.
  testRow(int16_t kind, int16_t op, const char16_t* value = nullptr) {
    // The struct is plain data with owning blocks in it. Zeroing comes first so that the
    // destructor can free value and folderSet whether or not a test ever filled them.
    std::memset(&c, 0, sizeof c);
    c.kind = kind;
    c.op = op;
    c.valueClass = vcString;
    if (value) c.value = strFromView(value);
    fndePrepareCriterion(&c);
  }
  // The row owns its value, its folder set and its prepared form. A copied row would release the
  // same blocks a second time.
  testRow(const testRow&) = delete;
  // The prepared form goes first, then the blocks it was made from. value2 is not released here,
  // so a test that fills it frees it itself, as metaTest does.
  ~testRow() {
    fndeReleaseCriterion(&c);
    memFreeDA(&c.value);
    memFreeDA(&c.folderSet);
  }
  void prepare() { fndePrepareCriterion(&c); }
};

// Text bytes in a catalog's form: UTF-8, or Windows-1252.
std::string inForm(const std::u16string& t, bool utf8) {
  // One UTF-16 literal can thus serve both catalog forms: an e with acute accent becomes the two
  // bytes C3 A9 in UTF-8 and the single byte E9 in the 8-bit form. Tests that count bytes or call
  // a test function directly depend on this difference.
  return utf8 ? strViewToUtf8(t) : strViewToAnsi(t);
}

// Builds a fresh row for one question and asks it of a name entry, so no prepared state passes
// from one call to the next. The entry type is fixed to ieName, hence the kind given must be one
// that reads names. The byte length is passed along, since entry texts have no terminator to rely
// on.
bool textOp(const char16_t* value, int16_t op, const std::u16string& text, bool utf8, int16_t kind = faName) {
  testRow r(kind, op, value);
  const std::string b = inForm(text, utf8);
  return fndeTextTest(ieName, static_cast<uint32_t>(b.size()), reinterpret_cast<const uint8_t*>(b.data()), &r.c,
                      utf8);
}

// A catalog in the list with its items and entries, in either text form.
struct testCatalog {
  // Declared before the id so that the storage is set up when the constructor adds the catalog,
  // and is torn down after the other members.
  dbTestStorage storage;
  uint32_t id;
  // Kept beside the header's flag because the entry tests take the text form as an argument;
  // matches() passes it on with the bytes it fetched.
  bool utf8;
  // The flag is cleared in the header before the catalog is added, so it stands in the list in its
  // 8-bit form from the start. Callers then have to supply non-ASCII texts through inForm, or the
  // bytes and the flag would disagree.
  explicit testCatalog(bool utf8Texts) : utf8(utf8Texts) {
    CatHeader h = dbTestHeader();
    if (!utf8) h.flags &= ~catFlagUtf8Texts;
    id = dbTestAdd(h);
  }
  void load(std::initializer_list<itemInfo> items, std::initializer_list<dbTestEntry> entries) {
    dbTestLoadItems(id, items, entries);
  }
  // Asks for the catalog pointer on each call instead of keeping the store's address in the
  // struct.
  FDA* store() { return &dbGetCatPtr(id)->itemData; }

  // The row on the item as the walkers apply it: an entry test on each of
  // its entries until one holds, or the record test.
  bool matches(findCriterion* c, uint32_t itemId) {
    // Some tests look beyond the one entry they are handed, at the item's other entries or its
    // place in a folder set. They find the item through these two fields, so both are set before a
    // test function is chosen or called.
    c->folderSetCatalog = id;
    c->currentItem = itemId;
    // A row has either a record test or an entry test. The record test is looked at first and
    // decides alone; with neither, the row matches nothing.
    const findTestPair p = fndeFileAttributeTests(*c, false);
    if (p.recordTest) {
      itemInfo* rec = nullptr;
      if (dbItemIndex(id, itemId, &rec, -1) != stOk) return false;
      return p.recordTest(rec, c);
    }
    if (!p.entryTest) return false;
    // The entries are tried one type after the other and types the item lacks are skipped. An item
    // with none of them therefore answers false to an entry test, even to one that asks for a
    // missing text.
    for (uint32_t type : {1u, 2u, 4u, 5u, 7u, 9u, 10u, 11u, 0x10001u, 0x10002u, 0x10005u, 0x10006u, 0x10007u,
                          0x10008u}) {
      uint32_t n = 0;
      uint8_t* d = nullptr;
      // The bytes are used in place and not freed: memGetFDA hands out a pointer into the
      // catalog's store. That pointer is good for this one call of the test.
      if (memGetFDA(store(), itemId, type, &n, &d) == stOk && p.entryTest(type, n, d, c, utf8)) return true;
    }
    return false;
  }
};

// The fields not given stay zero: size 0, no codes, no dates. Date tests treat 0 as undated, so a
// test on dates has to set them.
itemInfo file(uint32_t id, uint32_t parent = 0, uint32_t flags = 0) {
  itemInfo i{};
  i.itemId = id;
  i.parentId = parent;
  i.flags = flags;
  return i;
}
itemInfo folder(uint32_t id, uint32_t parent = 0) { return file(id, parent, itemFlagFolder); }

// Copies count bytes, which is the whole content only for an array whose elements are one byte
// long, as the packed records are.
std::string bytesOf(const DA& d) { return std::string(reinterpret_cast<const char*>(d.data), d.count); }

// ---- the text family ------------------------------------------------------------------------------------------

struct textCase {
  // The two answers are kept apart because the forms differ in a few rows: an empty value counts
  // as lacking in UTF-8 but not in 8-bit text, and an empty text with an empty value satisfies
  // operator 4 in UTF-8 alone.
  const char16_t* value;
  int16_t op;
  const char16_t* text;
  bool utf8Answer, ansiAnswer;
};

TEST(TextFamily, BothFormsByOperator) {
  // By their answers operators 0 to 5 are contains, starts with, ends with, is, is not and lacks.
  // A value longer than the text fails 0 to 3, and so satisfies 4 and 5: beach against be gives
  // false for 0 and true for 5.
  const textCase cases[] = {
      {u"beach", 0, u"On the BEACH", true, true},
      {u"beach", 0, u"bea", false, false},
      {u"", 0, u"anything", false, false},  // an empty value is never found
      {u"", 5, u"anything", true, false},    // ... so it is lacking, except 8-bit
      {u"", 4, u"anything", true, true},
      {u"", 4, u"", true, false},  // UTF-8: not "is"; 8-bit: the texts do not differ
      {u"on", 1, u"On the beach", true, true},
      {u"the", 1, u"On the beach", false, false},
      {u"BEACH", 2, u"On the beach", true, true},
      {u"the", 2, u"On the beach", false, false},
      {u"long value", 2, u"value", false, false},
      {u"on the beach", 3, u"On the Beach", true, true},
      {u"on the beach", 3, u"On the Beach!", false, false},
      {u"on the beach", 4, u"On the Beach!", true, true},
      {u"on the beach", 4, u"On the beach", false, false},
      {u"beach", 5, u"On the beach", false, false},
      {u"beach", 5, u"On the sand", true, true},
      {u"beach", 5, u"be", true, true},
      {u"abc", 5, u"ABC", false, false},  // an equal text does not lack it
      {u"x", 9, u"x", false, false},     // no such operator
      // Beyond ASCII: the locale's case in UTF-8, the code page's table in 8-bit.
      {u"m\u00fcller", 3, u"M\u00dcLLER", true, true},
      {u"\u00e9t\u00e9", 0, u"un \u00c9T\u00c9 chaud", true, true},
  };
  for (const textCase& t : cases) {
    EXPECT_EQ(textOp(t.value, t.op, t.text, true), t.utf8Answer) << int(t.op) << " " << strViewToUtf8(t.value);
    EXPECT_EQ(textOp(t.value, t.op, t.text, false), t.ansiAnswer) << int(t.op) << " " << strViewToUtf8(t.value);
  }
}

// In abxxcd the piece ab ends at byte 2 and cd starts at byte 4, two bytes on, so it matches. In
// abxcd cd starts at 3 and in abcd at 2, which is too near. For a*b*c the text a-b--c already
// fails at its first gap of one byte, while a--b--c passes both.
TEST(TextFamily, EightBitWildcardsAndTheirGap) {
  // '?' is any byte for contains only; '*' after the first place ends a piece
  // and the rest is sought at least two bytes further on.
  const struct {
    const char16_t* value;
    int16_t op;
    const char16_t* text;
    bool answer;
  } cases[] = {
      {u"A?C", 0, u"xabcx", true},  {u"A?C", 0, u"xaZcx", true},   {u"A?C", 0, u"xacx", false},
      {u"A?C", 1, u"abc", false},   {u"A?C", 1, u"a?c", true},     {u"A?C", 2, u"xabc", false},
      {u"A?C", 3, u"abc", false},   {u"A?C", 5, u"abc", true},     {u"a*c", 3, u"a*c", true},
      {u"ab*cd", 0, u"abxxcd", true}, {u"ab*cd", 0, u"abxcd", false}, {u"ab*cd", 0, u"abcd", false},
      {u"ab*", 0, u"xxab", true},  {u"a*b*c", 0, u"a--b--c", true}, {u"a*b*c", 0, u"a-b--c", false},
      {u"*a", 5, u"xa", true},     // the first '*' is a plain character
  };
  for (const auto& t : cases) {
    // The contains rows go through their outer '*' being stripped; keep
    // them by asking with an operator-0 copy made without that step.
    EXPECT_EQ(textOp(t.value, t.op, t.text, false), t.answer) << int(t.op) << " " << strViewToUtf8(t.value)
                                                              << " in " << strViewToUtf8(t.text);
  }
}

TEST(TextFamily, TheMendedNeedles) {
  // 8-bit catalogs: Müller matches, the whole of a long name counts, and a
  // character outside the code page matches nothing (never a '?').
  EXPECT_TRUE(textOp(u"M\u00fcller", 0, u"Hans M\u00fcller", false));
  // Operator 3 compares the whole text, so here the case folding of the code page's table is
  // needed and not just a match of the ASCII part.
  EXPECT_TRUE(textOp(u"m\u00fcller", 3, u"M\u00fcller", false));
  const std::u16string forty = u"A name of forty characters for the test";
  // Needle and text agree up to their last character. A comparison that looked at a limited number
  // of characters would answer true in the two negative checks below.
  const std::u16string name = forty + u"s";
  EXPECT_TRUE(textOp(name.c_str(), 3, name, false));
  EXPECT_FALSE(textOp(name.c_str(), 3, forty + u"x", false));
  EXPECT_FALSE(textOp(name.c_str(), 0, forty + u"x", false));  // not a prefix match
  // The character has no place in the code page. Had it been turned into a question mark it would
  // be found in a?b, both as a plain character and as a wildcard; it must be missing for contains
  // and hence lacking for operator 5.
  EXPECT_FALSE(textOp(u"\u4e2d", 0, u"a?b", false));
  EXPECT_TRUE(textOp(u"\u4e2d", 5, u"a?b", false));
  // UTF-8 catalogs: the outer '*' of contains are no part of the text.
  EXPECT_TRUE(textOp(u"*beach*", 0, u"Sunny Beach 2020", true));
  // Contains drops the outer stars in the 8-bit form too; left in, the first star would count as a
  // plain character and nothing would be found.
  EXPECT_TRUE(textOp(u"*beach*", 0, u"Sunny Beach 2020", false));
  EXPECT_FALSE(textOp(u"*beach*", 3, u"beach", true));  // is: as typed
}

// Two values are commands and not texts: a double hash holds for an empty text and a double at
// sign for a filled one. A single hash is sought like other text, so it does not hold on the empty
// one.
TEST(TextFamily, EmptyOrNotAndLengths) {
  const struct {
    const char16_t* value;
    const char16_t* text;
    bool answer;
  } cases[] = {{u"##", u"", true}, {u"##", u"x", false}, {u"@@", u"x", true}, {u"@@", u"", false},
               {u"#", u"", false}, {u"ab", u"xaby", true}, {u"ab", u"", false}};
  for (bool utf8 : {true, false})
    for (const auto& t : cases) {
      // The row is asked through the IPTC kind, but the function called takes only the value and
      // the bytes, so the same table serves both text forms.
      testRow r(faIptc, 1, t.value);
      const std::string b = inForm(t.text, utf8);
      EXPECT_EQ(fndeTextEmptyOrContains(uint32_t(b.size()), reinterpret_cast<const uint8_t*>(b.data()), &r.c, utf8),
                t.answer);
    }
  // Lengths: UTF-16 units in UTF-8 catalogs, bytes in 8-bit ones.
  testRow r(faName, 8);
  // The name below has 6 UTF-16 units but 7 bytes, since the u with two dots takes two of them.
  // With number 6 operator 8 therefore holds when the bytes are read as UTF-8 and fails when each
  // byte counts.
  r.c.number = 6;
  const std::string u = "M\xC3\xBCller";
  EXPECT_TRUE(fndeTextLength(ieName, 7, reinterpret_cast<const uint8_t*>(u.data()), &r.c, true));
  EXPECT_FALSE(fndeTextLength(ieName, 7, reinterpret_cast<const uint8_t*>(u.data()), &r.c, false));
  // Operator 10 asks for more than the number: 7 bytes are more than 6. The last check offers the
  // same bytes as a comment, which a row on names does not measure.
  r.c.op = 10;
  EXPECT_TRUE(fndeTextLength(ieName, 7, reinterpret_cast<const uint8_t*>(u.data()), &r.c, false));
  EXPECT_FALSE(fndeTextLength(ieComment, 7, reinterpret_cast<const uint8_t*>(u.data()), &r.c, false));
}

// The same seven bytes are offered under different entry types, so nothing but the pair of kind
// and type can change the answer. A name row also takes the original name, and a version row takes
// both version entries.
TEST(TextFamily, EachAttributeTakesOnlyItsEntries) {
  const std::string t = "holiday";
  const auto* b = reinterpret_cast<const uint8_t*>(t.data());
  const struct {
    int16_t kind;
    uint32_t type;
    bool answer;
  } cases[] = {{faName, ieName, true},          {faName, ieOriginalName, true}, {faName, ieComment, false},
               {faComment, ieComment, true},    {faComment, ieName, false},     {faVersion, ieVersion2, true},
               {faVersion, ieVersion1, true},   {faVersion, ieDocText, false},  {faAnyText, ieTags, true},
               {faAnyText, 3, false}};
  for (const auto& c : cases) {
    testRow r(c.kind, 0, u"holi");
    EXPECT_EQ(fndeTextTest(c.type, 7, b, &r.c, true), c.answer) << c.kind << " " << c.type;
  }
}

// The allocation-free forms against the string made and searched.
TEST(TextFamily, AgreesWithStringsMadeAndSearched) {
  // A fixed seed, so a disagreement shows up again on the next run with the same text and needle.
  std::mt19937 g(20261228);
  const std::u16string plain = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789-_.";
  // Characters whose case forms are awkward: some change their length when folded, some exist as
  // one unit or as a base with a combining mark, and one needs a surrogate pair. A search that
  // assumed equal lengths for both cases would differ from the reference here.
  const std::u16string other[] = {u"\u00df", u"\u0130", u"i\u0307", u"e\u0301", u"\u00e9", u"SS", u"ss", u"\u00c9",
                                  u"\u0131", u"\uFB01", u"\U0001F600"};
  // The length asked for is a minimum. Some of the awkward pieces add two units at once, so the
  // text can end one unit longer than n.
  auto piece = [&](size_t n) {
    std::u16string s;
    while (s.size() < n) {
      if (g() % 10 == 0) s += other[g() % std::size(other)];
      else s += plain[g() % plain.size()];
    }
    return s;
  };
  // Disagreements are counted over the whole loop, but just the first nine are written out, which
  // keeps a broken build from printing hundreds of thousands of lines.
  int disagreements = 0;
  for (int i = 0; i < 100000; ++i) {
    std::u16string text = piece(g() % 24);
    std::u16string needle = piece(1 + g() % 4);
    // Two random strings of this alphabet seldom contain one another. In a third of the rounds the
    // needle is therefore cut out of the text, and in half of those its ASCII letters are put into
    // upper case, so that the true answers are exercised as well.
    if (g() % 3 == 0 && text.size() >= 2) {  // a needle from the text, in another case now and then
      // The start lies inside the text and the length runs from 1 to what is left after it, so the
      // needle is never empty. The empty needle has its own rows in the operator table.
      const size_t a = g() % text.size();
      needle = text.substr(a, 1 + g() % (text.size() - a));
      if (g() % 2)
        for (auto& c : needle)
          if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    }
    std::string bytes = strViewToUtf8(text);
    // A lead byte without its continuation, put at a random place, the end included. The direct
    // test on bytes must treat it the way strFromUtf8 does when it makes the reference string.
    if (g() % 50 == 0) bytes.insert(g() % (bytes.size() + 1), 1, char(0xC3));  // an invalid sequence
    strBlock s = strFromUtf8(bytes);
    strBlock p = strFromView(needle);
    const int64_t tl = strLength(s), pl = strLength(p);
    const int32_t at = strFind(s, p, 0, 0);
    // The six answers stand at the index of their operator. The ends-with line searches from tl -
    // pl on, and the check tl >= pl stands before it because the start would otherwise be
    // negative: text length 2 and needle length 3 would ask from -1.
    const bool ref[6] = {pl > 0 && tl >= pl && at >= 0,
                         pl > 0 && tl >= pl && at == 0,
                         tl >= pl && pl > 0 && strFind(s, p, int32_t(tl - pl), 0) >= int32_t(tl - pl),
                         tl == pl && at == 0,
                         !(tl == pl && at == 0),
                         at < 0};
    // The row is made empty, then given the needle and prepared again under operator 1. The six
    // operators of the loop are passed to fndeTextOp as an argument, so one prepared row answers
    // them all.
    testRow r(faName, 0);
    memFreeDA(&r.c.value);
    r.c.value = strFromView(needle);
    r.c.op = 1;  // the needle as typed: no outer '*' to strip
    r.prepare();
    for (int16_t op = 0; op <= 5; ++op) {
      const bool got = fndeTextOp(op, reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), &r.c,
                                  true);
      if (got != ref[op] && ++disagreements < 10)
        ADD_FAILURE() << "op " << op << " text " << bytes << " needle " << strViewToUtf8(needle);
    }
    memFreeDA(&s);
    memFreeDA(&p);
  }
  EXPECT_EQ(disagreements, 0);
}

// The text is 100,006 bytes long with the needle in its last six, so the whole of it has to be
// converted and searched. The call is repeated to show that a buffer used before gives the same
// answer.
TEST(TextFamily, LongTextsUseTheThreadsBuffer) {
  std::string big(100000, 'x');
  big += "Needle";
  testRow r(faContent, 0, u"needle");
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(fndeContentTest(ieDocText, uint32_t(big.size()), reinterpret_cast<const uint8_t*>(big.data()), &r.c,
                                true));
  // Nested on one thread: each gets its own buffer.
  const strUtf8Units a(big.data(), big.size());
  // Made while the first conversion is still alive on the same thread. If both shared one buffer
  // the first view would be overwritten, which the last line would notice: only the first text
  // ends in Needle.
  const strUtf8Units b(big.data(), big.size() - 6);
  EXPECT_EQ(a.view().size(), big.size());
  EXPECT_EQ(b.view().size(), big.size() - 6);
  EXPECT_EQ(a.view().substr(a.view().size() - 6), u"Needle");
}

// ---- any text ------------------------------------------------------------------------------------------------

struct records {
  // The packed records as plain bytes, one string for each kind, so that tests can cut or alter a
  // copy without touching the original.
  std::string iptc, exif, audio, tagged;
  // Each record comes from the writer that the readers use and is copied into a string before its
  // block is freed. The tests thus depend on the real layout and not on bytes typed in by hand.
  records() {
    iptcStrings s{};
    s.texts[iptcCaption] = strFromView(u"A walk on the pier");
    s.texts[iptcCity] = strFromView(u"M\u00fcnchen");
    DA r = iptcBuildRecord(&s);
    iptc = bytesOf(r);
    memFreeDA(&r);
    iptcFreeParsed(&s);
    exifInfoRecord e{};
    e.version = 0x30323230;
    e.texts[exifMaker] = strFromView(u"Kestrel Optics");
    e.texts[exifModel] = strFromView(u"K-7");
    DA x = exifPackRecord(e);
    exif = bytesOf(x);
    memFreeDA(&x);
    exifFreeInfo(&e);
    audioTagHolder h{};
    h.title = strFromView(u"Harbour Lights");
    h.artist = strFromView(u"The Quays");
    h.bitrate = 192;
    // The audio writer puts its record into an entry store instead of returning a block. A small
    // store with the single item 1 takes it, and the bytes are copied out before the store and the
    // memory they lie in are freed.
    FDA f{};
    memInitFDA(&f, 256, false);
    audioTagRecordWrite(&h, 1, &f, nullptr, false);
    uint32_t n = 0;
    uint8_t* d = nullptr;
    if (memGetFDA(&f, 1, fdaAudioTagRecord, &n, &d) == stOk) audio.assign(reinterpret_cast<char*>(d), n);
    memFreeFDA(&f);
    audioTagHolderFree(&h);
    // Two tagged values in one list. The text is the second, so a search has to step over the
    // first value by its length to reach it.
    tagged = dbTestTagged(3, std::string(4, '\0')) + dbTestTagged(22, "An extended lighthouse description");
  }
};

// Built on first use and shared from then on. As a local static it is not built before main, when
// the modules behind the writers might not be set up.
const records& theRecords() {
  static const records r;
  return r;
}

// Asks an any-text row of one record. Type and bytes are given apart, so a test can also offer
// bytes under a type they do not belong to.
bool anyText(uint32_t type, const std::string& bytes, const char16_t* value, int16_t op = 0, bool utf8 = true) {
  testRow r(faAnyText, op, value);
  return fndeAnyTextEntry(type, uint32_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()), &r.c, utf8);
}

// Each operator is applied to single texts of a record and not to the record as a whole: a walk
// starts one text, the quays equals one, and lights ends one. Kestrel ends none, though it occurs.
// The last row offers readable bytes under the digest's type, which holds no text.
TEST(AnyText, RecordsFromTheReadersWriters) {
  const records& rec = theRecords();
  ASSERT_FALSE(rec.iptc.empty());
  ASSERT_FALSE(rec.exif.empty());
  ASSERT_FALSE(rec.audio.empty());
  const struct {
    uint32_t type;
    const std::string* bytes;
    const char16_t* value;
    int16_t op;
    bool answer;
  } cases[] = {
      {ieIptc, &rec.iptc, u"pier", 0, true},        {ieIptc, &rec.iptc, u"m\u00fcnchen", 3, true},
      {ieIptc, &rec.iptc, u"a walk", 1, true},        {ieIptc, &rec.iptc, u"harbour", 0, false},
      {ieExif, &rec.exif, u"optics", 0, true},      {ieExif, &rec.exif, u"k-7", 3, true},
      {ieExif, &rec.exif, u"Kestrel", 2, false},    {ieAudioTags, &rec.audio, u"quays", 0, true},
      {ieAudioTags, &rec.audio, u"the quays", 3, true}, {ieAudioTags, &rec.audio, u"lights", 2, true},
      {ieTagged, &rec.tagged, u"lighthouse", 0, true}, {ieTagged, &rec.tagged, u"pier", 0, false},
      {ieMd5, &rec.tagged, u"lighthouse", 0, false},
  };
  // The answer must be the same for both values of the catalog's form, because these records carry
  // their own mark for it. A reader that took the catalog's form would misread the city with its
  // umlaut in one of the two passes.
  for (const auto& c : cases)
    for (bool utf8 : {true, false})  // records say their own form
      EXPECT_EQ(anyText(c.type, *c.bytes, c.value, c.op, utf8), c.answer)
          << std::hex << c.type << " " << strViewToUtf8(c.value) << " utf8 " << utf8;
}

TEST(AnyText, TruncatedAndOverrunningRecordsAreForeign) {
  const records& rec = theRecords();
  // Writes a 16-bit number high byte first, the order in which these records keep their counts and
  // lengths.
  auto setBe16 = [](std::string* s, size_t at, uint16_t v) {
    (*s)[at] = char(v >> 8);
    (*s)[at + 1] = char(v);
  };
  // Every cut of each record answers false and reads nothing beyond it (ASan).
  for (const std::string* r : {&rec.iptc, &rec.exif, &rec.audio}) {
    // The record is told by its address in the list, since the strings themselves do not say which
    // entry type they belong to.
    const uint32_t type = r == &rec.iptc ? ieIptc : r == &rec.exif ? ieExif : ieAudioTags;
    for (size_t n = 0; n < r->size(); ++n) {
      // The cut is copied and not looked at in place. Inside the full record a read beyond the cut
      // would land on valid bytes and go unnoticed.
      const std::string cut(r->data(), n);
      EXPECT_FALSE(anyText(type, cut, u"a", 1)) << n;
      EXPECT_FALSE(anyText(type, cut, u"a", 0)) << n;
    }
  }
  // Counts beyond the slots, lengths past the entry.
  std::string iptc = rec.iptc;
  // A field count larger than the record has room for. The reader has to give up on the record,
  // because the count decides how far the lengths reach and where the texts start.
  setBe16(&iptc, iptFieldCount, 65535);
  EXPECT_FALSE(anyText(ieIptc, iptc, u"pier", 3));
  setBe16(&iptc, iptFieldCount, 17);
  EXPECT_FALSE(anyText(ieIptc, iptc, u"pier", 2));
  iptc = rec.iptc;
  // The count is right again but the first length runs far past the entry, so the texts behind it
  // have no known place either.
  setBe16(&iptc, iptFieldLengths, 60000);
  EXPECT_FALSE(anyText(ieIptc, iptc, u"pier", 2));
  // Counts from 17 to 20 lie within the limit but do not fit this record, and the model is no
  // longer found. The count 21 below is beyond the limit and falls back to eight slots, which
  // finds it again.
  for (uint16_t count : {17, 18, 19, 20}) {
    std::string exif = rec.exif;
    setBe16(&exif, exiSlotCount, count);
    EXPECT_FALSE(anyText(ieExif, exif, u"K-7", 3)) << count;
  }
  std::string exif = rec.exif;
  setBe16(&exif, exiSlotCount, 21);  // above 20: eight slots
  EXPECT_TRUE(anyText(ieExif, exif, u"K-7", 3));
  // The lengths are 16 bits each, so two bytes on is the second one. The total that is altered
  // next covers the other way in which the texts can claim more than the entry holds.
  setBe16(&exif, exiSlotLengths + 2, 0xFFFF);
  EXPECT_FALSE(anyText(ieExif, exif, u"K-7", 3));
  setBe16(&exif, exiTextTotal, 0xFFFF);
  EXPECT_FALSE(anyText(ieExif, exif, u"Kestrel", 0));
  std::string audio = rec.audio;
  setBe16(&audio, 26, 0xFFFF);  // the artist runs past the area
  EXPECT_FALSE(anyText(ieAudioTags, audio, u"The Quays", 3));
  audio = rec.audio;
  setBe16(&audio, 2, 0xFFFF);
  EXPECT_FALSE(anyText(ieAudioTags, audio, u"quays", 0));
  // Tagged values that run past the list.
  std::string tagged = dbTestTagged(22, "lighthouse");
  // One byte is taken from the end, so the value's stated length is one more than what is left.
  // The value is dropped as a whole and not searched in part.
  tagged.resize(tagged.size() - 1);
  EXPECT_FALSE(anyText(ieTagged, tagged, u"lighthouse", 0));
}

// Shows two ways to the same row: fndeAnyTextOfItem fetches the item's texts itself, while
// matches() offers entries one by one. Item 3 tells them apart, as its word stands in the tagged
// values alone.
TEST(AnyText, OneItemAndLacks) {
  for (bool utf8 : {true, false}) {
    testCatalog cat(utf8);
    const records& rec = theRecords();
    // Item 1 has the word in its IPTC caption, item 2 in its name, and item 3 has another word in
    // its tagged values. Names go through inForm so that the 8-bit pass holds real 8-bit bytes.
    cat.load({file(1), file(2), file(3)},
             {{1, ieName, inForm(u"IMG_0001.JPG", utf8)},
              {1, ieIptc, rec.iptc},
              {2, ieName, inForm(u"Caf\u00e9 pier.jpg", utf8)},
              {3, ieName, inForm(u"notes.txt", utf8)},
              {3, ieTagged, rec.tagged}});
    testRow pier(faAnyText, 0, u"pier");
    EXPECT_TRUE(fndeAnyTextOfItem(1, cat.store(), fndeTextTest, &pier.c, utf8));  // the IPTC caption only
    EXPECT_TRUE(fndeAnyTextOfItem(2, cat.store(), fndeTextTest, &pier.c, utf8));
    EXPECT_FALSE(fndeAnyTextOfItem(3, cat.store(), fndeTextTest, &pier.c, utf8));  // tagged values are not fetched
    EXPECT_TRUE(cat.matches(&pier.c, 1));
    EXPECT_TRUE(cat.matches(&pier.c, 2));
    testRow light(faAnyText, 0, u"lighthouse");
    EXPECT_TRUE(cat.matches(&light.c, 3));  // the walkers offer the tagged values
    // Lacks has to hold for all texts of an item at once, so it is a record test that fetches the
    // entries itself. Asked entry by entry it would hold as soon as one text lacked the word.
    testRow lacks(faAnyText, 5, u"caf\u00e9");
    EXPECT_TRUE(cat.matches(&lacks.c, 1));
    EXPECT_FALSE(cat.matches(&lacks.c, 2)) << "utf8 " << utf8;  // read in the catalog's own form
    EXPECT_TRUE(cat.matches(&lacks.c, 3));
    testRow lacksPier(faAnyText, 5, u"pier");
    EXPECT_FALSE(cat.matches(&lacksPier.c, 1));
  }
  // A catalog that is not in the list: an item without entries.
  testRow lacks(faAnyText, 5, u"x");
  // No catalog has this id. Without texts there is nothing that could contain the value, so lacks
  // holds.
  lacks.c.folderSetCatalog = 4242;
  itemInfo it = file(1);
  EXPECT_TRUE(fndeAnyTextLacks(&it, &lacks.c));
}

// ---- folder sets ------------------------------------------------------------------------------------------------

TEST(FolderSets, ParentItselfAndNameOrPath) {
  // RAW (1) holds Sub (2), which holds a.nef (3); raw notes.txt (4) lies at the top. The name of 4
  // and the folder of 2 both answer to raw, by different ways.
  testCatalog cat(true);
  cat.load({folder(1), folder(2, 1), file(3, 2), file(4, 0)},
           {{1, ieName, "RAW"}, {2, ieName, "Sub"}, {3, ieName, "a.nef"}, {4, ieName, "raw notes.txt"}});
  // Fills the set by hand instead of having it built from a text, so these checks cover the use of
  // a set and not its making. The row's destructor frees it.
  auto withSet = [](testRow& r, std::initializer_list<uint32_t> ids) {
    memInitDA(&r.c.folderSet, 4, 8, false);
    for (uint32_t id : ids) memAppendDA(&r.c.folderSet, &id);
  };
  testRow contains(faPath, 0);
  withSet(contains, {2});
  EXPECT_TRUE(cat.matches(&contains.c, 3));
  EXPECT_TRUE(cat.matches(&contains.c, 2));  // the folder itself, for contains
  EXPECT_FALSE(cat.matches(&contains.c, 4));
  // The same set under another operator: a folder row of this kind accepts what lies right in the
  // folder, but not the folder, which is itself an item of the catalog.
  testRow folderOnly(faPath, 4);
  withSet(folderOnly, {2});
  EXPECT_FALSE(cat.matches(&folderOnly.c, 2));  // not the folder itself
  EXPECT_TRUE(cat.matches(&folderOnly.c, 3));
  testRow nameOrPath(faName, 6, u"raw");
  withSet(nameOrPath, {1});
  EXPECT_TRUE(cat.matches(&nameOrPath.c, 4));   // by its name
  EXPECT_TRUE(cat.matches(&nameOrPath.c, 2));   // its parent is in the set
  EXPECT_FALSE(cat.matches(&nameOrPath.c, 3));  // its parent is not
  // The text zzz occurs nowhere, so a match can come from the folder set alone: item 3 has its
  // parent in the set, item 4 lies at the top.
  testRow anyOrPath(faAnyText, 6, u"zzz");
  withSet(anyOrPath, {2});
  EXPECT_TRUE(cat.matches(&anyOrPath.c, 3));
  EXPECT_FALSE(cat.matches(&anyOrPath.c, 4));
  // Scope 2: path rows become text tests.
  testRow within(faPath, 5, u"x");
  // The second argument says that found items are being narrowed. They have no folder sets and
  // answer from their stored path, so the row turns into a text test; a row on the folder depth
  // has no text to test and gets nothing.
  EXPECT_EQ(fndeFileAttributeTests(within.c, true).entryTest, fndeTextLacks);
  testRow depth(faPath, 10);
  EXPECT_EQ(fndeFileAttributeTests(depth.c, true).entryTest, nullptr);
  EXPECT_EQ(fndeFileAttributeTests(depth.c, true).recordTest, nullptr);
}

// ---- kinds ---------------------------------------------------------------------------------------------------------

TEST(Kinds, ByNameRecordAndMediaInfo) {
  // Runs in both forms because the kind is read from the name's ending, and one of the names has
  // an accented letter in front of it.
  for (bool utf8 : {true, false}) {
    testCatalog cat(utf8);
    // A media-info record of 16 bytes whose type stands in the first two, high byte first. This
    // one marks the track, whose name alone has no ending to tell a kind from.
    std::string cd(16, '\0');
    cd[1] = char(mtAudioCD);
    std::string photoInfo(16, '\0');
    // The bytes 03 and E9 are 1001, the type that the photo rows further down use. Item 15 has
    // this record but a name without an ending, and it is listed under no kind below: the record
    // alone does not make it a photo.
    photoInfo[0] = 0x03;
    photoInfo[1] = char(0xE9);
    itemInfo track = file(12);
    // The kind for audio tracks is answered from the item's record, so the track needs these two
    // codes there besides its media-info entry.
    track.typeCode = itemTypeCdTrack;
    track.creator = itemCreatorCdTrack;
    cat.load({folder(1), file(2), file(3), file(4), file(5), file(6), file(7), file(8), file(9), file(10),
              file(11, 0, itemFlagHidden), track, file(13, 0, itemFlagShortcut), file(14), file(15)},
             {{1, ieName, "Pictures"},
              {2, ieName, "Song.MP3"},
              {3, ieName, inForm(u"\u00c9t\u00e9.jpg", utf8)},
              {4, ieName, "shot.NEF"},
              {5, ieName, "clip.mov"},
              {6, ieName, "setup.exe"},
              {7, ieName, "paper.pdf"},
              {8, ieName, "readme.TXT"},
              {9, ieName, "issue.cbz"},
              {10, ieName, "font.ttf"},
              {11, ieName, ".hidden"},
              {12, ieName, "Track 01"},
              {12, fdaMediaInfo, cd},
              {13, ieName, "link.lnk"},
              {14, ieName, "backup.tar"},
              {15, ieName, "noext"},
              {15, fdaMediaInfo, photoInfo}});
    const struct {
      uint16_t kind;
      // Ids that are not listed count as well: the loop asks all fifteen items, and those left out
      // must answer no to is and yes to isnt, apart from the one exception below.
      std::vector<uint32_t> items;  // the items of the kind
    } cases[] = {
        {kindFolder, {1}},       {kindMp3, {2}},      {kindSong, {2, 12}},   {kindPhoto, {3, 4}},
        {kindRaw, {4}},          {kindMovie, {5}},    {kindMedia, {2, 3, 4, 5, 12}},
        {kindApplication, {6}},  {kindDocument, {7, 8, 9}}, {kindText, {8}},   {kindComic, {7, 9}},
        {kindFont, {10}},        {kindInvisible, {11}}, {kindAudioTrack, {12}}, {kindAlias, {13}},
        {kindArchive, {9, 14}},
    };
    for (const auto& c : cases) {
      for (int16_t op : {0, 1}) {
        testRow r(faKind, op);
        // Kind rows carry their choice in listValue and have a value class of their own. Both are
        // set after the constructor, which made a string row.
        r.c.listValue = c.kind;
        r.c.valueClass = vcKindList;
        for (uint32_t id = 1; id <= 15; ++id) {
          const bool of = std::find(c.items.begin(), c.items.end(), id) != c.items.end();
          // isnt: an entry of another kind. The track's name has no kind of
          // its own, so it answers "isnt media" beside its media-info entry.
          bool want = op == 0 ? of : !of;
          if (op == 1 && id == 12 && (c.kind == kindMedia || c.kind == kindSong)) want = true;
          EXPECT_EQ(cat.matches(&r.c, id), want) << "kind " << c.kind << " op " << op << " item " << id
                                                 << " utf8 " << utf8;
        }
      }
    }
    // The track's media-info entry itself follows the operator.
    testRow isnt(faKind, 1);
    isnt.c.listValue = kindMedia;
    // Sixteen bytes are the full record. For the same entry isnt and is must give opposite
    // answers, and with 15 bytes is fails as well, since a shorter record is not read.
    EXPECT_FALSE(fndeKindEntry(fdaMediaInfo, 16, reinterpret_cast<const uint8_t*>(cd.data()), &isnt.c, utf8));
    isnt.c.op = 0;
    EXPECT_TRUE(fndeKindEntry(fdaMediaInfo, 16, reinterpret_cast<const uint8_t*>(cd.data()), &isnt.c, utf8));
    EXPECT_FALSE(fndeKindEntry(fdaMediaInfo, 15, reinterpret_cast<const uint8_t*>(cd.data()), &isnt.c, utf8));
    testRow none(faKind, 0);
    // A list value without a kind behind it. No test is chosen for it, which is how compilation
    // later knows that it must refuse the row.
    none.c.listValue = 7;
    const findTestPair p = fndeFileAttributeTests(none.c, false);
    EXPECT_TRUE(!p.entryTest && !p.recordTest);
  }
}

// ---- sizes, dates, labels, codes, flags, content, file check ----------------------------------------------------

TEST(FileAttributes, SizesLabelsCodesAndFlags) {
  // One item that answers most rows with yes: label 5 packed into the flags by its shift, an
  // original name, and a place inside an archive.
  itemInfo big = file(1, 0, (5u << itemFlagLabelShift) | itemFlagOriginalName | itemFlagInArchive);
  // More than 32 bits can hold, so a comparison cut to 32 bits would fail the rows around
  // 5,000,000,000.
  big.size = 5000000000ull;
  big.typeCode = 0x4A504547;
  big.creator = 0x3842494D;
  itemInfo dir = folder(2);
  // The folder has the same type code as the file, yet the table expects false from it for is and
  // for is not. Rows on type and creator do not apply to folders.
  dir.typeCode = 0x4A504547;
  const struct {
    int16_t kind, op;
    // Sizes are compared strictly: 5,000,000,000 is less than 5,000,000,001 and greater than
    // 4,999,999,999. A negative number matches nothing, although both sizes are greater than -1.
    int64_t number;
    uint16_t list;
    uint32_t code;
    bool onBig, onDir;
  } cases[] = {
      {faSize, 0, 5000000000LL, 0, 0, true, false},  {faSize, 1, 5000000001LL, 0, 0, true, true},
      {faSize, 2, 4999999999LL, 0, 0, true, false},  {faSize, 2, -1, 0, 0, false, false},
      {faLabel, 0, 0, 5, 0, true, false},            {faLabel, 1, 0, 5, 0, false, true},
      {faFileType, 0, 0, 0, 0x4A504547, true, false}, {faFileType, 1, 0, 0, 0x4A504547, false, false},
      {faFileType, 0, 0x4A504547, 0, 0, true, false}, {faCreator, 0, 0, 0, 0x3842494D, true, false},
      {faCreator, 1, 0, 0, 0x3842494D, false, false}, {faName, 12, 0, 0, 0, true, false},
      {faComment, 7, 0, 0, 0, false, false},          {faComment, 8, 0, 0, 0, true, true},
      {faPath, 7, 0, 0, 0, true, false},              {faPath, 8, 0, 0, 0, false, true},
  };
  for (const auto& c : cases) {
    testRow r(c.kind, c.op);
    r.c.number = c.number;
    r.c.listValue = c.list;
    // A code is handed over in dateValue, a 32-bit field. When that is 0 the number is taken
    // instead, as the third row on the file type shows.
    r.c.dateValue = c.code;
    // Number, list value and code were written after the constructor had prepared the row, so it
    // is prepared once more before a test is chosen.
    r.prepare();
    const findTestPair p = fndeFileAttributeTests(r.c, false);
    // An assertion and not an expectation, because the next two lines call through this pointer.
    ASSERT_NE(p.recordTest, nullptr) << c.kind << " " << c.op;
    EXPECT_EQ(p.recordTest(&big, &r.c), c.onBig) << c.kind << " " << c.op;
    EXPECT_EQ(p.recordTest(&dir, &r.c), c.onDir) << c.kind << " " << c.op;
  }
}

// Times count whole minutes, 1440 to a day. A day row covers its first minute up to but not
// including 00:00 of the next day, so 15 June 23:59 belongs to it and 16 June 00:00 does not.
TEST(FileAttributes, DatesAsHalfOpenDays) {
  const rwTime day = cnvFields2RwTime(2024, 6, 15, 0, 0, 0);
  auto at = [&](int d, int h, int m) { return cnvFields2RwTime(2024, 6, d, h, m, 0); };
  const struct {
    int16_t op;
    // What the value means depends on the operator. For 0 to 2 it names a day; operator 3 compares
    // to the minute, so 00:01 is already after 00:00. Operator 5 ignores the year, 6 looks at the
    // year alone, and for 18 to 20 the value is a time of day in minutes: 600 is 10:00.
    rwTime value;
    // Used by operator 9 alone, as the number of days. The value is the first day, so the 13th
    // with 2 reaches to the end of the 15th.
    int64_t number;
    rwTime date;
    bool answer;
  } cases[] = {
      {0, day, 0, at(15, 0, 0), true},   {0, day, 0, at(15, 23, 59), true}, {0, day, 0, at(16, 0, 0), false},
      {0, day, 0, at(14, 23, 59), false}, {1, day, 0, at(16, 0, 0), true},  {1, day, 0, at(15, 12, 0), false},
      {2, day, 0, at(14, 23, 59), true},  {2, day, 0, day, false},           {3, day, 0, at(15, 0, 1), true},
      // The last 2 days from the 13th: the 13th, 14th and 15th, not the 16th.
      {9, at(13, 0, 0), 2, at(13, 0, 0), true}, {9, at(13, 0, 0), 2, at(15, 23, 59), true},
      {9, at(13, 0, 0), 2, at(16, 0, 0), false}, {9, at(13, 0, 0), 2, at(12, 23, 59), false},
      {5, cnvFields2RwTime(2001, 6, 15, 0, 0, 0), 0, at(15, 8, 0), true},
      {6, cnvFields2RwTime(2024, 1, 1, 0, 0, 0), 0, at(15, 8, 0), true},
      {7, cnvFields2RwTime(2024, 7, 1, 0, 0, 0), 0, at(15, 8, 0), false},
      {8, cnvFields2RwTime(1999, 6, 1, 0, 0, 0), 0, at(15, 8, 0), true},
      {18, 600, 0, at(15, 9, 59), true},  {19, 600, 0, at(15, 10, 0), false}, {20, 600, 0, at(15, 10, 0), true},
  };
  for (const auto& c : cases) {
    testRow r(faCreated, c.op);
    r.c.dateValue = c.value;
    r.c.number = c.number;
    r.prepare();
    itemInfo it = file(1);
    it.created = c.date;
    // The kind chooses which date is read: the row is on the date created, and that is the field
    // the loop sets.
    EXPECT_EQ(fndeDateTest(&it, &r.c), c.answer) << "op " << c.op << " date " << c.date;
    it.created = 0;  // undated items fail every operator
    EXPECT_FALSE(fndeDateTest(&it, &r.c)) << "op " << c.op;
  }
  // In year 1960 no longer finds the undated ones; created against modified.
  testRow year(faModified, 6);
  year.c.dateValue = cnvFields2RwTime(1960, 1, 1, 0, 1, 0);
  year.prepare();
  itemInfo undated = file(1);
  EXPECT_FALSE(fndeDateTest(&undated, &year.c));
  itemInfo same = file(2);
  same.created = same.modified = 1000;
  // Operators 11 and 12 compare the two dates of one item and need no value. Both fail as soon as
  // one date is 0, so differ is not simply the opposite of equal.
  testRow equal(faModified, 11), differ(faCreated, 12);
  EXPECT_TRUE(fndeDateTest(&same, &equal.c));
  EXPECT_FALSE(fndeDateTest(&same, &differ.c));
  same.modified = 0;
  EXPECT_FALSE(fndeDateTest(&same, &equal.c));
  EXPECT_FALSE(fndeDateTest(&same, &differ.c));
}

// Item 2 has a content entry of length 0. The table expects false from it for contains, for lacks
// and for has content, so an empty text counts as no content at all.
TEST(FileAttributes, ContentAndFileCheck) {
  for (bool utf8 : {true, false}) {
    testCatalog cat(utf8);
    // The digest is stored as 16 raw bytes, whereas a query gives it in hex digits. The literal
    // has no zero byte in it, so the string takes all 16. The second file-check row has 31 digits,
    // one short, and must not match.
    const std::string md5 = "\x01\x23\x45\x67\x89\xAB\xCD\xEF\xFE\xDC\xBA\x98\x76\x54\x32\x10";
    cat.load({file(1), file(2)}, {{1, ieDocText, "The quarterly report"}, {1, ieMd5, md5}, {2, ieDocText, ""}});
    const struct {
      int16_t kind, op;
      const char16_t* value;
      bool on1, on2;
    } cases[] = {
        {faContent, 0, u"QUARTERLY", true, false}, {faContent, 1, u"annual", true, false},
        {faContent, 1, u"report", false, false},   {faContent, 3, nullptr, true, false},
        {faContent, 999, u".*", false, false},
        {faFileCheck, 0, u"0123456789ABCDEFFEDCBA9876543210", true, false},
        {faFileCheck, 0, u"0123456789abcdeffedcba987654321", false, false},
        {faFileCheck, 2, nullptr, true, false},    {faFileCheck, 3, nullptr, false, true},
    };
    for (const auto& c : cases) {
      testRow r(c.kind, c.op, c.value);
      EXPECT_EQ(cat.matches(&r.c, 1), c.on1) << c.kind << " " << c.op << " utf8 " << utf8;
      EXPECT_EQ(cat.matches(&r.c, 2), c.on2) << c.kind << " " << c.op << " utf8 " << utf8;
    }
  }
}

// All entries belong to one item, so a wrong match would come from a row reading an entry of
// another attribute: draft stands in the comment and must not be found by a name row.
TEST(FileAttributes, NameCommentAndVersionOnTheirEntries) {
  for (bool utf8 : {true, false}) {
    testCatalog cat(utf8);
    cat.load({file(1, 0, itemFlagComment)}, {{1, ieName, inForm(u"Caf\u00e9.doc", utf8)},
                                            {1, ieOriginalName, "old.doc"},
                                            {1, ieComment, "draft"},
                                            {1, ieVersion2, "2.1.4"}});
    const struct {
      int16_t kind, op;
      const char16_t* value;
      int64_t number;
      // The length rows count characters: Café.doc has 8, fewer than 9; draft has 5, more than 4;
      // 2.1.4 has exactly 5. The name row for old is satisfied by the original name, which is
      // offered after the current one has failed.
      bool answer;
    } cases[] = {
        {faName, 3, u"caf\u00e9.DOC", 0, true}, {faName, 1, u"old", 0, true},
        {faName, 0, u"draft", 0, false},        {faName, 9, nullptr, 9, true},
        {faComment, 3, u"DRAFT", 0, true},      {faComment, 7, nullptr, 0, true},
        {faComment, 10, nullptr, 4, true},      {faVersion, 1, u"2.1", 0, true},
        {faVersion, 8, nullptr, 5, true},       {faVersion, 0, u"Caf", 0, false},
    };
    for (const auto& c : cases) {
      testRow r(c.kind, c.op, c.value);
      r.c.number = c.number;
      EXPECT_EQ(cat.matches(&r.c, 1), c.answer) << c.kind << " " << c.op << " utf8 " << utf8;
    }
  }
}

}  // namespace

// ---- criteria compilation -----------------------------------------------------------------------------------

namespace {

// The present time in minutes as the query module sees it. The hook is a plain function pointer
// and cannot carry state, hence a global that a test sets.
rwTime g_clock = 0;
rwTime testClock() { return g_clock; }

// A context over rows built by a query's add operations.
struct testContext {
  // The context and the query share one array of rows. Between compile() and the destructor both
  // hold the same block, and the destructor sees to it that it is released once.
  findContext ctx{};
  findQuery* q;
  explicit testContext(int16_t mode = 0, uint8_t isAND = 1) : q(queryNew(mode, 0, 0, 0, isAND)) {
    ctx.mode = mode;
    ctx.isAND = isAND;
  }
  // The compiled tests and folder sets refer to the rows and go first. Then the rows are handed
  // back to the query, in the state compilation left them, so that queryFree releases them. If
  // nothing was compiled the context holds no rows and the query keeps its own.
  ~testContext() {
    fndeReleaseCompiled(&ctx);
    fndeFreeFolderSets(&ctx);
    q->rows = ctx.criteria.data ? ctx.criteria : q->rows;
    queryFree(q, 1);
    memFreeDA(&ctx.searchList);
    memFreeDA(&ctx.selectedCatalogs);
  }
  // Compilation works on the array in place and may reorder or drop rows. The result is written
  // back to the query, since the old copy of the array would describe rows that are no longer
  // there.
  statusCode compile() {
    ctx.criteria = q->rows;
    const statusCode st = fndeCompileCriteria(&ctx);
    q->rows = ctx.criteria;
    return st;
  }
  // The index counts in compiled order, with entry tests first, and not in the order the rows were
  // added. It is not checked against the count.
  const findCriterion& row(uint32_t i) const {
    return static_cast<const findCriterion*>(static_cast<const void*>(ctx.criteria.data))[i];
  }
};

}  // namespace

// Walks through kinds and operators by number and records just which sort of test comes out. The
// last column repeats rows for a find within found items, where path rows turn from record into
// entry tests or lose their test.
TEST(Compilation, TheChoiceOfTests) {
  enum { none, entry, record };
  const struct {
    int16_t kind, op;
    uint16_t list;
    int want;
    bool withinFound;
  } cases[] = {
      {0, 0, 0, entry, false},  {0, 4, 0, entry, false},   {0, 5, 0, record, false}, {0, 6, 0, entry, false},
      {1, 0, kindFolder, record, false}, {1, 0, kindAudioTrack, record, false}, {1, 1, kindInvisible, record, false},
      {1, 0, kindAlias, record, false},  {1, 0, kindPhoto, entry, false},       {1, 0, kindArchive, entry, false},
      {1, 0, 7, none, false},   {1, 0, 13, none, false},   {1, 0, 99, none, false},
      {2, 3, 0, entry, false},  {2, 6, 0, entry, false},   {2, 8, 0, entry, false},  {2, 12, 0, record, false},
      {2, 7, 0, none, false},   {13, 7, 0, record, false}, {13, 8, 0, record, false}, {13, 9, 0, entry, false},
      {18, 8, 0, entry, false}, {18, 7, 0, none, false},   {14, 0, 0, entry, false}, {14, 999, 0, entry, false},
      {15, 0, 0, record, false}, {15, 9, 0, record, false},
      {16, 0, 0, record, false}, {16, 1, 0, record, false}, {17, 9, 0, record, false}, {17, 20, 0, record, false},
      {16, 4, 0, none, false},  {16, 10, 0, none, false},
      {19, 0, 0, record, false}, {19, 12, 0, record, false}, {19, 2, 0, entry, false}, {19, 7, 0, record, false},
      {19, 3, 0, none, false},  {19, 0, 0, entry, true},   {19, 5, 0, entry, true},  {19, 2, 0, entry, true},
      {19, 10, 0, none, true},  {19, 7, 0, none, true},
      {20, 0, 0, record, false}, {20, 2, 0, none, false},
      {25, 0, 0, entry, false}, {25, 2, 0, entry, false},  {25, 3, 0, record, false}, {25, 1, 0, none, false},
      {26, 5, 0, record, false}, {27, 0, 0, record, false},
      {3, 0, 0, none, false},   {12, 0, 0, none, false},   {24, 0, 0, none, false},
  };
  for (const auto& c : cases) {
    findCriterion r{};
    r.kind = c.kind;
    r.op = c.op;
    r.listValue = c.list;
    findTestPair p{};
    fndeChooseTests(&r, &p, c.withinFound);
    // A row with both tests would give -1 and match none of the wanted values. The walks rely on a
    // row having one sort of test or none.
    const int got = p.entryTest ? (p.recordTest ? -1 : entry) : p.recordTest ? record : none;
    EXPECT_EQ(got, c.want) << c.kind << " " << c.op << " " << c.list;
  }
}

// Each case adds one row to a new query, and compilation must return 22423 if the row cannot be
// tested. Size 0 is a fair question and passes while -1 does not; a row on a missing comment needs
// no text, but a name row does.
TEST(Compilation, RowChecksAndRefusals) {
  // Set before the relative dates are compiled near the end of this test, which ask the hook for
  // today.
  g_clock = 30000000;
  queryHooks h{};
  h.localNow = testClock;
  setQueryHooks(&h);
  const struct {
    const char* what;
    void (*add)(findQuery*);
    statusCode want;
  } cases[] = {
      {"separator", [](findQuery* q) { queryAddBool(q, 3, 0); }, 22423},
      {"kind 7", [](findQuery* q) { queryAddKind(q, faKind, 0, 7); }, 22423},
      {"version 7", [](findQuery* q) { queryAddBool(q, faVersion, 7); }, 22423},
      {"an operator without a test", [](findQuery* q) { queryAddBool(q, faPhoto, 23); }, 22423},
      {"date 0", [](findQuery* q) { queryAddDate(q, faCreated, 0, 0, 0); }, 22423},
      {"number -1", [](findQuery* q) { queryAddNumber(q, faSize, 0, -1); }, 22423},
      {"number 0", [](findQuery* q) { queryAddNumber(q, faSize, 0, 0); }, 0},
      {"string without text", [](findQuery* q) { queryAddString(q, faName, 0, strBlock{}); }, 22423},
      {"string allowed empty", [](findQuery* q) { queryAddString(q, faComment, 8, strBlock{}); }, 0},
      {"date isNot", [](findQuery* q) { queryAddDate(q, faCreated, 1, 29000000, 0); }, 0},
  };
  for (const auto& c : cases) {
    testContext t;
    c.add(t.q);
    EXPECT_EQ(t.compile(), c.want) << c.what;
  }
  // Near and range rows: 0/0 is refused, and a range needs both corner pairs.
  for (auto [north, west, south, east, want] :
       {std::tuple{0.0, 0.0, 1.0, 1.0, 22423}, std::tuple{1.0, 0.0, 0.0, 0.0, 22423},
        std::tuple{1.0, 0.0, 0.0, 2.0, 22423 * 0}}) {
    // The corners come as the pairs north with west and south with east. A pair of 0 and 0 counts
    // as not given: the first case lacks the first pair, the second case the second, and in the
    // third one number of each pair is not 0, which is enough.
    findCriterion r{};
    r.kind = faExif;
    r.op = opExifGpsRange;
    r.valueClass = vcCoordinate;
    r.geoNorth = north;
    r.geoWest = west;
    r.geoSouth = south;
    r.geoEast = east;
    EXPECT_EQ(fndeCheckCriterion(&r), want);
  }
  findCriterion nan{};
  nan.valueClass = vcCoordinate;
  nan.op = opExifNearGps;
  // A NaN is not equal to 0, so the pair does not count as missing and the row passes this check.
  nan.geoNorth = std::nan("");
  EXPECT_EQ(fndeCheckCriterion(&nan), 0);
  EXPECT_EQ(fndeCheckCriterion(nullptr), -1);
  EXPECT_EQ(fndeCriterionAllowsEmpty(nullptr), 255);
  // A row of class 0 holds nothing and is dropped; with nothing left, all is 0.
  testContext empty;
  // A row of class 0 is taken out by compilation, not refused. The status is 0 and no walk is
  // switched on, so the find has nothing to test.
  findCriterion blank{};
  memAppendDA(&empty.q->rows, &blank);
  EXPECT_EQ(empty.compile(), 0);
  EXPECT_EQ(empty.ctx.criteria.count, 0u);
  EXPECT_EQ(empty.ctx.entryWalk + empty.ctx.recordWalk + empty.ctx.combinedWalk, 0);
  // Relative days start at today's 00:00 minus the days, in 64 bits.
  testContext recent;
  queryAddNumber(recent.q, faCreated, 9, 7);
  // 100,000 days are 144,000,000 minutes, more than the clock's 30,000,000. The start becomes 0
  // instead of wrapping round to a time in the future. Seven days are the 10,080 minutes
  // subtracted above.
  queryAddNumber(recent.q, faModified, 9, 100000);
  ASSERT_EQ(recent.compile(), 0);
  EXPECT_EQ(recent.row(0).dateValue, cnvRwTimeDayStart(30000000) - 10080);
  EXPECT_EQ(recent.row(1).dateValue, 0u);
  setQueryHooks(nullptr);
}

TEST(Compilation, EntryTestsFirstAndTheWalkSwitches) {
  // R1, E1, R2, E2 gives E1, E2, R2, R1; R1, R2, E1, E2 gives E1, E2, R1, R2.
  const struct {
    // The results are what comes of exchanging each entry row with the first record row before it.
    // From R1 E1 R2 E2 the first exchange gives E1 R1 R2 E2 and the second, of places 1 and 3,
    // gives E1 E2 R2 R1. The record rows may thus change their order.
    std::vector<char> order;
    std::string want;
  } cases[] = {{{'R', 'E', 'R', 'E'}, "E1 E2 R2 R1"}, {{'R', 'R', 'E', 'E'}, "E1 E2 R1 R2"}};
  for (const auto& c : cases) {
    testContext t;
    int e = 0, r = 0;
    for (char k : c.order) {
      // The rows are numbered as they are added: names by their text E1 and E2, sizes by the
      // number 1 or 2. That is all the check below needs to tell them apart.
      if (k == 'E') queryAddString(t.q, faName, 0, strFromView(e++ ? u"E2" : u"E1", true));
      else queryAddNumber(t.q, faSize, 0, r++ ? 2 : 1);
    }
    ASSERT_EQ(t.compile(), 0);
    std::string got;
    for (uint32_t i = 0; i < 4; ++i) {
      const findCriterion& row = t.row(i);
      got += row.kind == faName ? strViewToUtf8(strView(row.value)) : "R" + std::to_string(row.number);
      if (i < 3) got += " ";
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(t.ctx.entryTests, 2);
    EXPECT_EQ(t.ctx.recordTests, 2);
    EXPECT_EQ(t.ctx.combinedWalk, 1);
    // The compiled pairs stand at the same index as the rows. If one array were reordered without
    // the other, a row would be tested with the function of its neighbour.
    const auto* pairs = reinterpret_cast<const findTestPair*>(t.ctx.compiled.data);
    EXPECT_TRUE(pairs[0].entryTest && pairs[1].entryTest && pairs[2].recordTest && pairs[3].recordTest);
  }
  // hasNoComment carries the record test only.
  testContext t;
  // A missing comment cannot be seen from an entry, since there is none to offer. It is read from
  // the item's record, and the find needs the record walk alone.
  queryAddBool(t.q, faComment, 8);
  ASSERT_EQ(t.compile(), 0);
  EXPECT_EQ(t.ctx.entryTests, 0);
  EXPECT_EQ(t.ctx.recordTests, 1);
  EXPECT_EQ(t.ctx.recordWalk, 1);
  EXPECT_NE(t.row(0).needles, nullptr);
}

// ---- the search list -----------------------------------------------------------------------------------------

TEST(SearchList, TheOrderIsAStrictWeakOrder) {
  std::mt19937 g(488);
  // Three of the sizes lie at and on both sides of 4,096,000, and there are just five in all. Ties
  // are therefore frequent, and ties are where such an order tends to break.
  const uint64_t sizes[] = {100000, 4095999, 4096000, 4096001, 5000000};
  std::vector<searchEntry> e(60);
  for (auto& x : e) x = {uint32_t(g() % 1000), uint8_t(g() % 2), uint32_t(g() % 5), sizes[g() % 5]};
  for (bool small : {true, false}) {
    auto less = [&](const searchEntry& a, const searchEntry& b) { return fndeCompareSearchEntries(a, b, small) < 0; };
    for (const auto& a : e) {
      EXPECT_FALSE(less(a, a));
      for (const auto& b : e) {
        // The two directions must give exactly opposite numbers and not merely opposite signs; for
        // equal entries both are 0.
        EXPECT_EQ(fndeCompareSearchEntries(a, b, small), -fndeCompareSearchEntries(b, a, small));
        for (const auto& c : e) {
          if (less(a, b) && less(b, c)) {
            EXPECT_TRUE(less(a, c));
          }
          // Two entries are tied when neither comes before the other. Ties have to carry over from
          // a to b to c, or equal groups could not be sorted consistently.
          const bool ab = !less(a, b) && !less(b, a), bc = !less(b, c) && !less(c, b);
          if (ab && bc) {  // incomparability is transitive
            EXPECT_TRUE(!less(a, c) && !less(c, a));
          }
        }
      }
    }
  }
  // Loaded first; then small first when asked; then the newer.
  const searchEntry bigNew{1, 1, 900, 5000000}, smallOld{2, 1, 100, 100000}, unloaded{3, 0, 999, 1};
  // The older catalog comes first by its size when small ones are preferred, and last when they
  // are not. The entry that is not loaded is the newest and the smallest of the three and still
  // comes after a loaded one.
  EXPECT_LT(fndeCompareSearchEntries(smallOld, bigNew, true), 0);
  EXPECT_GT(fndeCompareSearchEntries(smallOld, bigNew, false), 0);
  EXPECT_LT(fndeCompareSearchEntries(bigNew, unloaded, true), 0);
}

// Four catalogs in a small folder tree are listed under each scope. Their creation times rise from
// a to d, so a list in the right order reads backwards through the letters.
TEST(SearchList, EveryScope) {
  dbTestStorage storage;
  dbTestRootFolder(testenv::freshDir("catalogs"));
  const uint32_t red = dbTestFolder(0, "Red");        // label 2
  const uint32_t inner = dbTestFolder(red, "Inner");  // no label, below a labelled folder
  catFld* f = nullptr;
  ASSERT_EQ(dbFindCatFld(red, &f), stOk);
  f->label = 2;
  // Adds a catalog with just the properties the scopes look at: its folder, its own label, the
  // file-check option and the time that decides its place in the list.
  auto add = [&](uint32_t folder, uint32_t label, bool fileCheck, uint32_t created) {
    CatHeader h = dbTestHeader();
    h.parentFolderId = folder;
    h.flags |= label << catFlagLabelShift;
    h.catOptions = fileCheck ? uint32_t(catOptionFileCheck) : 0u;
    h.created = created;
    return dbTestAdd(h);
  };
  const uint32_t a = add(0, 0, false, 100), b = add(red, 0, true, 200), c = add(inner, 5, false, 300),
                 d = add(0, 2, true, 400);
  // Builds the list for a context that has no more than a scope and a selection, and returns the
  // ids in list order. Both arrays are freed here, as the context is not registered anywhere.
  auto listOf = [](int16_t mode, std::vector<uint32_t> selected = {}) {
    findContext ctx{};
    ctx.mode = mode;
    memInitDA(&ctx.selectedCatalogs, 4, 4, false);
    for (uint32_t id : selected) memAppendDA(&ctx.selectedCatalogs, &id);
    fndeBuildSearchList(&ctx);
    std::vector<uint32_t> ids;
    for (uint64_t i = 0; i < ctx.searchList.count; ++i)
      ids.push_back(reinterpret_cast<const searchEntry*>(ctx.searchList.data)[i].catalogId);
    memFreeDA(&ctx.searchList);
    memFreeDA(&ctx.selectedCatalogs);
    return ids;
  };
  using v = std::vector<uint32_t>;
  EXPECT_EQ(listOf(scopeAll), (v{d, c, b, a}));  // the newer first
  EXPECT_EQ(listOf(scopeCatalogMetadata), (v{d, c, b, a}));
  // The selection's order does not matter: c is newer than a and comes first. The two ids that
  // belong to no catalog are passed over without an error.
  EXPECT_EQ(listOf(scopeCurrentSelection, {a, 0xFFFFFFFFu, 9999, c}), (v{c, a}));
  EXPECT_EQ(listOf(scopeCurrentSelection, {0xFFFFFFFFu, 9999}), v{});
  EXPECT_EQ(listOf(scopeFoundItems), v{});
  EXPECT_EQ(listOf(4), v{});
  EXPECT_EQ(listOf(21), v{});
  // Only the catalog's own label counts here, so b is listed although its folder is labelled. The
  // next scope works differently: b and c are found through the folder Red, c even though its own
  // label is another one.
  EXPECT_EQ(listOf(scopeNoLabel), (v{b, a}));
  EXPECT_EQ(listOf(scopeLabel1 + 1), (v{d, c, b}));  // label 2: its own, or a folder above
  EXPECT_EQ(listOf(scopeLabel1 + 4), (v{c}));
  EXPECT_EQ(listOf(scopeWithFileCheck), (v{d, b}));
  EXPECT_EQ(listOf(scopeWithoutFileCheck), (v{c, a}));
}

// ---- folder sets ----------------------------------------------------------------------------------------------

namespace {

// The folder tree Photos/RAW/2020, Photos/RAW/2021, Photos/JPG, Music, with
// the ids given by the map (old id -> id), in ascending id order.
std::vector<std::string> folderSetNames(const std::map<uint32_t, uint32_t>& ids, int16_t op, const char16_t* text,
                                        int64_t number = 0) {
  // A new catalog for each call, so that a set built for other ids cannot be met again. Its tables
  // are replaced below by ones filled with the ids of the map.
  testCatalog cat(true);
  struct f {
    uint32_t id, parent;
    const char* name;
  } tree[] = {{1, 0, "Photos"}, {2, 1, "RAW"}, {3, 2, "2020"}, {4, 2, "2021"}, {5, 1, "JPG"}, {6, 0, "Music"}};
  std::vector<std::pair<uint32_t, itemInfo>> items;
  std::map<uint32_t, std::string> names;
  for (const f& x : tree) {
    // Parents are translated through the same map, except for 0, which stands for the top and not
    // for an item.
    const uint32_t id = ids.at(x.id), parent = x.parent ? ids.at(x.parent) : 0;
    items.push_back({id, folder(id, parent)});
    names[id] = x.name;
  }
  // The item table is kept in ascending id order. With the shuffled ids this puts children before
  // their parents: RAW has id 7 and its parent Photos id 40, so a set built in a single pass from
  // parent to child would miss what lies below.
  std::sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.first < b.first; });
  CatHeader* h = dbGetCatPtr(cat.id);
  memFreeDA(&h->itemTable);
  memFreeFDA(&h->itemData);
  memInitDA(&h->itemTable, sizeof(itemInfo), 8, true);
  // The store was freed together with the item table, and the names go into a new one. The
  // header's item count is set at the end to agree with the table.
  memInitFDA(&h->itemData, 256, false);
  for (auto& [id, it] : items) {
    memAppendDA(&h->itemTable, &it);
    memChFDA(&h->itemData, id, ieName, uint32_t(names[id].size()), names[id].data());
  }
  h->itemCount = items.size();
  testRow r(faPath, op, text);
  r.c.number = number;
  fndeBuildFolderSet(&r.c, cat.id);
  std::vector<std::string> out;
  const auto* set = reinterpret_cast<const uint32_t*>(r.c.folderSet.data);
  for (uint64_t i = 0; i < r.c.folderSet.count; ++i) {
    if (i) {
      // The ids have to rise strictly, which also rules out a folder that was added twice, once
      // for its own name and once for a parent's.
      EXPECT_LT(set[i - 1], set[i]);
    }
    // Id 0 is the top of the catalog. It has no name entry, so it gets a word of its own in the
    // result.
    out.push_back(set[i] == 0 ? "(top)" : names[set[i]]);
  }
  // The names are sorted, so the result does not depend on which ids the folders had. Both maps
  // can then share one expected list.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// The same questions are put to the tree with parents numbered first and with shuffled ids, and
// the answers have to agree. That is what proves that the making of a set does not lean on the
// order of ids.
TEST(FolderSets, ByModeWithParentsFirstOrNot) {
  const std::map<uint32_t, uint32_t> parentsFirst = {{1, 10}, {2, 11}, {3, 12}, {4, 13}, {5, 14}, {6, 15}};
  const std::map<uint32_t, uint32_t> shuffled = {{1, 40}, {2, 7}, {3, 3}, {4, 90}, {5, 2}, {6, 55}};
  using v = std::vector<std::string>;
  const struct {
    // Operator 1 goes by the whole path and 5 by the folder's own name. For raw the first drops
    // RAW and the folders in it but keeps the top, the second drops RAW alone and keeps 2020 and
    // 2021.
    int16_t op;
    const char16_t* text;
    // The depth for operators 10 to 12, which read is, less and greater. The top has depth 0,
    // Photos and Music 1, RAW and JPG 2, the years 3.
    int64_t number;
    v want;
  } cases[] = {
      {4, u"raw", 0, {"RAW"}},                           // the folder's own name
      {0, u"raw", 0, {"2020", "2021", "RAW"}},           // and everything below it
      {0, u"*raw*", 0, {"2020", "2021", "RAW"}},         // typed with its stars
      {2, u"photos", 0, {"2020", "2021", "JPG", "Photos", "RAW"}},
      {1, u"raw", 0, {"(top)", "JPG", "Music", "Photos"}},  // no element of the path holds it
      {5, u"raw", 0, {"2020", "2021", "JPG", "Music", "Photos"}},
      {10, nullptr, 2, {"JPG", "RAW"}},
      {10, nullptr, 0, {"(top)"}},
      {11, nullptr, 2, {"(top)", "Music", "Photos"}},
      {12, nullptr, 2, {"2020", "2021"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folderSetNames(parentsFirst, c.op, c.text, c.number), c.want) << c.op;
    EXPECT_EQ(folderSetNames(shuffled, c.op, c.text, c.number), c.want) << c.op << " shuffled";
  }
}

// ---- find contexts ---------------------------------------------------------------------------------------------

TEST(FindContexts, IdsRegistrationLocksAndPacing) {
  findContext request{};
  request.mode = 3;
  const uint32_t first = fndeRegisterFindCtx(&request);
  const uint32_t second = fndeRegisterFindCtx(&request);
  EXPECT_EQ(first, 23754u);  // a fresh process: the first registration
  EXPECT_EQ(second, first + 1);
  findContext* c = nullptr;
  // The call locks the record for this thread, and it stays locked until fndeReleaseFindCtx. What
  // it returns must not be used after that.
  ASSERT_EQ(fndeGetFindCtx(second, &c), 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->mode, 3);
  findContext* again = nullptr;  // re-entrant for the owning thread
  ASSERT_EQ(fndeGetFindCtx(first, &again), 0);
  EXPECT_EQ(fndeReleaseFindCtx(again), 0);
  const uint64_t lock = c->lock;
  EXPECT_EQ(fndeReleaseFindCtx(c), 0);
  // Replacing a record keeps its mutex.
  findContext replace{};
  // A record that already names a find id replaces the one registered under it instead of getting
  // a new id. The lock is kept, because another thread may be waiting on it at that moment.
  replace.findId = second;
  replace.mode = 1;
  EXPECT_EQ(fndeRegisterFindCtx(&replace), second);
  ASSERT_EQ(fndeGetFindCtx(second, &c), 0);
  EXPECT_EQ(c->mode, 1);
  EXPECT_EQ(c->lock, lock);
  fndeReleaseFindCtx(c);
  // An unknown id leaves the registry free for another thread.
  EXPECT_EQ(fndeGetFindCtx(99, &c), 22002);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(fndeReleaseFindCtx(nullptr), -1);
  // If the failed lookup had left the registry or the record locked, this thread would wait for
  // ever and the join below would not return.
  std::thread other([&] {
    findContext* o = nullptr;
    EXPECT_EQ(fndeGetFindCtx(first, &o), 0);
    fndeReleaseFindCtx(o);
  });
  other.join();
  // The pacing word: the defaults written back, or the option's value kept.
  optSetInt(prfFindDisplayPerformance, 0xFFFFFFFFu);
  EXPECT_EQ(fndeInitDisplayPerformance(), 0x0000DE02u);
  EXPECT_EQ(optGetInt(prfFindDisplayPerformance), 0x0000DE02u);
  optSetInt(prfFindDisplayPerformance, 0x01040305u);
  EXPECT_EQ(fndeInitDisplayPerformance(), 0x01040305u);
  EXPECT_EQ(fndeDisplayPerformance(), 0x01040305u);
  fndeFreeFindContexts();
  // Freeing the records does not turn the counter back. A late message that still carries an old
  // id can therefore not reach a newer find.
  EXPECT_EQ(fndeRegisterFindCtx(&request), second + 1);  // never an id twice
  fndeFreeFindContexts();
}

// ---- the find thread ---------------------------------------------------------------------------------------------

namespace {

// The notices a run sends, in order: the event and the notice's count (for
// the events with a notice record) or the value.
struct sentNotice {
  // One notice in a form that can be compared. For events without a record the count is the value
  // that came with the message, and first and second stay 0.
  uint32_t event;
  int64_t count;
  uint16_t first, second;
  bool operator==(const sentNotice&) const = default;
};
// Lets GoogleTest print a readable list when two runs of notices differ, for example 32800(1,0,0).
std::ostream& operator<<(std::ostream& o, const sentNotice& n) {
  return o << n.event << "(" << n.count << "," << n.first << "," << n.second << ")";
}

// Records what a find posts while the object lives. The hook is a plain function pointer, so the
// list and its lock are statics, and a second recorder alive at the same time would clear and
// share them. Create it before the run starts and let it outlive the run, since the destructor
// takes the hook away.
class noticeRecorder {
 public:
  noticeRecorder() {
    std::lock_guard<std::mutex> g(lock());
    sent().clear();
    shellUpcalls s{};
    s.postMessage = [](uint32_t event, void* payload, int64_t value) -> uint16_t {
      // Lets through the range 32799 to 32808 and the two single events 32880 and 32889. Other
      // messages that loading or saving a catalog may post would disturb the comparison with an
      // exact list.
      if (event < 32799 || (event > 32808 && event != 32880 && event != 32889)) return 0;  // not a find's
      sentNotice n{event, value, 0, 0};
      if (payload) {
        findNotice f;
        std::memcpy(&f, payload, sizeof f);  // the poster copies the 22 bytes
        n.count = f.count;
        n.first = f.first;
        n.second = f.second;
        // The finds of this test that post notices are registered for window 77, so a notice with
        // another window id was filled in wrongly.
        EXPECT_EQ(f.windowId, 77u);
      }
      std::lock_guard<std::mutex> g(lock());
      sent().push_back(n);
      return 0;
    };
    setShellUpcalls(&s);
  }
  ~noticeRecorder() { setShellUpcalls(nullptr); }
  // Returns a copy made under the lock, because a run on another thread may still be adding to the
  // list.
  std::vector<sentNotice> all() const {
    std::lock_guard<std::mutex> g(lock());
    return sent();
  }
  std::vector<uint32_t> events() const {
    std::vector<uint32_t> v;
    for (const sentNotice& n : all()) v.push_back(n.event);
    return v;
  }

 private:
  // Function-local statics can be reached from the hook, which captures nothing, and they exist
  // from their first use on.
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  static std::vector<sentNotice>& sent() {
    static std::vector<sentNotice> v;
    return v;
  }
};

// Catalogs saved by the catalog writer into a fresh catalog folder and
// unloaded again, as a find meets them.
struct savedCatalogs {
  dbTestStorage storage;
  // The file hooks come first, since saving and loading go through them. Every object gets an
  // empty catalog folder, so files left by an earlier test are not found.
  savedCatalogs() {
    lsRegisterHooks();
    dbTestRootFolder(testenv::freshDir("library"));
    optSetBool(prfWriteExtendedCatalogs, 1);
  }
  ~savedCatalogs() { dbSetCatFileHooks(nullptr); }
  // A folder "folder" (id 1) with the files pic1.jpg ... (ids 2 ...).
  uint32_t add(const std::string& name, uint32_t files, uint32_t created) {
    CatHeader h = dbTestFreshHeader();
    // The creation time is the parameter that matters to the find tests: the newer catalog is
    // searched first, which fixes the order of notices and hit ids.
    h.created = created;
    h.fileCount = files;
    h.folderCount = 1;
    const uint32_t id = dbTestAdd(h, {{ceName, name}});
    CatHeader* c = dbGetCatPtr(id);
    memInitDA(&c->itemTable, sizeof(itemInfo), files + 1, false);
    memInitFDA(&c->itemData, 64, false);
    const itemInfo top{1, 0, files * 10ull, itemFlagFolder, files, 0, 29000000, 29000000};
    memAppendDA(&c->itemTable, &top);
    memAFDae(&c->itemData, 1, ieName, 6, "folder");
    // Ids and file numbers are one apart: id 2 is pic1.jpg and id 3 is pic2.jpg. With 3 files the
    // catalog has 4 items, the folder included, and a search for pic2 finds one.
    for (uint32_t i = 2; i <= files + 1; ++i) {
      const itemInfo f{i, 1, 10ull * i, 0, 0x2E4A5047, 0, 29000000 + i, 29000001 + i};
      memAppendDA(&c->itemTable, &f);
      const std::string file = "pic" + std::to_string(i - 1) + ".jpg";
      memAFDae(&c->itemData, i, ieName, uint32_t(file.size()), file.data());
    }
    c->itemCount = files + 1;
    // Saved and then unloaded, so that the header stays in the list while the items are on disk. A
    // run has to load them itself, and the tests can see whether it unloads them again.
    EXPECT_EQ(dbSaveCatalog(id, nullptr), stOk);
    EXPECT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
    EXPECT_FALSE(dbCatIsLoaded(id));
    return id;
  }
};

// A find window's side of a find: the request it registers and the
// containers it frees when it closes.
struct testFind {
  uint32_t id = 0;
  // The registered context points to this flag, so the object has to stay where it is for as long
  // as its run can look at it. An atomic cannot be moved, which is why lists of finds hold them by
  // unique_ptr.
  std::atomic<uint8_t> cancel{0};
  explicit testFind(int16_t mode, std::vector<uint32_t> catalogs = {}, const char16_t* name = u"pic2",
                    void (*extra)(findQuery*) = nullptr) {
    findQuery* q = queryNew(mode, 0, 0, 0, 1);
    // With a null name the query has just the rows that extra adds.
    if (name) {
      strBlock text = strFromView(name);
      queryAddString(q, faName, 0, text);
      memFreeDA(&text);
    }
    if (extra) extra(q);
    findContext r{};
    r.mode = mode;
    r.isAND = 1;
    r.windowId = 77;
    r.cancel = &cancel;
    // The rows change hands: the context takes the array, and the query's own copy is emptied
    // before queryFree, which would otherwise free the rows of the registered find.
    r.criteria = q->rows;
    q->rows = DA{};
    queryFree(q, 1);
    // Room for one more than needed, so that the array is never set up with a capacity of 0 when
    // no catalog is chosen.
    memInitDA(&r.selectedCatalogs, 4, catalogs.size() + 1, false);
    for (uint32_t c : catalogs) memAppendDA(&r.selectedCatalogs, &c);
    id = fndeRegisterFindCtx(&r);
  }
  ~testFind() { close(); }
  // What a closing window frees.
  bool closed = false;
  // Can be called early and again from the destructor. The mark is set only when the context was
  // really emptied; if that failed the destructor tries once more.
  void close() {
    if (closed || !id) return;
    closed = fndeEmptyFindCtx(id) == stOk;
  }
  std::vector<std::string> hitNames() { return fndeTestHitNames(id); }
};

// A walker that holds the run inside the catalog until released.
struct heldWalk {
  // The walk is a plain function pointer without state, so lock, signal and lists are statics
  // shared by all runs that are held at the same time.
  static inline std::mutex m;
  static inline std::condition_variable cv;
  static inline int inside = 0;
  static inline bool open = false;
  // What the run had marked when it came to each catalog, in the order of the walks. The searched
  // flag has to be there during the walk, since it is what keeps others from unloading the
  // catalog.
  static inline std::vector<std::pair<uint32_t, bool>> marks;  // catalog, flag 8 set during the walk
  // Stands in for the run's walk. It notes the catalog, tells the test that a run has arrived and
  // waits until the test opens the gate or the run is cancelled. A cancel does not signal the
  // condition, hence the short timed waits. The real walk follows without the lock, so that
  // several runs can walk side by side.
  static statusCode walk(findContext* run, uint32_t catId) {
    std::unique_lock<std::mutex> g(m);
    marks.emplace_back(catId, dbCatTestUse(catId, catUseSearched));
    ++inside;
    cv.notify_all();
    while (!open && !fndeRunCancelled(run)) cv.wait_for(g, std::chrono::milliseconds(5));  // polls, as walkers do
    --inside;
    g.unlock();
    return fndeWalkCatalog(run, catId);
  }
  // Clears what an earlier object left in the statics before the hook goes in, so that no run of
  // this test can meet an open gate or an old count.
  heldWalk() {
    std::lock_guard<std::mutex> g(m);
    inside = 0;
    open = false;
    marks.clear();
    fndeRunHooks h{};
    h.walkCatalog = walk;
    fndeSetRunHooks(&h);
  }
  // The gate opens first, so a run still waiting can go on. Then the hook is removed and later
  // runs use the normal walk.
  ~heldWalk() {
    release();
    fndeSetRunHooks(nullptr);
  }
  void waitInside(int n) {
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&] { return inside >= n; });
  }
  // The gate stays open from here on. A run that reaches its next catalog afterwards passes
  // straight through.
  void release() {
    std::lock_guard<std::mutex> g(m);
    open = true;
    cv.notify_all();
  }
  // Makes waiting walks look at their cancel flag at once instead of at the end of their timed
  // wait.
  static void wake() { cv.notify_all(); }
};

using sn = sentNotice;
// The value -1 as it appears in a 16-bit field of a notice.
constexpr uint16_t minus1 = 0xFFFF;

}  // namespace

// Fixes the exact series of messages for a normal end, for runs that fail at the start, for a
// catalog passed over, for a cancel, and for a hit on a catalog itself. After each, the marks and
// the pauses of the sync thread must be back where they were.
TEST(FindThread, TheNoticesOfARun) {
  savedCatalogs cats;
  const uint32_t older = cats.add("Older", 3, 100), newer = cats.add("Newer", 3, 200);
  optSetBool(prfPlaySound, 1);
  // The count before the first run. Each check compares with it and not with 0, as something else
  // in the process may hold a pause of its own.
  const uint32_t pauses = lsSyncThreadPauses();
  {
    // A normal end: the newer catalog first; a hit in each.
    noticeRecorder rec;
    testFind f(scopeAll);
    EXPECT_EQ(fndeFindThread(f.id), 0);
    const std::vector<sn> want = {
        {32799, 2, 0, 0}, {32802, 0, 0, 0},                     // the start
        {32808, 0, 0, 0}, {32802, 1, 0, 0},                     // the first hit (id 0)
        {32808, 1, 0, 0}, {32802, 1, 0, 0}, {32800, 1, 0, 0},   // after the first catalog
        {32808, 1, 0, 0}, {32802, 2, 0, 0},                     // the second hit
        {32808, 2, 0, 0}, {32802, 2, 0, 0}, {32800, 0, 0, 0},   // after the second
        {32808, 2, 0, 0}, {32802, 2, 0, 0},                     // the end
        {32803, 0, 1, 1}, {32805, 0, 0, 0}, {32804, 0, 1, minus1}, {32880, 0, 0, 0}, {32806, 0, 0, 0}};
    EXPECT_EQ(rec.all(), want);
    EXPECT_EQ(f.hitNames(), (std::vector<std::string>{"pic2.jpg", "pic2.jpg"}));
    // Hit 0 lies in the newer catalog, which proves the order of the search that the notices alone
    // do not show.
    EXPECT_EQ(fndeGetHit(f.id, 0).catalogId, newer);
    uint32_t withHits = 0;
    // The second number counts the catalogs that have hits. One hit in each of two catalogs gives
    // 2 for both numbers.
    EXPECT_EQ(fndeHitCount(f.id, &withHits), 2u);
    EXPECT_EQ(withHits, 2u);
    // What the run loaded it unloaded again, its mark given back.
    EXPECT_FALSE(dbCatIsLoaded(older));
    EXPECT_FALSE(dbCatIsLoaded(newer));
    EXPECT_EQ(dbCatUseFlags(older), 0);
    EXPECT_EQ(lsSyncThreadPauses(), pauses);
  }
  const struct {
    const char* what;
    int16_t mode;
    void (*extra)(findQuery*);
    statusCode want;
  } failures[] = {
      {"no catalogs", scopeCurrentSelection, nullptr, 22424},
      {"a row without a test", scopeAll, [](findQuery* q) { queryAddKind(q, faKind, 0, 7); }, 22423},
  };
  for (const auto& c : failures) {
    noticeRecorder rec;
    testFind f(c.mode, {}, u"pic2", c.extra);
    EXPECT_EQ(fndeFindThread(f.id), c.want) << c.what;
    // The end notices without the sound, then the status for the message.
    const std::vector<sn> want = {{32803, 0, 1, 1}, {32805, 0, 0, 0}, {32804, 0, 1, minus1}, {32806, 0, 0, 0},
                                  {32889, c.want, 0, 0}};
    EXPECT_EQ(rec.all(), want) << c.what;
    EXPECT_EQ(lsSyncThreadPauses(), pauses) << c.what;  // only the pause it took is resumed
  }
  {
    // A bulk import: that catalog is passed over with its line, the other searched.
    logCapture log(2);
    noticeRecorder rec;
    // The mark of a bulk import keeps the run away from the newer catalog. It is taken off as soon
    // as the run has ended, because the blocks below search both catalogs again.
    ASSERT_TRUE(dbCatAddUse(newer, catUseImport));
    testFind f(scopeAll);
    EXPECT_EQ(fndeFindThread(f.id), 0);
    dbCatSetUse(newer, false, catUseImport);
    EXPECT_TRUE(log.has("disregarding catID " + std::to_string(newer)));
    EXPECT_TRUE(log.has("fndeCatResult: searched catID " + std::to_string(older) + " (with 4 items), found 1 items"));
    EXPECT_EQ(fndeHitCount(f.id), 1u);
    EXPECT_EQ(fndeGetHit(f.id, 0).catalogId, older);
  }
  {
    // Cancelled in the first catalog: no 32800 for it and no end notice; the event reset.
    noticeRecorder rec;
    testFind f(scopeAll);
    // The hook cannot capture the find, so it reaches the flag through a static pointer. This
    // block runs once in the process, and the pointer is set to this find.
    static std::atomic<uint8_t>* cancel = &f.cancel;
    fndeRunHooks h{};
    h.walkCatalog = [](findContext*, uint32_t) -> statusCode {
      // The walk itself reports success. The run has to notice the cancel by looking at the flag
      // after the walk, not by the status it gets back.
      cancel->store(1);
      return 0;
    };
    fndeSetRunHooks(&h);
    EXPECT_EQ(fndeFindThread(f.id), 0);
    fndeSetRunHooks(nullptr);
    EXPECT_EQ(rec.all(), (std::vector<sn>{{32799, 2, 0, 0}, {32802, 0, 0, 0}}));
    // The run puts the flag back to 0, so the same window can start its next find without clearing
    // it.
    EXPECT_EQ(f.cancel.load(), 0);
    EXPECT_EQ(lsSyncThreadPauses(), pauses);
    EXPECT_FALSE(dbCatIsLoaded(newer));
  }
  {
    // The catalog itself as a hit in mode 3, where no item is walked.
    noticeRecorder rec;
    testFind f(scopeCatalogMetadata);
    fndeRunHooks h{};
    // Answers yes for the one catalog created at 200. In this scope the catalogs themselves are
    // tested, and the hit carries no item id.
    h.testCatalog = [](findContext*, uint32_t, const CatHeader* c) { return c && c->created == 200 ? 1 : 0; };
    fndeSetRunHooks(&h);
    EXPECT_EQ(fndeFindThread(f.id), 0);
    fndeSetRunHooks(nullptr);
    const foundItem hit = fndeGetHit(f.id, 0);
    EXPECT_EQ(fndeHitCount(f.id), 1u);
    EXPECT_EQ(hit.kind, tokenKindCatalog);
    EXPECT_EQ(hit.catalogId, newer);
    EXPECT_EQ(hit.item.itemId, tokenNoId);
    EXPECT_FALSE(dbCatIsLoaded(newer));
  }
  optSetBool(prfPlaySound, 0);
  fndeFreeFindContexts();
}

// Looks at what runs leave behind for others: a catalog that was loaded before stays loaded, one
// that two runs share stays until the second ends, and a shutdown ends runs that are in the middle
// of a walk.
TEST(FindThread, MarksLoadsAndFindsAtOnce) {
  savedCatalogs cats;
  const uint32_t a = cats.add("A", 3, 100), b = cats.add("B", 3, 200);
  noticeRecorder rec;
  const uint32_t pauses = lsSyncThreadPauses();
  {
    // A catalog shown elsewhere stays loaded; one the run loaded goes.
    ASSERT_EQ(dbCatFiles().loadCatData(b, 1, 1), stOk);
    // The mark that another window shows the catalog. The run adds its own mark beside it and must
    // take away just its own, so that this one is what remains at the end.
    dbCatSetUse(b, true, catUseShown);
    heldWalk held;
    testFind f(scopeAll);
    ASSERT_TRUE(fndeStartFind(f.id));
    EXPECT_FALSE(fndeStartFind(f.id));  // one run per find at a time
    held.release();
    EXPECT_EQ(fndeJoinFind(f.id), 0);
    // Both catalogs were marked as searched while they were walked, the newer one first. The marks
    // are read after the join, when no walk can add to them any more.
    EXPECT_EQ(held.marks, (std::vector<std::pair<uint32_t, bool>>{{b, true}, {a, true}}));
    EXPECT_TRUE(dbCatIsLoaded(b));
    EXPECT_FALSE(dbCatIsLoaded(a));
    EXPECT_EQ(dbCatUseFlags(b), catUseShown);
    dbCatSetUse(b, false, catUseShown);
    dbUnloadCatalog(b, false, false, nullptr);
  }
  {
    // Two finds over one catalog: the sync thread stays paused and the
    // catalog loaded with its mark until the second ends.
    heldWalk held;
    testFind first(scopeCurrentSelection, {a}), second(scopeCurrentSelection, {a});
    ASSERT_TRUE(fndeStartFind(first.id));
    ASSERT_TRUE(fndeStartFind(second.id));
    // Without this wait the counts below could be read before both runs have loaded and marked the
    // catalog.
    held.waitInside(2);
    // Pauses are counted, one for each run. When the first run ends it gives back one, and the
    // sync thread stays paused for the other.
    EXPECT_EQ(lsSyncThreadPauses(), pauses + 2);
    EXPECT_EQ(dbCatMarkCounts(a).searched, 2u);
    // The first window closes its find meanwhile: the run reads its own copy.
    first.cancel.store(1);
    heldWalk::wake();
    EXPECT_EQ(fndeJoinFind(first.id), 0);
    first.close();
    // The cancelled run was one of two users. Unloading at its end would take the items away from
    // under the walk that is still held.
    EXPECT_TRUE(dbCatIsLoaded(a));
    EXPECT_TRUE(dbCatTestUse(a, catUseSearched));
    EXPECT_EQ(lsSyncThreadPauses(), pauses + 1);
    second.close();  // emptied while its run is held inside the catalog
    held.release();
    EXPECT_EQ(fndeJoinFind(second.id), 0);
    EXPECT_FALSE(dbCatIsLoaded(a));
    EXPECT_EQ(dbCatUseFlags(a), 0);
    EXPECT_EQ(lsSyncThreadPauses(), pauses);
  }
  {
    // The shutdown ends eight held runs within its bound.
    heldWalk held;
    std::vector<std::unique_ptr<testFind>> finds;
    for (int i = 0; i < 8; ++i) {
      finds.push_back(std::make_unique<testFind>(scopeAll));
      ASSERT_TRUE(fndeStartFind(finds.back()->id));
    }
    held.waitInside(8);
    // The bound is far longer than needed: the held walks look at their cancel flag every few
    // milliseconds and end without the gate being opened. The finds are still registered at this
    // point and close afterwards.
    EXPECT_TRUE(fndeShutdownFinds(10000));
    EXPECT_EQ(lsSyncThreadPauses(), pauses);
    EXPECT_EQ(dbCatUseFlags(a) | dbCatUseFlags(b), 0);
  }
  fndeFreeFindContexts();
}

// ---- found items ------------------------------------------------------------------------------------------------

namespace {

// The clock of the paced notices in milliseconds, moved by the test and not by time passing.
uint32_t g_tick = 0;
uint32_t testTick() { return g_tick; }

// A registered context with nothing but its window id, released at the end.
struct bareFind {
  // Has no destructor that closes the find, so the id stays good after the object is gone. One
  // test below relies on this and keeps the ids of temporary objects.
  uint32_t id;
  bareFind() {
    findContext r{};
    r.windowId = 77;
    id = fndeRegisterFindCtx(&r);
  }
  // The registry's end (fndeFreeFindContexts) frees its hits.
};

}  // namespace

namespace {

// A hit put together by hand, without a catalog behind it. It is enough for storing and counting,
// but asking for its texts would find nothing.
foundItem itemHit(uint32_t catId, uint32_t itemId) {
  foundItem h{};
  h.catalogId = catId;
  h.item.itemId = itemId;
  h.kind = tokenKindItem;
  h.reserved = -1;
  return h;
}

// Returns a word for a missing entry and an empty string for an entry of length 0. Several checks
// depend on the difference: a parent path at the root is there but empty, while a path inside an
// archive may not exist at all.
std::string entryText(uint32_t findId, uint32_t hitId, uint32_t type) {
  uint8_t* d = nullptr;
  uint32_t n = 0;
  if (fndeGetHitData(findId, hitId, type, &d, &n) != stOk) return "(none)";
  std::string s(reinterpret_cast<char*>(d), n);
  std::free(d);
  return s;
}

}  // namespace

// Storing a hit posts two sorts of notice, one for the list and one for the count, and both get
// rarer as hits add up. The clock moves 100 ms for each hit, so the notices that depend on time
// fall on known hit ids.
TEST(FoundItems, PacedNoticesWithASetClock) {
  dbSetTickSource(testTick);
  optSetInt(prfFindDisplayPerformance, 0xFFFFFFFFu);
  fndeInitDisplayPerformance();
  for (bool past10000 : {false, true}) {
    SCOPED_TRACE(past10000 ? "past 10,000 hits" : "a new context");
    noticeRecorder rec;
    bareFind f;
    const uint32_t first = past10000 ? 10000 : 0;
    if (past10000) {
      findContext* c = nullptr;
      ASSERT_EQ(fndeGetFindCtx(f.id, &c), 0);
      // Makes the context look as if 10,000 hits had been stored, without storing them. Both
      // numbers have to agree, since one gives the next id and the other the count.
      c->nextHitId = c->hitsStored = first;
      fndeReleaseFindCtx(c);
    }
    g_tick = 5000;
    // The time between two list notices has to exceed 600 ms. At 100 ms a hit the sixth hit comes
    // after exactly 600 and is too early; the seventh is the first to be announced.
    for (uint32_t i = 0; i < 250; ++i, g_tick += 100) ASSERT_EQ(fndeStoreHit(f.id, itemHit(1, i + 2), ""), 0);
    std::vector<uint32_t> listed, counted;
    // Sorts the notices into those for the list, event 32808, and the rest, which carry counts.
    for (const sentNotice& n : rec.all()) (n.event == 32808 ? listed : counted).push_back(uint32_t(n.count));
    if (!past10000) {
      // Each of the first 199 hits is listed, then one at most per 600 ms (every 7th hit here).
      ASSERT_GE(listed.size(), 199u);
      for (uint32_t i = 0; i < 199; ++i) EXPECT_EQ(listed[i], i);
      for (size_t i = 200; i < listed.size(); ++i) EXPECT_EQ(listed[i] - listed[i - 1], 7u);
      // The clock stops at the last hit, so up to six hits can be left unannounced: 250 less 7 is
      // 243. The final notices below make up for them.
      EXPECT_GE(listed.back(), 243u);
      // Counts for the first 99, then at hit ids divisible by 23.
      std::vector<uint32_t> want;
      // A notice carries the count, one more than the hit's id. Hits 0 to 98 give the counts 1 to
      // 99; after that comes hit 115, the next id divisible by 23, with the count 116.
      for (uint32_t hit = 0; hit < 250; ++hit)
        if (hit + 1 < 100 || hit % 23 == 0) want.push_back(hit + 1);
      EXPECT_EQ(counted, want);
    } else {
      std::vector<uint32_t> want;
      // Past 10,000 the step is 79. Between 10,000 and 10,249 it meets the ids 10,033, 10,112 and
      // 10,191, so three counts are posted.
      for (uint32_t hit = first; hit < first + 250; ++hit)
        if (hit % 79 == 0) want.push_back(hit + 1);
      EXPECT_EQ(counted, want);
    }
    // The final notices announce all of them.
    rec.all();
    // Sent at the end of a run whatever the pacing held back. The list notice carries the next hit
    // id and the count notice the hits really kept, so after the jump to 10,000 the two differ:
    // 10,250 and 250.
    fndePostHitCounts(f.id, nullptr);
    const std::vector<sentNotice> all = rec.all();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], (sentNotice{32808, first + 250, 0, 0}));
    EXPECT_EQ(all.back(), (sentNotice{32802, 250, 0, 0}));
  }
  dbSetTickSource(nullptr);
  fndeFreeFindContexts();
}

// Follows hits through their life in one find: adding by token, the entries copied with them,
// looking them up, removing, refreshing and clearing. Later steps depend on what the earlier ones
// left, so their order matters.
TEST(FoundItems, EntriesTokensRemovalAndRefresh) {
  dbTestStorage storage;
  CatHeader hh = dbTestHeader();
  hh.capacity = 123456;
  hh.created = 28000000;
  hh.modified = 28000100;
  const uint32_t cat = dbTestAdd(hh, {{ceName, "Cards"}});
  const uint32_t other = dbTestAdd(dbTestHeader(), {{ceName, "Other"}});
  std::string overrun = dbTestTagged(tvLens, "Lens");
  overrun[0] = char(0x40);  // the value claims more bytes than its entry holds
  dbTestLoadItems(cat,
                  {folder(1), file(2, 1), file(3, 0), file(4, 1, itemFlagArchive), file(5, 4, itemFlagInArchive),
                   file(6, 1, itemFlagComment | itemFlagTagged), file(7, 4, itemFlagFolder | itemFlagInArchive),
                   file(8, 7, itemFlagInArchive)},
                  {{1, ieName, "DCIM"}, {2, ieName, "a.jpg"}, {3, ieName, "top.txt"}, {4, ieName, "pack.zip"},
                   {5, ieName, "inner.txt"}, {6, ieName, "b.jpg"}, {6, ieComment, "seen"},
                   {6, fdaTaggedValues, dbTestTagged(tvExtDescription, "long text") + overrun}, {7, ieName, "sub"},
                   {8, ieName, "deep.txt"}});
  dbTestLoadItems(other, {file(2)}, {{2, ieName, "x.jpg"}});
  bareFind f;
  uint32_t folderOfCat = 0;
  dbCatParentFolder(cat, &folderOfCat);
  auto item = [&](uint32_t catId, uint32_t id) { return Token{tokenKindItem, folderOfCat, catId, id, 0}; };
  // Hit ids follow the order of adding. Hits 0 to 5 stand for items 2, 3, 5, 4, 6 and again 2, hit
  // 6 for the catalog and hit 7 for item 8; the checks below name hits by these numbers.
  for (uint32_t id : {2u, 3u, 5u, 4u, 6u, 2u}) ASSERT_EQ(fndeAddHit(f.id, item(cat, id)), 0) << id;
  ASSERT_EQ(fndeAddHit(f.id, Token{tokenKindCatalog, folderOfCat, cat, tokenNoId, 0}), 0);
  ASSERT_EQ(fndeAddHit(f.id, item(cat, 8)), 0);
  // An item id of 0, an item the catalog does not have, and a token of another kind are all
  // refused. The count after them shows that a refused add stores nothing.
  EXPECT_EQ(fndeAddHit(f.id, item(cat, 0)), 22002);
  EXPECT_EQ(fndeAddHit(f.id, item(cat, 99)), -1);
  EXPECT_EQ(fndeAddHit(f.id, Token{tokenKindAlbum, 0, 0, 0, 0}), -1);
  EXPECT_EQ(fndeHitCount(f.id), 8u);
  {
    // A list's sizes of the hits at once are those asked one by one: items',
    // the catalog's, and a missing hit's.
    fndeRegisterHooks();
    std::vector<Token> hits;
    for (uint32_t hit : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 50u})
      hits.push_back(Token{tokenKindFoundItem, tokenNoId, f.id, hit, 0});
    // Filled with a number that no size can be, so a place that the call leaves untouched shows up
    // in the comparison. Hit 50 does not exist and is asked on purpose.
    std::vector<int64_t> sizes(hits.size(), -7);
    tokenValues64(hits.data(), hits.size(), 105, sizes.data());
    for (size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(sizes[i], tokenValue64(hits[i], 105)) << "hit " << hits[i].id3;
    EXPECT_GT(sizes[6], 0) << "the catalog's";
  }

  // The copies: names, comment, tagged values, the parent paths.
  EXPECT_EQ(entryText(f.id, 0, ieName), "a.jpg");
  EXPECT_EQ(entryText(f.id, 4, ieComment), "seen");
  EXPECT_EQ(entryText(f.id, 1, 6), "");  // at the root of a catalog that is no folder catalog
  EXPECT_EQ(entryText(f.id, 7, 68), "sub");     // inside an archive: the folders inside it
  EXPECT_EQ(entryText(f.id, 2, 68), "(none)");  // right inside the archive: none
  EXPECT_EQ(entryText(f.id, 3, 68), "(none)");  // the archive itself has none
  EXPECT_NE(entryText(f.id, 0, 6), "(none)");
  const foundItem catHit = fndeGetHit(f.id, 6);
  EXPECT_EQ(catHit.kind, tokenKindCatalog);
  EXPECT_EQ(catHit.item.itemId, tokenNoId);
  // The copied size of a catalog hit is the catalog's own value of field 105, taken when the hit
  // was added.
  EXPECT_EQ(catHit.item.size, dbTokenValue(Token{tokenKindCatalog, folderOfCat, cat, tokenNoId, 0}, 105));
  EXPECT_EQ(catHit.item.created, 28000000u);
  EXPECT_EQ(entryText(f.id, 6, ieName), "(none)");
  EXPECT_EQ(fndeGetHit(f.id, 2).depth, dbItemDepth(cat, 5));
  // Tagged values: whole, capped, and one that overruns its entry is absent.
  uint8_t* buf = nullptr;
  uint32_t len = 0;
  // With a null buffer the call allocates one of the right length, which the caller frees. With a
  // buffer of its own, as below, it fills no more than the length given: two bytes of long text
  // are lo.
  ASSERT_EQ(fndeGetHitField(f.id, 4, tvExtDescription, &buf, &len), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), len), "long text");
  std::free(buf);
  uint8_t two[2];
  uint8_t* p2 = two;
  len = 2;
  ASSERT_EQ(fndeGetHitField(f.id, 4, tvExtDescription, &p2, &len), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(two), 2), "lo");
  buf = nullptr;
  len = 0;
  // The second value claims more bytes than its entry holds and counts as absent. The whole value
  // before it is still readable, as the checks above show.
  EXPECT_EQ(fndeGetHitField(f.id, 4, tvLens, &buf, &len), 22002);
  EXPECT_EQ(dbTestUtf8(fndeGetHitText(f.id, 4, tvLens)), "");
  EXPECT_TRUE(fndeFindHitTag(f.id, 4, tvExtDescription, tvExtDescription));

  // Which hit a token names, against a literal pass over the list.
  auto literal = [&](const Token& t) {
    // A token of a found item already names its hit, so it is answered from the token alone,
    // provided that it belongs to this find.
    if (t.kind == tokenKindFoundItem) return t.id2 == f.id ? t.id3 : tokenNoId;
    DA tokens = fndeHitTokens(f.id);
    uint32_t found = tokenNoId;
    for (uint64_t i = 0; i < tokens.count && found == tokenNoId; ++i) {
      const uint32_t hitId = static_cast<const Token*>(memAtDA(&tokens, i))->id3;
      const foundItem h = fndeGetHit(f.id, hitId);
      if (h.catalogId != t.id2) continue;
      if (t.kind == tokenKindItem && h.kind == tokenKindItem && h.item.itemId == t.id3) found = hitId;
      if (t.kind == tokenKindCatalog && h.kind == tokenKindCatalog && t.id1 == folderOfCat) found = hitId;
    }
    memFreeDA(&tokens);
    return found;
  };
  const Token cases[] = {Token{tokenKindFoundItem, tokenNoId, f.id, 3, 0}, item(cat, 3), item(cat, 2),
                         Token{tokenKindCatalog, folderOfCat, cat, tokenNoId, 0},
                         Token{tokenKindCatalog, folderOfCat + 1, cat, tokenNoId, 0}, item(other, 2)};
  auto checkAll = [&](const char* when) {
    for (const Token& t : cases) EXPECT_EQ(fndeHitIdOfToken(f.id, t), literal(t)) << when << " kind " << t.kind;
  };
  checkAll("stored");
  EXPECT_EQ(fndeHitIdOfToken(f.id, item(cat, 2)), 0u);  // stored twice: the first
  EXPECT_EQ(fndeHitIdOfToken(f.id, item(other, 2)), tokenNoId);

  // Removing: the first hit goes, its twin answers for the item; rows are dropped after.
  static std::vector<uint32_t> dropped;
  dropped.clear();
  fndeRunHooks h{};
  h.removeToken = [](uint32_t, const Token& t) { dropped.push_back(t.id3); };
  fndeSetRunHooks(&h);
  // Item 2 was stored as hits 0 and 5. Removing by its token takes the first, and from then on the
  // token leads to hit 5. A token whose item has no hit gives -1.
  EXPECT_EQ(fndeRemoveHit(f.id, item(cat, 2)), 0);
  EXPECT_EQ(fndeRemoveHit(f.id, item(other, 2)), -1);
  EXPECT_EQ(fndeGetHit(f.id, 1).hitId, 1u);
  DA tokens = fndeHitTokens(f.id);
  // Eight hits less one. The places close up while the ids stay, so hit 1 is now at place 0.
  ASSERT_EQ(tokens.count, 7u);
  EXPECT_EQ(static_cast<const Token*>(memAtDA(&tokens, 0))->id3, 1u);  // hit ids 1 and 2 at 0 and 1
  EXPECT_EQ(static_cast<const Token*>(memAtDA(&tokens, 1))->id3, 2u);
  memFreeDA(&tokens);
  checkAll("after removal");
  EXPECT_EQ(fndeHitIdOfToken(f.id, item(cat, 2)), 5u);
  // Without a find id the token has to be one of a found item, since that names its find itself.
  EXPECT_EQ(fndeRemoveHit(tokenNoId, Token{tokenKindFoundItem, tokenNoId, f.id, 3, 0}), 0);
  EXPECT_EQ(dropped, (std::vector<uint32_t>{0, 3}));
  fndeSetRunHooks(nullptr);

  // A refresh takes the item's new name; its paths stay.
  const std::string pathBefore = entryText(f.id, 5, 6);
  // Changes the name in the catalog behind the find's back. The hit keeps its old copy until it is
  // refreshed.
  memChFDA(&dbGetCatPtr(cat)->itemData, 2, ieName, 9, "renamed.j");
  EXPECT_EQ(fndeRefreshHit(f.id, Token{tokenKindFoundItem, tokenNoId, f.id, 5, 0}), 0);
  EXPECT_EQ(entryText(f.id, 5, ieName), "renamed.j");
  EXPECT_EQ(entryText(f.id, 5, 6), pathBefore);
  EXPECT_EQ(fndeRefreshHit(f.id, item(other, 2)), -1);

  // A catalog's hits go together; clearing keeps the hit ids counting.
  EXPECT_EQ(fndeRemoveCatalogHits(f.id, cat), 0);
  EXPECT_EQ(fndeHitCount(f.id), 0u);
  ASSERT_EQ(fndeAddHit(f.id, item(other, 2)), 0);
  EXPECT_EQ(fndeClearHits(f.id), 0);
  ASSERT_EQ(fndeAddHit(f.id, item(other, 2)), 0);
  // The first eight hits took the ids 0 to 7, and the two adds after the removal took 8 and 9.
  // Clearing the list in between does not start again at 0, so a token kept from before cannot
  // point to a new hit.
  EXPECT_EQ(fndeHitIdOfToken(f.id, item(other, 2)), 9u);
  fndeFreeFindContexts();
}

// ---- found-item column values ------------------------------------------------------------------------------

#include "catalogGenerator.h"
#include "database/dbItemTexts.h"
#include "database/dbTokenPath.h"
#include "system/fileTypeEngine.h"

namespace {

// A generated catalog whose items carry every kind of copy: records marked
// as such, a long document text, an archive and an item inside it.
struct columnCatalog {
  dbTestStorage storage;
  genCatalog g;
  uint32_t longText = 0, archive = 0, inside = 0;
  // Starts from a generated catalog and adds three items that the generator's spec here does not
  // ask for by name: a very long document text, an archive, and an item inside it. Their ids go on
  // from the last one, so the table stays in ascending order.
  explicit columnCatalog(uint64_t files = 300) {
    genCatalogSpec spec;
    spec.files = files;
    spec.depth = 2;
    spec.fanOut = 3;
    g = genMakeCatalog(spec);
    CatHeader* h = dbGetCatPtr(g.catalogId);
    for (uint64_t i = 0; i < h->itemTable.count; ++i) {
      auto* it = static_cast<itemInfo*>(memAtDA(&h->itemTable, i));
      uint32_t n = 0;
      // The copying of records goes by the item's flags and not by looking for entries. Items that
      // have one of these records therefore get the flag set here.
      for (uint32_t type : {0x10002u, 0x10005u, 0x10006u})
        if (dbItemDataLen(g.catalogId, it->itemId, type, &n) == stOk) it->flags |= itemFlagMetadata;
    }
    // The first item of the table serves as the folder that the new items are put into.
    const uint32_t folder = static_cast<const itemInfo*>(memAtDA(&h->itemTable, 0))->itemId;
    longText = g.lastId + 1;
    archive = g.lastId + 2;
    inside = g.lastId + 3;
    const itemInfo extra[] = {{longText, folder, 40000, itemFlagDocText, 0, 0, 29000000, 29000000},
                              {archive, folder, 900, itemFlagArchive | itemFlagFolder, 1, 0, 29000000, 29000000},
                              {inside, archive, 90, itemFlagInArchive, 0, 0, 29000000, 29000000}};
    for (const itemInfo& it : extra) memAppendDA(&h->itemTable, &it);
    h->itemCount = h->itemTable.count;
    // Longer than the 32,768 characters that a hit keeps of a document text, so the cut can be
    // seen.
    const std::string content(40000, 'w');
    memAFDae(&h->itemData, longText, ieName, 8, "long.txt");
    memAFDae(&h->itemData, longText, 9, uint32_t(content.size()), content.data());
    memAFDae(&h->itemData, archive, ieName, 8, "pack.zip");
    memAFDae(&h->itemData, inside, ieName, 9, "inner.txt");
    // The index over the store is built again after the last entry, since the entries appended
    // above are not in it yet.
    memIndexFDA(&h->itemData, 0);
  }
};

}  // namespace

// Each column is asked twice, through the catalog's item and through the hit that copies it, and
// the two texts must be equal. The few fields that differ by design are named in one place, and
// the test also checks that those differences really occur.
TEST(ColumnValues, EveryFieldAgainstTheCatalogItem) {
  columnCatalog cat;
  fndeRegisterHooks();
  bareFind f;
  uint32_t folder = 0;
  dbCatParentFolder(cat.g.catalogId, &folder);
  CatHeader* h = dbGetCatPtr(cat.g.catalogId);
  // The context is new and each add succeeds, so hit ids run from 0 in the order of the table and
  // can be written down without asking.
  std::vector<std::pair<uint32_t, uint32_t>> hits;  // item, hit
  for (uint64_t i = 0; i < h->itemTable.count; ++i) {
    const uint32_t item = static_cast<const itemInfo*>(memAtDA(&h->itemTable, i))->itemId;
    ASSERT_EQ(fndeAddHit(f.id, Token{tokenKindItem, folder, cat.g.catalogId, item, 0}), 0);
    hits.emplace_back(item, uint32_t(hits.size()));
  }
  // Asks by the type code of the item's name, which is also how the copying decides whether a file
  // gets its XMP and IPTC records copied.
  auto carriesXmp = [&](uint32_t item) {
    strBlock name = dbTokenText(Token{tokenKindItem, folder, cat.g.catalogId, item, 0}, 1, 0, -1);
    uint32_t code = 0;
    ftTypeCodeOfPath(name, &code);
    memFreeDA(&name);
    return ftCanHaveXmp(code);
  };
  // The rows where a found item answers otherwise than its catalog item, as designed.
  std::map<uint32_t, int> designedSeen;
  // Says whether a difference is one of the expected ones and counts it by field. An unexpected
  // difference gives false and fails the comparison below with both texts.
  auto designed = [&](uint32_t field, int32_t form, uint32_t item, const std::string& want, const std::string& got) {
    bool ok = false;
    if (field == 6 && form != -1 && item == cat.inside) ok = got == want + "/";  // the in-archive part follows
    if (field == 9 && item == cat.longText) ok = want.size() == 40000 && got == std::string(32768, 'w');
    if (field == 2199) {
      // IPTC is copied with the media record, for kinds that carry XMP.
      uint32_t n = 0;
      ok = got.empty() && (!carriesXmp(item) || dbItemDataLen(cat.g.catalogId, item, 0x10002, &n) != stOk);
    }
    designedSeen[field] += ok;
    return ok;
  };
  uint64_t compared = 0;
  for (const dbFieldRange& r : dbItemTextFieldRanges())
    for (uint32_t field = r.first; field <= r.last; ++field)
      for (int32_t form : {-1, 4, 12437, 12438})
        for (auto [item, hit] : hits) {
          // The same field and form for both tokens; only the way to the data differs.
          const std::string want =
              dbTestUtf8(dbTokenText(Token{tokenKindItem, folder, cat.g.catalogId, item, 0}, field, 0, form));
          const std::string got = dbTestUtf8(dbTokenText(Token{tokenKindFoundItem, tokenNoId, f.id, hit, 0}, field, 0, form));
          ++compared;
          if (want != got) {
            EXPECT_TRUE(designed(field, form, item, want, got))
                << "field " << field << " form " << form << " item " << item << ": " << want.substr(0, 80) << " | "
                << got.substr(0, 80);
          }
        }
  // Guards against a loop that compares next to nothing, for instance if the list of fields came
  // back short.
  EXPECT_GT(compared, 100000u);
  // The item inside the archive differs in the path for three of the four forms, the one with -1
  // excepted. The long text differs in all four, as it is cut whatever the form.
  EXPECT_EQ(designedSeen[6], 3);  // forms 4, 12437, 12438
  EXPECT_EQ(designedSeen[9], 4);
  EXPECT_GT(designedSeen[2199], 0);
  // Fields a found item answers itself: the stored depth, a catalog hit through its catalog.
  const uint32_t deep = hits.back().second;
  // The last item added is the one inside the archive. Its depth comes from the hit, where it was
  // stored when the hit was made.
  const Token deepToken{tokenKindFoundItem, tokenNoId, f.id, deep, 0};
  EXPECT_EQ(dbTestUtf8(fndeColumnValue(&deepToken, 69, 0, -1)), std::to_string(fndeGetHit(f.id, deep).depth));
  ASSERT_EQ(fndeAddHit(f.id, Token{tokenKindCatalog, folder, cat.g.catalogId, tokenNoId, 0}), 0);
  // The catalog was added right after the items, so its hit id equals the number of items.
  const Token catHit{tokenKindFoundItem, tokenNoId, f.id, uint32_t(hits.size()), 0};
  for (uint16_t field : {1, 5, 105, 116})
    EXPECT_EQ(dbTestUtf8(fndeColumnValue(&catHit, field, 0, -1)),
              dbTestUtf8(dbTokenText(Token{tokenKindCatalog, folder, cat.g.catalogId, tokenNoId, 0}, field, 0, -1)))
        << field;

  // Edits of the result list into the copy.
  const Token t{tokenKindFoundItem, tokenNoId, f.id, 0, 0};
  const std::string first = entryText(f.id, 0, ieName);
  // Writes a text into the hit's copy and returns the status. The catalog's item is not part of
  // these checks.
  auto set = [&](uint16_t field, const char16_t* text) {
    strBlock v = strFromView(text);
    const statusCode st = fndeSetHitValue(&t, field, v);
    memFreeDA(&v);
    return st;
  };
  EXPECT_EQ(set(1, u"one.jpg"), 0);
  EXPECT_EQ(set(101, u"two.jpg"), 0);
  // Two changes in a row through the fields 1 and 101 act on the same name. The entry of type 4
  // still holds the name from before the first of them.
  EXPECT_EQ(entryText(f.id, 0, ieName), "two.jpg");
  EXPECT_EQ(entryText(f.id, 0, 4), first);  // the name before the first change stays
  EXPECT_TRUE(tokenItemFlags(&t) & itemFlagOriginalName);
  EXPECT_EQ(set(1, u""), -1);  // a name is never empty
  EXPECT_EQ(entryText(f.id, 0, ieName), "two.jpg");
  EXPECT_EQ(set(2, u"a note"), 0);
  EXPECT_TRUE(tokenItemFlags(&t) & itemFlagComment);
  EXPECT_EQ(dbTestUtf8(fndeColumnValue(&t, 2, 0, -1)), "a note");
  // An empty comment removes the entry and its flag together. A flag left behind would tell the
  // columns that there is a comment to show.
  EXPECT_EQ(set(2, u""), 0);  // a cleared comment
  EXPECT_FALSE(tokenItemFlags(&t) & itemFlagComment);
  EXPECT_EQ(entryText(f.id, 0, 2), "(none)");
  EXPECT_EQ(set(5, u"three.jpg"), 0);  // the name on disk: the original name goes
  EXPECT_EQ(entryText(f.id, 0, ieName), "three.jpg");
  EXPECT_EQ(entryText(f.id, 0, 4), "two.jpg");
  const Token missing{tokenKindFoundItem, tokenNoId, f.id, 99999, 0};
  strBlock v = strFromView(u"x");
  EXPECT_EQ(fndeSetHitValue(&missing, 1, v), 22002);
  memFreeDA(&v);
  EXPECT_EQ(dbTestUtf8(fndeColumnValue(&missing, 1, 0, -1)), "");
  dbSetFindHooks(nullptr);
  fndeFreeFindContexts();
}

namespace {

// The copy of an item hit's data written out as designed, with the find's
// context locked: each text through dbTokenText in the table's order, the
// media record found in the catalog's own item data, the audio, video and
// XMP records chosen by the name's type code and the media type, the tagged
// values, and the parent's paths through dbTokenPath. The reference for the
// copy the walk's workers build without the lock.
std::string literalSnapshot(uint32_t findId, const foundItem& hit) {
  // The find's context stays locked from here to the end, which is the slow but simple way to take
  // a copy that nobody changes in between.
  findContext* ctx = nullptr;
  if (fndeGetFindCtx(findId, &ctx) != stOk) return "(no context)";
  uint32_t folder = 0;
  dbCatParentFolder(hit.catalogId, &folder);
  const Token t{tokenKindItem, folder, hit.catalogId, hit.item.itemId, 0};
  const uint32_t flags = hit.item.flags;
  findHitEntries e;
  // Adds a text as an entry. With onlyFilled an empty text adds nothing; without it an entry of
  // length 0 is written, which matters because the comparison is byte by byte.
  auto text = [&](uint32_t type, uint32_t field, uint32_t maxChars, bool onlyFilled) {
    strBlock s = dbTokenText(t, field, maxChars, -1);
    if (!onlyFilled || s.count > 0) e.addText(type, s);
    memFreeDA(&s);
  };
  text(1, 1, 0, false);
  if (flags & (1u << 21)) text(4, 4, 0, false);
  if (flags & (1u << 23)) text(2, 2, 0, false);
  text(10, 142, 0, true);
  text(0x10007, 18, 0, true);
  if (flags & (1u << 19)) text(5, 51, 0, false);
  if (flags & (1u << 20)) text(9, 9, 32768, false);
  // Copies one entry of the item as it is. The call hands out a block of its own, which is freed
  // here whether or not anything was found.
  auto copy = [&](uint32_t type) {
    uint8_t* d = nullptr;
    uint32_t n = 0;
    if (dbItemData(hit.catalogId, hit.item.itemId, type, &d, &n) == stOk) e.add(type, d, n);
    std::free(d);
  };
  CatHeader* h = dbGetCatPtr(hit.catalogId);
  // The records are copied only for items that the flag marks and for catalogs of format 2 or
  // later, and then only if the media record is there. Without it the audio, video and XMP records
  // are left out as well.
  if ((flags & (1u << 18)) && h && h->format >= 2) {
    uint8_t* media = nullptr;
    uint32_t n = 0;
    if (memGetFDA(&h->itemData, hit.item.itemId, 0x10002, &n, &media) == stOk) {
      e.add(0x10002, media, n);
      strBlock name = dbTokenText(t, 1, 0, -1);
      uint32_t code = 0;
      ftTypeCodeOfPath(name, &code);
      memFreeDA(&name);
      auto four = [](const char* c) {
        return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
               uint8_t(c[3]);
      };
      // The type in the first two bytes decides for audio even if the name says otherwise: a .mov
      // with type 5 gets the audio tags copied.
      bool audio = n >= 2 && (media[0] << 8 | media[1]) == 5;
      // Endings shorter than four letters include their dot, so that each one fills the four bytes
      // of a type code.
      for (const char* k : {".AAC", ".AIF", ".BWF", ".CDA", ".DFF", ".DSF", ".DSS", ".M4A", ".M4B", ".M4P", ".MP3",
                            ".OGG", ".WAV", ".WMA", "AIFF", "FLAC"})
        audio = audio || code == four(k);
      // Each entry once, in the table's order.
      if (audio || ftIsVideo(code)) copy(0x10001);
      if (audio) copy(11);
      if (ftCanHaveXmp(code)) {
        copy(0x10006);
        copy(0x10005);
      }
    }
  }
  if (flags & (1u << 22)) copy(0x10008);
  const Token parent{tokenKindItem, folder, hit.catalogId, hit.item.parentId, 0};
  std::string path;
  // The path of the parent is asked when there is a parent, or when the header's flag says so for
  // items at the root. Otherwise it stays empty, but the entry is added all the same.
  if (hit.item.parentId != 0 || (h && (h->flags & (1u << 15)))) path = dbTestUtf8(dbTokenPath(parent, true));
  e.add(6, path.data(), uint32_t(path.size()));
  if ((flags & (1u << 28)) && !(flags & (1u << 29))) {
    // The folders inside the archive: none when the parent is the archive.
    itemSummary p{};
    std::string part;
    // The parent has to lie inside the archive itself. For an item right inside the archive the
    // parent is the archive, so there is no inner path and no entry.
    if (dbItemRecord(hit.catalogId, hit.item.parentId, &p) == stOk && (p.flags & (1u << 28)) && !(p.flags & (1u << 29)))
      part = dbTestUtf8(dbTokenPath(parent, false, false, false, true));
    if (!part.empty()) e.add(68, part.data(), uint32_t(part.size()));
  }
  // The store's form: each entry under the hit's id.
  for (size_t at = 0; at + sizeof(fdaEntry) <= e.bytes.size();) {
    // Entries lie packed behind each other without padding, so a header can start at any address.
    // It is copied out, given the hit's id and copied back; the next one starts after its length.
    fdaEntry head{};
    std::memcpy(&head, e.bytes.data() + at, sizeof head);
    head.id = hit.hitId;
    std::memcpy(e.bytes.data() + at, &head, sizeof head);
    at += sizeof head + head.length;
  }
  fndeReleaseFindCtx(ctx);
  return e.bytes;
}

// The entries lie in the find's own store, which may move when hits are added. They are copied
// into a string before the context is released.
std::string storedEntries(uint32_t findId, uint32_t hitId) {
  findContext* ctx = nullptr;
  if (fndeGetFindCtx(findId, &ctx) != stOk) return "(no context)";
  uint32_t n = 0;
  const uint8_t* d = ctx->hits ? ctx->hits->entries(hitId, &n) : nullptr;
  std::string bytes = d ? std::string(reinterpret_cast<const char*>(d), n) : std::string();
  fndeReleaseFindCtx(ctx);
  return bytes;
}

}  // namespace

// Eight workers copy the data of over 100,000 hits without holding the find's lock, and each copy
// must equal the literal one byte for byte. Order, empty entries and cut texts all count.
TEST(FoundItems, TheCopiesOfARunEqualALiteralCopyUnderTheLock) {
  columnCatalog cat(100000);
  {
    // Beside the generated kinds: a folder inside the archive with a file,
    // and the audio cases (by type code, by media type 5) and a movie.
    CatHeader* h = dbGetCatPtr(cat.g.catalogId);
    const uint32_t top = static_cast<const itemInfo*>(memAtDA(&h->itemTable, 0))->itemId;
    const uint32_t id = cat.inside + 1;
    const itemInfo more[] = {{id, cat.archive, 0, itemFlagInArchive | itemFlagFolder, 0, 0, 29000000, 29000000},
                             {id + 1, id, 10, itemFlagInArchive, 0, 0, 29000000, 29000000},
                             {id + 2, top, 10, itemFlagMetadata, 0, 0, 29000000, 29000000},
                             {id + 3, top, 10, itemFlagMetadata, 0, 0, 29000000, 29000000},
                             {id + 4, top, 10, itemFlagMetadata, 0, 0, 29000000, 29000000}};
    for (const itemInfo& it : more) memAppendDA(&h->itemTable, &it);
    h->itemCount = h->itemTable.count;
    const std::pair<uint32_t, const char*> names[] = {{id, "docs"}, {id + 1, "deep.txt"}, {id + 2, "song.mp3"},
                                                      {id + 3, "voice.mov"}, {id + 4, "clip.mov"}};
    // Built from a list of characters because the first byte is 0, where a plain literal would
    // end. Both records are 16 bytes long, and their types are 5 and 1.
    const std::string audio = std::string{'\0', '\5'} + std::string(14, '\0');
    const std::string movie = std::string{'\0', '\1'} + std::string(14, '\0');
    for (auto [item, name] : names) {  // each item's entries together, by type
      memAFDae(&h->itemData, item, ieName, uint32_t(std::strlen(name)), name);
      // The first two items lie inside the archive and get a name only.
      if (item < id + 2) continue;
      const std::string& media = item == id + 4 ? movie : audio;
      memAFDae(&h->itemData, item, 11, 5, "extra");
      memAFDae(&h->itemData, item, 0x10001, 6, "tags-1");
      memAFDae(&h->itemData, item, 0x10002, uint32_t(media.size()), media.data());
    }
    memIndexFDA(&h->itemData, 0);
  }
  noticeRecorder rec;
  // A search for the dot finds the files by their endings, while folders such as docs have none.
  testFind f(scopeCurrentSelection, {cat.g.catalogId}, u".");  // every file
  // The literal copies are made after the run and read the catalog's items. Without this mark the
  // run could unload them when it ends.
  dbCatSetUse(cat.g.catalogId, true, catUseShown);  // shown elsewhere: stays loaded after the run
  fndeSetWalkWorkers(8);
  ASSERT_EQ(fndeFindThread(f.id), 0);
  fndeSetWalkWorkers(0);
  const uint32_t n = fndeHitCount(f.id);
  // Eight items were added to the generated files: three by columnCatalog and five above. The
  // folder docs has no dot in its name, which leaves seven.
  EXPECT_EQ(n, cat.g.files + 7);  // the extras but the folder
  std::map<uint32_t, uint32_t> seen;  // entry type -> hits holding one
  uint32_t differing = 0;
  for (uint32_t hitId = 0; hitId < n; ++hitId) {
    const foundItem hit = fndeGetHit(f.id, hitId);
    // The ids have no gaps and agree with the place asked for, so the loop really sees each hit
    // once.
    ASSERT_EQ(hit.hitId, hitId);
    const std::string want = literalSnapshot(f.id, hit);
    const std::string got = storedEntries(f.id, hitId);
    if (want != got && ++differing <= 5)
      ADD_FAILURE() << "hit " << hitId << " item " << hit.item.itemId << ": " << got.size() << " bytes, literal "
                    << want.size();
    // Walks through the packed entries to note which types occurred. The counts at the end prove
    // that the comparison met each case of the copying and not just names.
    for (size_t at = 0; at + sizeof(fdaEntry) <= got.size();) {
      fdaEntry head{};
      std::memcpy(&head, got.data() + at, sizeof head);
      ++seen[head.type];
      at += sizeof head + head.length;
    }
  }
  EXPECT_EQ(differing, 0u);
  dbCatSetUse(cat.g.catalogId, false, catUseShown);
  // The catalog holds every case of the table.
  for (uint32_t type : {1u, 2u, 6u, 9u, 11u, 68u, 0x10001u, 0x10002u, 0x10005u, 0x10006u, 0x10008u})
    EXPECT_GT(seen[type], 0u) << std::hex << type;
  f.close();
  fndeFreeFindContexts();
}

// One thread stores 200,000 hits while another reads random ones by id. A hit that is counted has
// to be complete: its name is there, its record has the right id, and its item leads back to it.
TEST(FoundItems, AReaderSeesOnlyWholeHitsWhileARunStores) {
  dbTestStorage storage;
  genCatalogSpec spec;
  spec.files = 200000;
  spec.exifPercent = spec.iptcPercent = spec.mediaInfoPercent = spec.taggedPercent = 5;
  const genCatalog g = genMakeCatalog(spec);
  noticeRecorder rec;
  testFind f(scopeCurrentSelection, {g.catalogId}, u"_");  // every file
  uint32_t folder = 0;
  dbCatParentFolder(g.catalogId, &folder);
  std::atomic<bool> done{false};
  std::atomic<uint64_t> checked{0};
  std::thread reader([&] {
    std::mt19937 r(7);
    while (!done.load()) {
      const uint32_t n = fndeHitCount(f.id);
      // Nothing to read before the first hit is stored; the remainder below would also divide by
      // 0.
      if (n == 0) continue;
      const uint32_t hit = r() % n;
      const Token t{tokenKindFoundItem, tokenNoId, f.id, hit, 0};
      const std::string name = dbTestUtf8(fndeColumnValue(&t, 1, 0, -1));
      // Each generated file name has an underscore, so a name without one means that the hit was
      // visible before its entries.
      EXPECT_NE(name.find('_'), std::string::npos) << hit;  // a listed hit has its entries
      const foundItem h = fndeGetHit(f.id, hit);
      EXPECT_EQ(h.hitId, hit);
      EXPECT_EQ(fndeHitIdOfToken(f.id, Token{tokenKindItem, folder, g.catalogId, h.item.itemId, 0}), hit);
      checked.fetch_add(1);
    }
  });
  EXPECT_EQ(fndeFindThread(f.id), 0);
  // The reader is stopped and joined before the find is closed, since it still asks for hits by
  // this id.
  done.store(true);
  reader.join();
  EXPECT_EQ(fndeHitCount(f.id), 200000u);
  EXPECT_GT(checked.load(), 0u);
  f.close();
  fndeFreeFindContexts();
}

// ---- the item walkers ------------------------------------------------------------------------------------

namespace {

using walker = statusCode (*)(findContext*, uint32_t);

// A registered find and the run's compiled copy of its rows, which the walks
// are handed directly.
struct walkRun {
  // Hits go to the registered find with this id, while the rows live in the run beside it. That is
  // how a real run works too: it reads its own copy.
  uint32_t id = 0;
  std::atomic<uint8_t> cancel{0};
  findContext run{};
  statusCode compiled = 0;
  // The context is registered without rows, and the run gets them afterwards. The rows therefore
  // belong to this object alone, which frees them, and the compile status is kept for the test to
  // check.
  walkRun(uint8_t isAND, const std::function<void(findQuery*)>& rows, int16_t mode = scopeAll) {
    findQuery* q = queryNew(mode, 0, 0, 0, isAND);
    rows(q);
    findContext r{};
    r.mode = mode;
    r.isAND = isAND;
    r.windowId = 77;
    r.cancel = &cancel;
    id = fndeRegisterFindCtx(&r);
    run = r;
    run.findId = id;
    run.criteria = q->rows;
    q->rows = DA{};
    queryFree(q, 1);
    compiled = fndeCompileCriteria(&run);
    // Stands for no hit so far. Left at 0 by the copy, the two fields could be mistaken for a
    // catalog and an item already stored.
    run.lastHitCatalog = run.lastHitItem = tokenNoId;
  }
  // The compiled form refers to the rows and is released first, then the texts of each row, then
  // the array.
  ~walkRun() {
    fndeReleaseCompiled(&run);
    auto* rows = static_cast<findCriterion*>(static_cast<void*>(run.criteria.data));
    for (uint64_t i = 0; rows && i < run.criteria.count; ++i) {
      memFreeDA(&rows[i].value);
      memFreeDA(&rows[i].value2);
    }
    memFreeDA(&run.criteria);
    findContext* c = nullptr;
    if (fndeGetFindCtx(id, &c) == stOk) {
      fndeFreeHits(c);
      // The context remains in the registry after this object is gone, and its pointer would lead
      // to a member that no longer exists.
      c->cancel = nullptr;
      fndeReleaseFindCtx(c);
    }
  }
  // The walk over the catalog, as the search of a catalog sets it up.
  statusCode walk(uint32_t catId, walker w = fndeWalkCatalog) {
    // These steps are done for each catalog because they depend on it: the text form, the folder
    // ids and the paths. The sets are freed after the walk, so that the next catalog cannot be
    // tested against the ids of this one.
    run.catalogId = catId;
    run.utf8 = (dbGetCatPtr(catId)->flags & catFlagUtf8Texts) != 0;
    fndeBuildFolderSets(&run, catId);
    fndeBeginCatalogPaths(catId);
    const statusCode st = w(&run, catId);
    fndeEndCatalogPaths();
    fndeFreeFolderSets(&run);
    return st;
  }
  // The found list: (hit id, catalog, item) in list order.
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> hits() const {
    // Read through the tokens of the find, so the order is that of the list and not that of the
    // ids. The two agree when the walk stores its hits in item order.
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> v;
    DA tokens = fndeHitTokens(id);
    for (uint64_t i = 0; i < tokens.count; ++i) {
      const Token t = *static_cast<const Token*>(memAtDA(&tokens, i));
      const foundItem h = fndeGetHit(id, t.id3);
      v.emplace_back(h.hitId, h.catalogId, h.item.itemId);
    }
    memFreeDA(&tokens);
    return v;
  }
  std::vector<uint32_t> items() const {
    std::vector<uint32_t> v;
    for (const auto& [hit, cat, item] : hits()) v.push_back(item);
    return v;
  }
};

// Makes the text for the call and frees it afterwards, so that the rows can be written in one line
// each.
void addText(findQuery* q, int16_t kind, int16_t op, const char16_t* text) {
  strBlock s = strFromView(text);
  queryAddString(q, kind, op, s);
  memFreeDA(&s);
}

// The walks a test compares: the literal one, and ours with one and with
// eight workers over chunks of three items.
struct walkVariant {
  // The literal walk stands first and is the measure for the others. WalkersAgree compares by
  // place in this list, so the order must not change.
  const char* name;
  walker w;
  uint32_t workers;
};
const walkVariant kVariants[] = {{"literal", literal::walkCatalog, 1}, {"one worker", fndeWalkCatalog, 1},
                                 {"eight workers", fndeWalkCatalog, 8}};

// Sets the workers and the size of a chunk for as long as it lives; 0 brings back the defaults.
// With chunks of a few items even a tiny catalog is divided, and hits from several chunks have to
// be put back in order.
struct smallChunks {
  explicit smallChunks(uint32_t workers, uint32_t items = 3) {
    fndeSetWalkWorkers(workers);
    fndeSetWalkChunkItems(items);
  }
  ~smallChunks() {
    fndeSetWalkWorkers(0);
    fndeSetWalkChunkItems(0);
  }
};

constexpr const char* kOrphanLine = "fndeWalk: item data without an item record passed over";

}  // namespace

// Small cases worked out by hand, run through all three walks. Item 6 has an entry but no record,
// item 7 a record but no entries; between them they show what the walk goes by.
TEST(Walkers, TheDesignedCases) {
  dbTestStorage storage;
  testCatalog cat(true);
  // 2: name and comment match; 3: the comment alone; 4: three entries each
  // matching the OR query; 6 has no record; 7 has no entries.
  cat.load({file(2, 0, itemFlagComment), file(3, 0, itemFlagComment), file(4, 0, itemFlagComment | itemFlagVersion),
            file(5), file(7), file(8)},
           {{2, ieName, "sunset.jpg"}, {2, ieComment, "gold"}, {3, ieName, "harbour.png"}, {3, ieComment, "gold"},
            {4, ieName, "gold sun"}, {4, ieComment, "sun gold"}, {4, ieVersion1, "gold 1.0"},
            {5, ieName, "sunrise.jpg"}, {6, ieName, "sun orphan"}, {8, ieName, "sun late"}});
  auto nameAndComment = [](findQuery* q) {
    addText(q, faName, 0, u"sun");
    addText(q, faComment, 0, u"gold");
  };
  auto threeTexts = [](findQuery* q) {
    addText(q, faName, 0, u"gold");
    addText(q, faComment, 0, u"gold");
    addText(q, faVersion, 0, u"gold");
  };
  const struct {
    const char* what;
    uint8_t isAND;
    std::function<void(findQuery*)> rows;
    std::vector<uint32_t> want;
    // The line is written only if the entry without a record would have been a hit. Item 6 has no
    // comment, so it fails name and comment before its record is missed; with or, or with the name
    // alone, it matches and the missing record is logged once.
    size_t orphanLines;
  } cases[] = {
      // The comment fetched while the walk stands on the name entry.
      {"AND name and comment", 1, nameAndComment, {2, 4}, 0},
      {"OR name or comment", 0, nameAndComment, {2, 3, 4, 5, 8}, 1},
      {"OR three entries, one hit", 0, threeTexts, {2, 3, 4}, 0},
      {"no criteria", 1, [](findQuery*) {}, {}, 0},
      // The orphan (6) matches, is logged once and passed over; 8 is still found.
      {"orphan entry", 1, [](findQuery* q) { addText(q, faName, 0, u"sun"); }, {2, 4, 5, 8}, 1},
      {"record walk", 1, [](findQuery* q) { queryAddNumber(q, faSize, 1, 1); }, {2, 3, 4, 5, 7, 8}, 0},
      {"combined AND", 1, [](findQuery* q) { addText(q, faName, 0, u"sun"); queryAddBool(q, faComment, 7); },
       {2, 4}, 1},
      {"combined OR", 0, [](findQuery* q) { addText(q, faName, 0, u"harbour"); queryAddBool(q, faComment, 7); },
       {2, 3, 4}, 1},
  };
  for (const auto& c : cases) {
    for (const walkVariant& v : kVariants) {
      // Chunks of two items, so neighbouring items of the table fall into different chunks.
      smallChunks chunks(v.workers, 2);
      logCapture log(1);
      walkRun r(c.isAND, c.rows);
      // A query without rows compiles as well. It finds nothing and does not find everything.
      ASSERT_EQ(r.compiled, stOk) << c.what;
      EXPECT_EQ(r.walk(cat.id, v.w), stOk) << c.what << " / " << v.name;
      EXPECT_EQ(r.items(), c.want) << c.what << " / " << v.name;
      EXPECT_EQ(log.count(kOrphanLine), c.orphanLines) << c.what << " / " << v.name;
    }
  }
  fndeFreeFindContexts();
}

namespace {

// An entry test that sets the find's cancel when it meets the item.
std::atomic<uint8_t>* g_cancelOf = nullptr;
uint32_t g_cancelAt = 0;
// Has the form of an entry test and answers like one, but sets the cancel when it meets the chosen
// item. That item would match, so a walk that looked at the flag too late would store it.
bool cancelAtItem(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool utf8) {
  if (c->currentItem == g_cancelAt && g_cancelOf) g_cancelOf->store(1);
  return fndeTextTest(type, length, bytes, c, utf8);
}

}  // namespace

// Forty items all match, and the tenth sets the cancel. A walk may have found fewer than nine hits
// when several workers share the items, but none from the tenth on.
TEST(Walkers, ACancelStopsBeforeTheNextHit) {
  dbTestStorage storage;
  testCatalog cat(true);
  std::vector<itemInfo> items;
  std::vector<dbTestEntry> entries;
  CatHeader* h = dbGetCatPtr(cat.id);
  memInitDA(&h->itemTable, sizeof(itemInfo), 64, true);
  memInitFDA(&h->itemData, 1024, false);
  for (uint32_t id = 1; id <= 40; ++id) {
    const itemInfo it = file(id);
    memAppendDA(&h->itemTable, &it);
    memAFDae(&h->itemData, id, ieName, 5, "match");
  }
  h->itemCount = 40;
  for (const walkVariant& v : kVariants) {
    smallChunks chunks(v.workers, 4);
    walkRun r(1, [](findQuery* q) { addText(q, faName, 0, u"match"); });
    auto* pairs = static_cast<findTestPair*>(static_cast<void*>(r.run.compiled.data));
    // Replaces the compiled function of the only row. This has to come after compilation, which
    // filled the pair, and before the walk.
    pairs[0].entryTest = cancelAtItem;
    g_cancelOf = &r.cancel;
    g_cancelAt = 10;
    // A cancelled walk returns -1, unlike one that ends normally without hits, which returns 0.
    EXPECT_EQ(r.walk(cat.id, v.w), -1) << v.name;
    const std::vector<uint32_t> found = r.items();
    // Nothing at or after the item that cancelled; the literal walk has every one before it.
    for (uint32_t item : found) EXPECT_LT(item, 10u) << v.name;
    if (v.w == literal::walkCatalog) {
      EXPECT_EQ(found.size(), 9u);
    }
    g_cancelOf = nullptr;
  }
  fndeFreeFindContexts();
}

// The walk fetches at most two entry types for a kind and skips the rest. A wrong pair here would
// make rows fail without an error, since the entry is simply never offered.
TEST(Walkers, EntryTypesAndFits) {
  const struct {
    int16_t kind, op;
    uint32_t first, second;
  } types[] = {{faName, 0, ieName, ieOriginalName}, {faPath, 2, ieName, ieOriginalName}, {faAudio, 0, ieAudioTags, ieMediaInfo},
               {faVideo, 0, ieMediaInfo, ieTagged}, {faExif, 0, ieExif, ieTagged}, {faTags, 0, ieTags, ieIptc},
               {faComment, 0, ieComment, fndeNoType}, {faFileCheck, 0, ieMd5, fndeNoType},
               // The dates against the EXIF and the XMP date read those records.
               {faCreated, 13, ieExif, fndeNoType}, {faModified, 16, ieIptc, fndeNoType},
               {faCreated, 0, fndeNoType, fndeNoType}, {faSize, 0, fndeNoType, fndeNoType}};
  for (const auto& t : types) {
    const fndeEntryTypes got = fndeEntryTypesOfKind(t.kind, t.op);
    EXPECT_EQ(got.first, t.first) << t.kind << " " << t.op;
    EXPECT_EQ(got.second, t.second) << t.kind << " " << t.op;
  }
  // The reverse question, asked with an entry in hand: may this kind read it? The two must agree,
  // and any text accepts records such as EXIF too.
  EXPECT_TRUE(fndeKindFitsEntry(faName, ieOriginalName));
  EXPECT_FALSE(fndeKindFitsEntry(faPath, ieComment));
  EXPECT_FALSE(fndeKindFitsEntry(faComment, ieName));
  EXPECT_TRUE(fndeKindFitsEntry(faVersion, ieVersion2));
  EXPECT_FALSE(fndeKindFitsEntry(faFileCheck, ieName));
  EXPECT_TRUE(fndeKindFitsEntry(faAnyText, ieExif));
}

namespace {

// Words with letters beyond ASCII, some of them Cyrillic and so outside the 8-bit code page. The
// needles below repeat some in another case, and two of them carry a star.
const char16_t* const kWords[] = {u"sun",  u"Sonne", u"gold",   u"Stra\u00dfe", u"\u0416\u0443\u043a",
                                  u"\u00e9t\u00e9", u"IMG_01", u"photo", u"report", u"harbour"};
const char16_t* const kExtensions[] = {u"", u".jpg", u".JPG", u".pdf", u".txt"};
const char16_t* const kNeedles[] = {u"sun", u"SUN", u"gold", u"stra\u00dfe", u"\u0436\u0443\u043a", u"\u00c9T\u00c9",
                                    u"img", u".jpg", u"o", u"harbour.pdf", u"x", u"photo*", u"*"};

template <class T, size_t N>
const T& pick(std::mt19937& g, const T (&a)[N]) {
  return a[g() % N];
}

// A small random catalog in the list (kept loaded): ids with gaps, folders,
// items without entries, entries without items, the entries of an item in a
// random order, texts in the catalog's form.
uint32_t randomCatalog(std::mt19937& g) {
  // Everything is drawn from the generator passed in, so the same seed gives the same catalog.
  // Sizes, dates and labels have few possible values, which makes matches and ties frequent.
  const bool utf8 = g() % 2;
  const std::u16string catName = std::u16string(pick(g, kWords)) + pick(g, kExtensions);
  CatHeader hd = dbTestHeader();
  if (!utf8) hd.flags &= ~catFlagUtf8Texts;
  hd.created = 29000000 + (g() % 3) * 1440;
  hd.capacity = g() % 3 * 1000;
  hd.flags |= (g() % 3) << catFlagLabelShift;
  const uint32_t catId = dbTestAdd(hd, {{ceName, inForm(catName, utf8)}});
  CatHeader* h = dbGetCatPtr(catId);
  // From 0 to 23 items, so an empty catalog occurs now and then.
  const uint32_t items = g() % 24;
  memInitDA(&h->itemTable, sizeof(itemInfo), items + 1, true);
  memInitFDA(&h->itemData, 256, false);
  std::vector<uint32_t> folders;
  uint32_t id = 0;
  auto text = [&](uint32_t itemId, uint32_t type, const std::u16string& t) {
    const std::string b = inForm(t, utf8);
    memAFDae(&h->itemData, itemId, type, uint32_t(b.size()), b.data());
  };
  auto name = [&] {
    std::u16string n = pick(g, kWords);
    if (g() % 3 == 0) n += std::u16string(u" ") + pick(g, kWords);
    return n + pick(g, kExtensions);
  };
  for (uint32_t i = 0; i < items; ++i) {
    // The ids rise with gaps. An entry without a record takes an id in such a gap: from 5 a step
    // of 2 gives 7 for the lone entry, and the next record gets 9. Its id can thus not meet that
    // of an item.
    id += 1 + g() % 3;
    if (g() % 8 == 0) text(id++, ieName, name());  // an entry without a record, in a gap
    itemInfo it{};
    it.itemId = ++id;
    // The parent is one of the folders made before, or the top, so there are no circles.
    it.parentId = folders.empty() || g() % 3 == 0 ? 0 : folders[g() % folders.size()];
    it.size = (g() % 4) * 1000;
    // One item in five has no date created. Its date modified is then 0 or 1440, so undated fields
    // reach the date tests as well.
    it.created = g() % 5 ? 29000000 + (g() % 4) * 700 : 0;
    it.modified = it.created + (g() % 2) * 1440;
    it.flags = (g() % 3) << itemFlagLabelShift;
    if (g() % 5 == 0) {
      it.flags |= itemFlagFolder;
      folders.push_back(it.itemId);
    }
    std::vector<uint32_t> types;
    if (g() % 8) types.push_back(ieName);
    if (g() % 6 == 0) types.push_back(ieOriginalName);
    if (g() % 3 == 0) types.push_back(ieComment);
    if (g() % 6 == 0) types.push_back(ieVersion1);
    if (g() % 8 == 0) types.push_back(ieDocText);
    if (g() % 8 == 0) types.push_back(ieMd5);
    if (g() % 8 == 0) types.push_back(ieMediaInfo);
    if (g() % 10 == 0) types.clear();  // a record without entries
    // The entries of an item come in random order. A walk that expected the name first would miss
    // matches here.
    std::shuffle(types.begin(), types.end(), g);
    for (uint32_t t : types) {
      if (t == ieMd5 || t == ieMediaInfo) {
        std::string b(16, '\0');
        for (char& c : b) c = char(g());
        memAFDae(&h->itemData, id, t, 16, b.data());
      } else {
        text(id, t, t == ieComment || t == ieDocText ? std::u16string(u"about ") + name() : name());
      }
      // In a quarter of the cases the item has a comment but no flag for it. Rows on the text and
      // rows on the flag then answer differently, and all walks have to differ in the same way.
      if (t == ieComment && g() % 4) it.flags |= itemFlagComment;
      if (t == ieOriginalName) it.flags |= itemFlagOriginalName;
    }
    memAppendDA(&h->itemTable, &it);
  }
  // An entry whose id is greater than that of the last record, where a walk that goes by the
  // records would already have stopped.
  if (g() % 6 == 0) text(id + 5, ieName, name());  // an entry after the last record
  h->itemCount = h->itemTable.count;
  // Keeps the run from unloading the catalog, which exists only in memory and is walked three
  // times.
  dbCatSetUse(catId, true, catUseKeepLoaded);
  return catId;
}

// One random row of the attributes whose tests exist, entry and record tests both.
void randomRow(findQuery* q, std::mt19937& g) {
  // Drawn before the choice of a row, also for rows that need no text, so each row begins with the
  // same two draws.
  const char16_t* needle = pick(g, kNeedles);
  switch (g() % 12) {
    case 0: addText(q, faName, int16_t(g() % 6), needle); break;
    case 1: g() % 2 ? addText(q, faComment, int16_t(g() % 6), needle) : (void)queryAddBool(q, faComment, int16_t(7 + g() % 2)); break;
    case 2: addText(q, faVersion, int16_t(g() % 6), needle); break;
    case 3: addText(q, faAnyText, g() % 3 ? 0 : 5, needle); break;
    case 4: queryAddNumber(q, faSize, int16_t(g() % 3), (g() % 4) * 1000); break;
    case 5: queryAddDate(q, g() % 2 ? faCreated : faModified, int16_t(g() % 4), 29000000 + (g() % 4) * 700, 0); break;
    case 6: queryAddKind(q, faLabel, int16_t(g() % 2), uint16_t(g() % 3)); break;
    case 7: queryAddKind(q, faKind, int16_t(g() % 2), g() % 2 ? kindFolder : kindPhoto); break;
    case 8: queryAddBool(q, faFileCheck, int16_t(2 + g() % 2)); break;
    case 9: addText(q, faPath, g() % 2 ? 2 : 0, needle); break;
    case 10: addText(q, faContent, 0, needle); break;
    default: addText(q, faName, 6, needle); break;
  }
}

}  // namespace

// 10,000 random catalogs and queries in five shards that CTest runs side by
// side: the literal walk and ours with one and with eight workers find the
// same hits with the same hit ids, the catalog's own hit included, and log
// the same orphan lines.
class WalkersAgree : public ::testing::TestWithParam<int> {};

// A round makes a catalog and a query, runs the three walks as a whole search of the catalog, and
// compares hits, hit ids and logged lines with the literal walk.
TEST_P(WalkersAgree, OnRandomCatalogs) {
  dbTestStorage storage;
  fndeSetWalkChunkItems(3);
  uint32_t finds[3];
  // One find for each walk, used again in every round. The object is gone at the end of the line
  // but the registered find stays.
  for (uint32_t& f : finds) f = bareFind().id;
  // Each shard takes 2000 rounds of its own: shard 3, for example, takes 6000 to 7999.
  const int rounds = 2000, first = GetParam() * rounds;
  int compiled = 0, withHits = 0, catalogHits = 0, orphanLines = 0;
  for (int round = first; round < first + rounds; ++round) {
    // The seed depends on the round alone. A failure names its round, and that is enough to make
    // the same catalog and query again.
    std::mt19937 g(7000 + round);
    const uint32_t catId = randomCatalog(g);
    findQuery* q = queryNew(scopeAll, 0, 0, 0, uint8_t(g() % 2));
    const int rows = 1 + int(g() % 6);
    for (int i = 0; i < rows; ++i) randomRow(q, g);
    findContext run{};
    run.mode = scopeAll;
    run.isAND = q->isAND;
    run.criteria = q->rows;
    q->rows = DA{};
    queryFree(q, 1);
    // A random row can be one that compilation refuses. Such rounds are skipped, and the count at
    // the end makes sure that they stay few.
    if (fndeCompileCriteria(&run) == stOk) {
      ++compiled;
      uint32_t folder = 0;
      dbCatParentFolder(catId, &folder);
      std::vector<std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>> found;
      std::vector<size_t> lines;
      for (size_t v = 0; v < 3; ++v) {
        // Clearing does not turn the hit ids back. The ids can be compared all the same, because
        // the three finds have stored equally many hits in the rounds before.
        fndeClearHits(finds[v]);
        // A shallow copy: the rows and their compiled form are shared by all three walks and are
        // released once after the loop. Only the find id and the marks for the last hit are set
        // anew.
        findContext r = run;
        r.findId = finds[v];
        r.lastHitCatalog = r.lastHitItem = tokenNoId;
        fndeRunHooks hooks{};
        hooks.walkCatalog = kVariants[v].w;
        fndeSetRunHooks(&hooks);
        fndeSetWalkWorkers(kVariants[v].workers);
        logCapture log(1);
        EXPECT_EQ(fndeSearchCatalog(&r, Token{tokenKindCatalog, folder, catId, tokenNoId, 0}), stOk);
        lines.push_back(log.count(kOrphanLine));
        std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> hits;
        DA tokens = fndeHitTokens(finds[v]);
        for (uint64_t i = 0; i < tokens.count; ++i) {
          const foundItem h = fndeGetHit(finds[v], static_cast<const Token*>(memAtDA(&tokens, i))->id3);
          hits.emplace_back(h.hitId, h.kind, h.item.itemId);
        }
        memFreeDA(&tokens);
        found.push_back(hits);
      }
      fndeSetRunHooks(nullptr);
      fndeSetWalkWorkers(0);
      ASSERT_EQ(found[1], found[0]) << "round " << round << ": one worker";
      ASSERT_EQ(found[2], found[0]) << "round " << round << ": eight workers";
      ASSERT_EQ(lines[1], lines[0]) << "round " << round;
      ASSERT_EQ(lines[2], lines[0]) << "round " << round;
      withHits += !found[0].empty();
      // The catalog's own hit comes before those of its items, so looking at the first hit is
      // enough.
      catalogHits += !found[0].empty() && std::get<1>(found[0][0]) == tokenKindCatalog;
      orphanLines += int(lines[0]);
    }
    fndeReleaseCompiled(&run);
    auto* rowsOf = static_cast<findCriterion*>(static_cast<void*>(run.criteria.data));
    for (uint64_t i = 0; rowsOf && i < run.criteria.count; ++i) memFreeDA(&rowsOf[i].value);
    memFreeDA(&run.criteria);
    // The catalog goes with its data.
    dbCatSetUse(catId, false, catUseKeepLoaded);
    CatHeader* h = dbGetCatPtr(catId);
    DA items{};
    FDA data{};
    blobIndex blobs{};
    // Takes the item data out of the catalog so that it can be freed here, then removes the
    // header. Without this the list would grow by one catalog in each round.
    dbTakeCatData(h, &items, &data, &blobs);
    memFreeDA(&items);
    memFreeFDA(&data);
    dbRemoveCatHeader(catId);
  }
  fndeSetWalkChunkItems(0);
  // The rounds reach every kind of outcome.
  EXPECT_GT(compiled, rounds * 9 / 10);
  // Agreement means little if nothing is found. With 2000 rounds more than 500 must have hits,
  // more than 40 a hit on the catalog itself, and more than 40 a logged entry without a record.
  EXPECT_GT(withHits, rounds / 4);
  EXPECT_GT(catalogHits, rounds / 50);
  EXPECT_GT(orphanLines, rounds / 50);
  fndeFreeFindContexts();
}

// The end of the range is not included, so the shards are 0 to 4 and cover 10,000 rounds.
INSTANTIATE_TEST_SUITE_P(Shards, WalkersAgree, ::testing::Range(0, 5));

// ---- the catalog-level test --------------------------------------------------------------------------------

TEST(CatalogTest, EachAttributeOnTheHeaderAndTexts) {
  dbTestStorage storage;
  const rwTime day = 29001600;  // 00:00 of a day
  // A: UTF-8 texts, a comment longer than 255 bytes with a Cyrillic word at its end.
  CatHeader a = dbTestHeader();
  a.created = day + 600;
  // The last minute of the day, 23:59. It belongs to the day, and the row on the next day must not
  // find it.
  a.modified = day + 1439;
  a.capacity = 5000;
  a.flags |= 3u << catFlagLabelShift;
  a.catOptions |= catOptionFileCheck;
  a.createdBy = 0x57070807;
  // The word sought stands after more than 300 bytes, so a comment read through a field of 255
  // bytes would not show it.
  const std::string comment = std::string(300, 'x') + " \xd1\x84\xd0\xbe\xd1\x82\xd0\xbe";  // " фото"
  const uint32_t catA = dbTestAdd(a, {{ceName, "Holiday \xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe"}, {ceComment, comment}});
  // B: 8-bit texts, a folder catalog without a comment.
  CatHeader b = dbTestHeader();
  b.flags = (b.flags & ~catFlagUtf8Texts) | catFlagFolderCatalog;
  // The accented letters are single bytes here. Searching for them works only if the text is read
  // by the catalog's own form.
  const uint32_t catB = dbTestAdd(b, {{ceName, "Archiv \xe9t\xe9"}});

  const struct {
    const char* what;
    int16_t mode;
    uint8_t isAND;
    std::function<void(findQuery*)> rows;
    bool wantA, wantB;
  } cases[] = {
      {"name in UTF-8", 0, 1, [](findQuery* q) { addText(q, faName, 0, u"\u0424\u043e\u0442\u043e"); }, true, false},
      {"name in 8-bit", 0, 1, [](findQuery* q) { addText(q, faName, 0, u"v \u00e9t\u00e9"); }, false, true},
      {"comment whole", 0, 1, [](findQuery* q) { addText(q, faComment, 0, u"\u0444\u043e\u0442\u043e"); }, true, false},
      {"has no comment", 0, 1, [](findQuery* q) { queryAddBool(q, faComment, 8); }, false, true},
      {"has a comment", 0, 1, [](findQuery* q) { queryAddBool(q, faComment, 7); }, true, false},
      {"size is", 0, 1, [](findQuery* q) { queryAddNumber(q, faSize, 0, 5000); }, true, false},
      {"size less", 0, 1, [](findQuery* q) { queryAddNumber(q, faSize, 1, 10); }, false, true},
      {"created on the day", 0, 1, [day](findQuery* q) { queryAddDate(q, faCreated, 0, day, 0); }, true, false},
      {"modified at the day's last minute", 0, 1, [day](findQuery* q) { queryAddDate(q, faModified, 0, day, 0); },
       true, false},
      // The next day begins at 00:00: the day is half-open.
      {"not the next day", 0, 1, [day](findQuery* q) { queryAddDate(q, faModified, 0, day + 1440, 0); }, false, false},
      {"created before", 0, 1, [day](findQuery* q) { queryAddDate(q, faCreated, 2, day + 1440, 0); }, true, false},
      {"label", 0, 1, [](findQuery* q) { queryAddKind(q, faLabel, 0, 3); }, true, false},
      {"label is not", 0, 1, [](findQuery* q) { queryAddKind(q, faLabel, 1, 3); }, false, true},
      {"file check", 0, 1, [](findQuery* q) { queryAddBool(q, faFileCheck, 2); }, true, false},
      {"no file check", 0, 1, [](findQuery* q) { queryAddBool(q, faFileCheck, 3); }, false, true},
      {"folder catalogs, scope 3", scopeCatalogMetadata, 1,
       [](findQuery* q) { queryAddKind(q, faKind, 0, kindFolder); }, false, true},
      {"folder catalogs, other scopes", 0, 1, [](findQuery* q) { queryAddKind(q, faKind, 0, kindFolder); }, false,
       false},
      {"creator version", 0, 1, [](findQuery* q) { addText(q, faVersion, 0, u"7.8"); }, true, false},
      {"any text: the comment", 0, 1, [](findQuery* q) { addText(q, faAnyText, 0, u"xxx \u0444"); }, true, false},
      {"AND stops at a false row", 0, 1,
       [](findQuery* q) { queryAddBool(q, faComment, 7); queryAddNumber(q, faSize, 0, 1); }, false, false},
      {"OR", 0, 0, [](findQuery* q) { queryAddBool(q, faComment, 7); queryAddNumber(q, faSize, 0, 0); }, true, true},
      {"path lacks", 0, 1, [](findQuery* q) { addText(q, faPath, 1, u"nowhere"); }, true, true},
  };
  for (const auto& c : cases) {
    walkRun r(c.isAND, c.rows, c.mode);
    ASSERT_EQ(r.compiled, stOk) << c.what;
    EXPECT_EQ(fndeTestCatalog(&r.run, catA, dbGetCatPtr(catA)), c.wantA) << c.what;
    // Testing a catalog also sets the form in the run, which the walk over its items uses next.
    // Testing the 8-bit catalog afterwards has to change it back.
    EXPECT_TRUE(r.run.utf8) << c.what;
    EXPECT_EQ(fndeTestCatalog(&r.run, catB, dbGetCatPtr(catB)), c.wantB) << c.what;
    EXPECT_FALSE(r.run.utf8) << c.what;
  }
  {
    // With OR a true first row does not end the test: the last row is reached too.
    walkRun r(0, [](findQuery* q) { queryAddBool(q, faComment, 7); queryAddNumber(q, faSize, 0, 1); });
    EXPECT_TRUE(fndeTestCatalog(&r.run, catA, dbGetCatPtr(catA)));
    // Each row is given the catalog's id when its turn comes. Finding the id in the second row
    // therefore proves that it was reached, although the first had already decided the answer.
    EXPECT_EQ(static_cast<const findCriterion*>(memAtDA(&r.run.criteria, 1))->folderSetCatalog, catA);
  }
  {
    walkRun r(1, [](findQuery*) {});
    // Without rows nothing is found, as in the walk over items.
    EXPECT_FALSE(fndeTestCatalog(&r.run, catA, dbGetCatPtr(catA)));
  }
  fndeFreeFindContexts();
}

// The catalog's name contains the word sought as well as one of its files. A normal scope gives
// both hits, the scope for catalogs just the one.
TEST(CatalogTest, AFindFindsTheCatalogAndItsItems) {
  savedCatalogs cats;
  const uint32_t id = cats.add("pic2 album", 3, 100);
  {
    // The catalog's own hit first, then its items.
    testFind f(scopeAll);
    EXPECT_EQ(fndeFindThread(f.id), 0);
    ASSERT_EQ(fndeHitCount(f.id), 2u);
    EXPECT_EQ(fndeGetHit(f.id, 0).kind, tokenKindCatalog);
    EXPECT_EQ(fndeGetHit(f.id, 0).catalogId, id);
    // The list of names has one entry for two hits: it covers the item hits and leaves out the
    // catalog.
    EXPECT_EQ(f.hitNames(), (std::vector<std::string>{"pic2.jpg"}));
  }
  {
    // Scope 3: the catalog alone, its items not walked (nor loaded).
    testFind f(scopeCatalogMetadata);
    EXPECT_EQ(fndeFindThread(f.id), 0);
    ASSERT_EQ(fndeHitCount(f.id), 1u);
    EXPECT_EQ(fndeGetHit(f.id, 0).kind, tokenKindCatalog);
    EXPECT_FALSE(dbCatIsLoaded(id));
  }
  fndeFreeFindContexts();
}

// ---- against find(1) and under edits ---------------------------------------------------------------------

namespace {

// The names find(1) prints for its tests below the root, sorted.
// The lines a shell command prints, sorted.
std::vector<std::string> commandLines(const std::string& command) {
  // Returns an empty list if the command cannot be started. The callers check that the list has
  // something in it, so a missing tool does not pass for agreement.
  std::vector<std::string> names;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return names;
  // Lines longer than this would arrive in pieces. The names printed in these tests are far
  // shorter.
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (!s.empty()) names.push_back(s);
  }
  ::pclose(p);
  std::sort(names.begin(), names.end());
  return names;
}

// The root itself is left out, as it is no item with a name to compare, and each result is printed
// as its bare name.
std::vector<std::string> findLists(const std::string& root, const std::string& tests) {
  return commandLines("find '" + root + "' -mindepth 1 " + tests + " -printf '%f\\n'");
}

// Sets the access and the modification time to the same whole second. It works for folders as well
// as for files.
void setModified(const std::string& path, time_t t) {
  const timespec times[2] = {{t, 0}, {t, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

// In the notation used here the sign is turned round: XST-3 lies three hours ahead of UTC. A
// catalog that stored UTC would be three hours off and choose other files in the last case. The
// zone is put back at the end, as it holds for the whole process.
TEST(Walkers, FindWhatFindListsInAScannedTree) {
  // A zone east of UTC: the catalog's local times and find's must agree.
  ::setenv("TZ", "XST-3", 1);
  ::tzset();
  scannedCatalogs cats;
  const std::string root = testenv::freshDir("tree") + "/volume";
  std::tm base{};
  base.tm_year = 2024 - 1900;
  // Months count from 0, so 2 is March. The search below names the same day with a 3.
  base.tm_mon = 2;
  base.tm_mday = 10;
  base.tm_isdst = -1;
  const time_t midnight = std::mktime(&base);
  const struct {
    const char* path;
    size_t size;  // npos: a folder
    // The hour at which the entry was last changed on that day. The empty file has exactly 5, the
    // border of the last case: both sides ask for strictly later, so neither may list it.
    int hour;
  } tree[] = {{"IMG_0001.jpg", 120, 1},    {"img_0002.JPG", 5000, 7},   {"holiday.jpeg", 40, 3},
              {"notes.txt", 2000, 9},      {"a", std::string::npos, 2}, {"a/Photo_IMG.png", 700, 4},
              {"a/report.jpg.txt", 10, 6}, {"a/b", std::string::npos, 3}, {"a/b/deep.jpg", 64000, 8},
              {"a/b/c", std::string::npos, 12}, {"a/b/c/x.JPG", 1, 2}, {"b", std::string::npos, 6},
              {"b/imgdir", std::string::npos, 7}, {"b/imgdir/inside.jpg", 300, 10}, {"b/empty.jpg", 0, 5},
              {"c", std::string::npos, 1},  {"c/readme", 99, 11}};
  for (const auto& t : tree) {
    const std::string path = root + "/" + t.path;
    if (t.size == std::string::npos) std::filesystem::create_directories(path);
    else testenv::writeFile(path, std::string(t.size, 'x'));
  }
  // The times last, folders deepest first, so that writing changes none.
  for (auto it = std::rbegin(tree); it != std::rend(tree); ++it) setModified(root + "/" + it->path, midnight + it->hour * 3600);
  // The scan comes after the times are set, since it is then that they are copied into the
  // catalog.
  const uint32_t catId = cats.scanFolder(root, 0);
  ASSERT_NE(catId, 0u);
  const struct {
    const char* what;
    void (*rows)(findQuery*);
    std::string find;
  } cases[] = {
      {"name contains", [](findQuery* q) { addText(q, faName, 0, u"img"); }, "-iname '*img*'"},
      {"name ends with", [](findQuery* q) { addText(q, faName, 2, u".jpg"); }, "-iname '*.jpg'"},
      {"size greater",
       [](findQuery* q) {
         // Two rows joined by and: find is told to look at files only, so folders have to be
         // excluded here too. A catalog gives folders a size of their own.
         queryAddNumber(q, faSize, 2, 100);
         queryAddKind(q, faKind, 1, kindFolder);
       },
       "-type f -size +100c"},
      {"modified after",
       [](findQuery* q) { queryAddDate(q, faModified, 3, cnvFields2RwTime(2024, 3, 10, 5, 0, 0), 0); },
       "-newermt '2024-03-10 05:00'"},
  };
  for (const auto& c : cases) {
    testFind f(scopeAll, {}, nullptr, c.rows);
    EXPECT_EQ(fndeFindThread(f.id), 0) << c.what;
    std::vector<std::string> ours = f.hitNames();
    std::sort(ours.begin(), ours.end());
    const std::vector<std::string> theirs = findLists(root, c.find);
    // An empty list would agree with an empty result, for example if find did not run at all.
    EXPECT_FALSE(theirs.empty()) << c.what;
    EXPECT_EQ(ours, theirs) << c.what;
  }
  fndeFreeFindContexts();
  ::unsetenv("TZ");
  ::tzset();
}

// Ratings are written from one thread while eight workers walk the same catalog. The walk has to
// hold no pointer into the store across a change, and its hits must stay in order and without
// repeats.
TEST(Walkers, RatingItemsWhileAFindWalksThem) {
  dbTestStorage storage;
  imageInstallDbHooks();
  genCatalogSpec spec;
  spec.files = 12000;
  // No item has the record at the start, so a rating has to create one and enlarge the store,
  // instead of changing a byte in place.
  spec.iptcPercent = 0;
  const genCatalog cat = genMakeCatalog(spec);
  dbCatSetUse(cat.catalogId, true, catUseKeepLoaded);
  // The ids are copied before the second thread starts, so it picks items without reading the
  // table.
  std::vector<uint32_t> ids;
  {
    const CatHeader* h = dbGetCatPtr(cat.catalogId);
    for (uint64_t i = 0; i < h->itemTable.count; ++i) ids.push_back(static_cast<const itemInfo*>(memAtDA(&h->itemTable, i))->itemId);
  }
  fndeSetWalkWorkers(8);
  fndeSetWalkChunkItems(256);
  std::atomic<bool> done{false};
  std::atomic<int> rated{0};
  // Each rating makes the item's IPTC record: the store grows and moves under the walk.
  std::thread rater([&] {
    std::mt19937 g(11);
    while (!done.load()) {
      if (dbSetItemIptc(cat.catalogId, ids[g() % ids.size()], int32_t(g() % 6)) == stOk) ++rated;
    }
  });
  uint32_t folder = 0;
  dbCatParentFolder(cat.catalogId, &folder);
  for (int run = 0; run < 3; ++run) {
    // Joined by or in the first and last round and by and in the middle one. The second row reads
    // the records that are being written.
    walkRun r(run % 2, [](findQuery* q) {
      addText(q, faName, 0, u"_1");
      addText(q, faAnyText, 0, u"holiday");
      queryAddNumber(q, faSize, 2, 1000);
    });
    EXPECT_EQ(r.walk(cat.catalogId), stOk);
    const std::vector<uint32_t> found = r.items();
    EXPECT_FALSE(found.empty());
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
    // Two equal neighbours would mean an item stored twice. After the check that the list is
    // sorted, comparing neighbours is enough.
    EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
  }
  done = true;
  rater.join();
  EXPECT_GT(rated.load(), 0);
  fndeSetWalkWorkers(0);
  fndeSetWalkChunkItems(0);
  fndeFreeFindContexts();
}

namespace {

// A walk that notes whether the other catalog was loaded while it walked
// the first one (waiting a while for a read-ahead to get there).
std::atomic<uint32_t> g_firstWalked{0}, g_otherCatalog{0};
// -1 means that nothing was noted yet, so a walk that never ran cannot be mistaken for one that
// found the other catalog not loaded.
std::atomic<int> g_otherLoaded{-1};
statusCode notingWalk(findContext* run, uint32_t catId) {
  // Each walk leaves its id here and gets the one before. Just the first walk gets 0 and goes on
  // to look; at the end the variable holds the catalog that was walked last.
  if (g_firstWalked.exchange(catId) == 0) {
    bool loaded = false;
    // Waits up to two seconds for the other catalog to be loaded. With a single worker nothing
    // will come, so it gives up after about a fifth of a second.
    for (int i = 0; i < 200 && !loaded; ++i) {
      loaded = dbCatIsLoaded(g_otherCatalog.load());
      if (!loaded && fndeWalkWorkers() == 1 && i > 20) break;  // one worker: no read-ahead to wait for
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    g_otherLoaded = loaded;
  }
  return fndeWalkCatalog(run, catId);
}

}  // namespace

// Reading ahead is meant to happen with several workers and not with one. The walk of the first
// catalog is held back a little, so that loading the second has the time to show.
TEST(FindThread, TheNextCatalogIsLoadedWhileOneIsWalked) {
  savedCatalogs cats;
  const uint32_t older = cats.add("Older", 3, 100), newer = cats.add("Newer", 3, 200);
  fndeRunHooks h{};
  h.walkCatalog = notingWalk;
  fndeSetRunHooks(&h);
  // 0 stands for the default number of workers, which the check below expects to be more than one.
  for (uint32_t workers : {0u, 1u}) {
    fndeSetWalkWorkers(workers);
    g_firstWalked = 0;
    g_otherCatalog = older;  // the newer catalog is searched first
    g_otherLoaded = -1;
    testFind f(scopeAll);
    EXPECT_EQ(fndeFindThread(f.id), 0);
    EXPECT_EQ(g_firstWalked.load(), older);  // the last one walked
    // Several workers read ahead; one keeps one catalog in memory.
    EXPECT_EQ(g_otherLoaded.load(), workers == 1 ? 0 : 1) << workers;
    EXPECT_EQ(f.hitNames(), (std::vector<std::string>{"pic2.jpg", "pic2.jpg"}));
    EXPECT_FALSE(dbCatIsLoaded(older));
    EXPECT_FALSE(dbCatIsLoaded(newer));
    EXPECT_EQ(dbCatUseFlags(older), 0);
  }
  fndeSetWalkWorkers(0);
  fndeSetRunHooks(nullptr);
  fndeFreeFindContexts();
}

// A run that ended before another find started is still joined with its
// status: the start of the other one joins its thread but keeps its record.
TEST(FindThread, AnEndedRunIsJoinedAfterAnotherStarted) {
  savedCatalogs cats;
  cats.add("Older", 3, 100);
  {
    testFind first(scopeAll, std::vector<uint32_t>{}, u"pic2"), second(scopeAll, std::vector<uint32_t>{}, u"pic2");
    ASSERT_TRUE(fndeStartFind(first.id));
    // Waits up to five seconds for the run to end by itself. It is not joined here, as the join is
    // what the test is about.
    for (int i = 0; i < 500 && fndeFindRuns(first.id); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(fndeFindRuns(first.id));
    ASSERT_TRUE(fndeStartFind(second.id));
    EXPECT_EQ(fndeJoinFind(first.id), 0);
    EXPECT_EQ(fndeJoinFind(second.id), 0);
    EXPECT_EQ(fndeJoinFind(first.id), -1) << "joined once";
  }
  fndeFreeFindContexts();
}

// Eight threads load, search and unload the same two catalogs. The marks have to be counted, or
// one run would unload a catalog while another still walks it.
TEST(FindThread, EightFindsRunToTheirEndAtOnce) {
  savedCatalogs cats;
  const uint32_t older = cats.add("Older", 300, 100), newer = cats.add("Newer", 300, 200);
  const uint32_t pauses = lsSyncThreadPauses();
  std::vector<std::unique_ptr<testFind>> finds;
  for (int i = 0; i < 8; ++i) finds.push_back(std::make_unique<testFind>(scopeAll, std::vector<uint32_t>{}, u"pic2"));
  for (auto& f : finds) ASSERT_TRUE(fndeStartFind(f->id));
  for (auto& f : finds) {
    EXPECT_EQ(fndeJoinFind(f->id), 0);
    // pic2, pic20 ... pic29, pic200 ... pic299 in each catalog.
    EXPECT_EQ(f->hitNames().size(), 2u * 111);
  }
  EXPECT_FALSE(dbCatIsLoaded(older));
  EXPECT_FALSE(dbCatIsLoaded(newer));
  EXPECT_EQ(dbCatUseFlags(older), 0);
  EXPECT_EQ(dbCatUseFlags(newer), 0);
  EXPECT_EQ(lsSyncThreadPauses(), pauses);
  // Closes the finds while the registry still has them. In the other order each one would try to
  // empty a context that is gone.
  finds.clear();
  fndeFreeFindContexts();
}

// Small catalogs are walked ahead of their turn when there are several workers. The hits, their
// ids and the notices have to come out as if the catalogs had been walked one after the other.
TEST(FindThread, SmallCatalogsWalkedSideBySideFindWhatOneWorkerFinds) {
  dbTestStorage storage;
  std::vector<uint32_t> catalogs;
  for (uint32_t i = 0; i < 30; ++i) {
    genCatalogSpec spec;
    spec.seed = 100 + i;
    // From 40 to 1113 files, growing with the index, so the catalogs take different times and
    // would finish out of order. Every third one is 8-bit, which also checks that the text form is
    // kept for each catalog apart.
    spec.files = 40 + 37 * i;  // all within one chunk
    spec.depth = 2;
    spec.fanOut = 3;
    spec.utf8 = i % 3 != 0;
    catalogs.push_back(genMakeCatalog(spec).catalogId);
    dbCatSetUse(catalogs.back(), true, catUseKeepLoaded);
  }
  // The rows are plain functions without captures, so that they can be passed to testFind.
  struct query {
    const char* name;
    uint8_t isAND;
    void (*rows)(findQuery*);
  };
  const query queries[] = {
      {"name", 1, [](findQuery* q) { addText(q, faName, 0, u"_1"); }},
      {"name and size", 1, [](findQuery* q) {
         addText(q, faName, 0, u"a");
         queryAddNumber(q, faSize, 2, 1000);
       }},
      {"name or label", 0, [](findQuery* q) {
         addText(q, faName, 2, u".mp3");
         queryAddKind(q, faLabel, 0, 3);
       }},
      {"path", 1, [](findQuery* q) { addText(q, faPath, 0, u"a"); }},
  };
  using found = std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>;
  auto runWith = [&](const query& qu, uint32_t workers, std::vector<sentNotice>* notices) {
    fndeSetWalkWorkers(workers);
    noticeRecorder rec;
    testFind f(scopeCurrentSelection, catalogs, nullptr, qu.rows);
    findContext* c = nullptr;
    if (fndeGetFindCtx(f.id, &c) == stOk) {
      // testFind registers its rows as joined by and. For the query with or, this is changed in
      // the registered context before the run takes its copy.
      c->isAND = qu.isAND;
      fndeReleaseFindCtx(c);
    }
    EXPECT_EQ(fndeFindThread(f.id), 0);
    found hits;
    DA tokens = fndeHitTokens(f.id);
    for (uint64_t i = 0; i < tokens.count; ++i) {
      const foundItem h = fndeGetHit(f.id, static_cast<const Token*>(memAtDA(&tokens, i))->id3);
      hits.emplace_back(h.hitId, h.catalogId, h.item.itemId);
    }
    memFreeDA(&tokens);
    *notices = rec.all();
    fndeSetWalkWorkers(0);
    return hits;
  };
  for (const query& qu : queries) {
    std::vector<sentNotice> one, eight;
    const found a = runWith(qu, 1, &one);
    // The counter runs on for the whole process. It is read after the run with one worker, so the
    // difference belongs to the run with eight.
    const uint64_t before = fndeWalkAheadCommitted();
    const found b = runWith(qu, 8, &eight);
    EXPECT_FALSE(a.empty()) << qu.name;
    EXPECT_EQ(a, b) << qu.name;
    // Pacing by time aside, the notices are the same: the clock is not set here.
    auto byKind = [](const std::vector<sentNotice>& v) {
      std::vector<sentNotice> out;
      // The two paced events depend on how much time passes between hits and are left out. What
      // remains, such as the end of each catalog, has to be equal in number and order.
      for (const sentNotice& n : v)
        if (n.event != 32808 && n.event != 32802) out.push_back(n);
      return out;
    };
    EXPECT_EQ(byKind(one), byKind(eight)) << qu.name;
    // Most catalogs after the first were walked ahead of their turn.
    EXPECT_GT(fndeWalkAheadCommitted() - before, 10u) << qu.name;
  }
  for (uint32_t id : catalogs) dbCatSetUse(id, false, catUseKeepLoaded);
  fndeFreeFindContexts();
}

namespace {

// A static inside a function, because the hook that fills it cannot capture anything.
std::vector<Token>& changedTokens() {
  static std::vector<Token> v;
  return v;
}

// The tokens of the token-changed events posted while it lives.
struct changeRecorder {
  // Replaces the shell's hook as noticeRecorder does, so the two cannot be used together. It takes
  // no lock: the tests that use it write through tokens on their own thread.
  changeRecorder() {
    changedTokens().clear();
    shellUpcalls s{};
    s.postMessage = [](uint32_t event, void* payload, int64_t) -> uint16_t {
      // The token is copied, since the payload is valid only during the call.
      if (event == 32771 && payload) changedTokens().push_back(*static_cast<const Token*>(payload));
      return 0;
    };
    setShellUpcalls(&s);
  }
  ~changeRecorder() { setShellUpcalls(nullptr); }
};

// Leaves out the folder in id1. What matters is the kind, the catalog or find, and the item or
// hit.
bool sameToken(const Token& a, const Token& b) { return a.kind == b.kind && a.id2 == b.id2 && a.id3 == b.id3; }

}  // namespace

// A write through a hit goes to the copy in the find and to the item in the catalog, and is
// announced. The checks read the value back by both ways after each write.
TEST(FoundItems, WritesThroughAFoundItemReachItsCatalogItem) {
  dbTestStorage storage;
  imageInstallDbHooks();
  fndeRegisterHooks();
  genCatalogSpec spec;
  spec.files = 60;
  // Neither records nor tagged values at the start, so the first write of each sort has to create
  // what it writes into.
  spec.iptcPercent = 0;
  spec.taggedPercent = 0;
  const genCatalog g = genMakeCatalog(spec);
  uint32_t folder = 0;
  dbCatParentFolder(g.catalogId, &folder);
  std::vector<uint32_t> files;
  {
    const CatHeader* h = dbGetCatPtr(g.catalogId);
    for (uint64_t i = 0; i < h->itemTable.count && files.size() < 3; ++i) {
      const auto* it = static_cast<const itemInfo*>(memAtDA(&h->itemTable, i));
      if (!(it->flags & itemFlagFolder)) files.push_back(it->itemId);
    }
  }
  ASSERT_EQ(files.size(), 3u);
  bareFind f;
  const Token catalog{tokenKindCatalog, folder, g.catalogId, tokenNoId, 0};
  // Three files give the hits 0 to 2, and the catalog added after them is hit 3. The helpers below
  // name hits and files by these numbers.
  for (uint32_t item : files) ASSERT_EQ(fndeAddHit(f.id, Token{tokenKindItem, folder, g.catalogId, item, 0}), 0);
  ASSERT_EQ(fndeAddHit(f.id, catalog), 0);
  auto hit = [&](uint32_t n) { return Token{tokenKindFoundItem, tokenNoId, f.id, n, 0}; };
  auto item = [&](uint32_t n) { return Token{tokenKindItem, folder, g.catalogId, files[n], 0}; };
  changeRecorder changes;

  // A rating on a found item without IPTC record makes one in the copy and in the item.
  EXPECT_EQ(tokenRating(hit(0)), -1);
  EXPECT_EQ(tokenSetRating(hit(0), 4), 0);
  EXPECT_EQ(tokenRating(hit(0)), 4);
  EXPECT_EQ(dbItemIptcBits(g.catalogId, files[0]), 4);
  ASSERT_EQ(changedTokens().size(), 1u);
  EXPECT_TRUE(sameToken(changedTokens()[0], item(0)));
  // The rating 9 is beyond the scale and stored as 5; the call still succeeds.
  EXPECT_EQ(tokenSetRating(hit(0), 9), 0);  // clamped
  EXPECT_EQ(tokenRating(hit(0)), 5);

  // The date created, a field of the record and a tagged value, read back from both.
  EXPECT_EQ(tokenSetRecordingDate(hit(1), 30000000), 0);
  EXPECT_EQ(tokenGetInt(hit(1), 2117), 30000000u);
  EXPECT_EQ(tokenGetInt(item(1), 2117), 30000000u);
  EXPECT_EQ(tokenSetIptcText(hit(1), 2005, strFromView(u"Kim Lee"), true), 0);
  // The helper returns a temporary token, whose address cannot be taken directly. Bound to a
  // constant reference it can, and it lives until the end of the statement, longer than the call.
  EXPECT_EQ(dbTestUtf8(fndeColumnValue(&static_cast<const Token&>(hit(1)), 2005, 0, -1)), "Kim Lee");
  EXPECT_EQ(dbTestUtf8(dbTokenText(item(1), 2005, 0, -1)), "Kim Lee");
  EXPECT_EQ(tokenSetIptcText(hit(1), 2141, strFromView(u"a harbour at dusk"), true), 0);
  EXPECT_EQ(dbTestUtf8(fndeGetHitText(f.id, 1, 21)), "a harbour at dusk");
  EXPECT_EQ(dbTestUtf8(dbItemSubText(g.catalogId, files[1], 21)), "a harbour at dusk");
  EXPECT_TRUE(tokenItemFlags(&static_cast<const Token&>(hit(1))) & itemFlagTagged);

  // Labels: the hit answers the new label at once; its item and then the hit are announced.
  changedTokens().clear();
  // The item is announced before the hit. A view that answers the first message by asking the item
  // again already gets the new label.
  EXPECT_EQ(tokenSetLabel(hit(2), 7), 0);
  EXPECT_EQ(tokenGetLabel(hit(2)), 7);
  EXPECT_EQ(dbTokenLabel(item(2)), 7u);
  ASSERT_EQ(changedTokens().size(), 2u);
  EXPECT_TRUE(sameToken(changedTokens()[0], item(2)));
  EXPECT_TRUE(sameToken(changedTokens()[1], hit(2)));
  EXPECT_EQ(tokenSetLabel(hit(3), 5), 0);  // the catalog hit labels its catalog
  EXPECT_EQ(dbTokenLabel(catalog), 5u);
  EXPECT_EQ(tokenGetLabel(hit(3)), 5);
  // The call reports success but writes nothing, as the rating read afterwards shows.
  EXPECT_EQ(tokenSetRating(hit(3), 2), 0);  // a catalog hit has no rating to write
  EXPECT_EQ(tokenRating(hit(3)), -1);

  // The EXIF dates: 4058 takes the first that is set of offsets 24, 28 and 20.
  std::string exif(40, '\0');
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) exif[at + i] = char(v >> (24 - 8 * i));
  };
  // The dates at 20 and 28 are set and the one at 24 stays 0. Field 4058 looks at 24 first, finds
  // nothing and takes the one at 28; fields 3105 and 3106 read 20 and 24 alone.
  put(20, 29000001);
  put(28, 29000003);
  ASSERT_EQ(fndeSetHitData(f.id, 2, 0x10006, reinterpret_cast<const uint8_t*>(exif.data()), uint32_t(exif.size())), 0);
  EXPECT_EQ(tokenGetInt(hit(2), 4058), 29000003u);
  EXPECT_EQ(tokenGetInt(hit(2), 3105), 29000001u);
  EXPECT_EQ(tokenGetInt(hit(2), 3106), 0u);
  EXPECT_EQ(tokenGetInt(hit(2), 116), fndeGetHit(f.id, 2).item.created);
  // With 26 bytes the date at 20 is still whole but the four bytes at 24 are not. The field that
  // chooses between the three then answers as if there were no record.
  exif.resize(26);  // too short for the later dates
  ASSERT_EQ(fndeSetHitData(f.id, 2, 0x10006, reinterpret_cast<const uint8_t*>(exif.data()), uint32_t(exif.size())), 0);
  EXPECT_EQ(tokenGetInt(hit(2), 4058), 0xFFFFFFFFu);
  EXPECT_EQ(tokenGetInt(hit(2), 9999), 0xFFFFFFFFu);

  // An item that refuses the change (gone from its catalog) leaves the hit as it was, unannounced.
  {
    CatHeader* h = dbGetCatPtr(g.catalogId);
    for (uint64_t i = 0; i < h->itemTable.count; ++i)
      if (static_cast<const itemInfo*>(memAtDA(&h->itemTable, i))->itemId == files[2]) {
        // Takes the item out of the table behind the find's back, while its hit and its entries
        // stay. The loop ends here, since the places after it have moved.
        memDeleteDA(&h->itemTable, 0, int64_t(i), 1);
        break;
      }
    h->itemCount = h->itemTable.count;
  }
  changedTokens().clear();
  // The item is asked first. When it refuses, the hit's copy must not be changed, or the two would
  // show different values.
  EXPECT_NE(tokenSetRating(hit(2), 3), 0);
  EXPECT_EQ(tokenRating(hit(2)), -1);
  EXPECT_NE(tokenSetIptcText(hit(2), 2005, strFromView(u"nobody"), true), 0);
  EXPECT_EQ(dbTestUtf8(fndeColumnValue(&static_cast<const Token&>(hit(2)), 2005, 0, -1)), "");
  EXPECT_TRUE(changedTokens().empty());
  dbSetFindHooks(nullptr);
  // Both sets of hooks go before the next test, which may expect a catalog module without them.
  dbSetModuleHooks(nullptr);
  fndeFreeFindContexts();
}

// A catalog whose file lost its write bits keeps its items, and so does the
// hit that stands for one of them: the write gives 22102, unannounced.
TEST(FoundItems, AWriteIntoAReadOnlyCatalogChangesNothing) {
  savedCatalogs cats;
  imageInstallDbHooks();
  fndeRegisterHooks();
  const uint32_t id = cats.add("Locked", 2, 100);
  strBlock path = dbCatFilePath(id);
  const std::string file = strToFileName(path);
  memFreeDA(&path);
  ASSERT_EQ(dbCatFiles().loadCatData(id, 1, 1), stOk);
  // Takes the write permission from the file while the catalog is loaded, so memory and disk now
  // differ in what they allow.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // The refused save is how a shown catalog learns that its file is locked.
  dbCatMarkChanged(id, catChangedItems);
  EXPECT_EQ(dbSaveCatalog(id, nullptr), stAccessDenied);
  uint32_t folder = 0;
  dbCatParentFolder(id, &folder);
  const Token item{tokenKindItem, folder, id, 2, 0};
  // The token answers from what the refused save has left behind. Without this the writes below
  // would be accepted in memory.
  ASSERT_TRUE(dbTokenIsReadOnly(item));
  // The refused save left its own marks for changes. The comparison at the end is made with these,
  // to see that the refused writes add none.
  const uint16_t changedBefore = dbCatChangedFlags(id);
  bareFind f;
  ASSERT_EQ(fndeAddHit(f.id, item), 0);
  const Token hit{tokenKindFoundItem, tokenNoId, f.id, 0, 0};
  const int32_t hitBefore = tokenRating(hit), itemBefore = dbItemIptcBits(id, 2);
  changeRecorder changes;
  EXPECT_EQ(fndeSetRatingViaHit(&hit, 3), stAccessDenied);
  EXPECT_EQ(fndeSetDateViaHit(&hit, 30000000), stAccessDenied);
  EXPECT_EQ(tokenRating(hit), hitBefore);
  EXPECT_EQ(dbItemIptcBits(id, 2), itemBefore);
  EXPECT_TRUE(changedTokens().empty());
  EXPECT_EQ(dbCatChangedFlags(id), changedBefore);
  ::chmod(file.c_str(), 0644);
  dbSetFindHooks(nullptr);
  dbSetModuleHooks(nullptr);
  fndeFreeFindContexts();
}

// ---- find within found items -----------------------------------------------------------------------------

namespace {

// The random catalog made as a scan makes catalogs: every item has a name,
// and its flags say which further entries it has (the hits copy entries by
// these flags).
void flagsAsEntries(uint32_t catId) {
  // Random catalogs have flags that do not agree with their entries, which is right for testing
  // walks. Hits copy by the flags, so for a comparison between the catalog and its copies the two
  // have to be brought into line first.
  CatHeader* h = dbGetCatPtr(catId);
  h->catOptions |= catOptionFileCheck;  // its digests are FileCheck data
  for (uint64_t i = 0; i < h->itemTable.count; ++i) {
    auto* it = static_cast<itemInfo*>(memAtDA(&h->itemTable, i));
    uint32_t length = 0;
    uint8_t* name = nullptr;
    // An item without a name entry gets one. Otherwise a fresh find and the copied hit would start
    // from different texts.
    if (memGetFDA(&h->itemData, it->itemId, ieName, &length, &name) != stOk)
      memChFDA(&h->itemData, it->itemId, ieName, 7, "unnamed");
    // Catalogs keep version texts in 8 bits whatever their form: ASCII ones read alike in both.
    uint8_t* version = nullptr;
    if (memGetFDA(&h->itemData, it->itemId, ieVersion1, &length, &version) == stOk &&
        std::any_of(version, version + length, [](uint8_t b) { return b >= 0x80; }))
      memChFDA(&h->itemData, it->itemId, ieVersion1, 9, "harbour 2");
    // Cleared first and then set again for each entry that is really there, so a flag without its
    // entry disappears as well.
    it->flags &= ~uint32_t(itemFlagComment | itemFlagOriginalName | itemFlagDocText | itemFlagVersion);
    const struct {
      uint32_t type, flag;
    } kept[] = {{ieComment, itemFlagComment}, {ieOriginalName, itemFlagOriginalName}, {ieDocText, itemFlagDocText},
                {ieVersion1, itemFlagVersion}};
    for (const auto& k : kept) {
      uint32_t n = 0;
      uint8_t* d = nullptr;
      if (memGetFDA(&h->itemData, it->itemId, k.type, &n, &d) == stOk) it->flags |= k.flag;
    }
  }
}

// A find window's context with every item of the catalog as a hit, in
// table order (the catalog's own hit first).
struct everyItemFind {
  uint32_t id = 0;
  std::atomic<uint8_t> cancel{0};
  explicit everyItemFind(uint32_t catId) {
    findContext r{};
    r.windowId = 77;
    r.cancel = &cancel;
    id = fndeRegisterFindCtx(&r);
    // The hits are made in the constructor, so the catalog has to be loaded and in its final state
    // by then.
    refill(catId);
  }
  ~everyItemFind() { fndeEmptyFindCtx(id); }  // what its window frees as it closes
  everyItemFind(const everyItemFind&) = delete;
  // Starts with an empty list each time. The catalog's own hit comes first and the items follow in
  // the order of the table, which is the order a fresh find would have.
  void refill(uint32_t catId) {
    fndeClearHits(id);
    uint32_t folder = 0;
    dbCatParentFolder(catId, &folder);
    EXPECT_EQ(fndeAddHit(id, Token{tokenKindCatalog, folder, catId, tokenNoId, 0}), stOk);
    const CatHeader* h = dbGetCatPtr(catId);
    for (uint64_t i = 0; i < h->itemTable.count; ++i)
      fndeAddHit(id, Token{tokenKindItem, folder, catId, static_cast<const itemInfo*>(memAtDA(&h->itemTable, i))->itemId, 0});
  }
  // Gives the ids of item hits only. The catalog's hit is left out, since it has no item id to
  // compare.
  std::vector<uint32_t> items() const {
    std::vector<uint32_t> v;
    DA tokens = fndeHitTokens(id);
    for (uint64_t i = 0; i < tokens.count; ++i) {
      const foundItem h = fndeGetHit(id, static_cast<const Token*>(memAtDA(&tokens, i))->id3);
      if (h.kind == tokenKindItem) v.push_back(h.item.itemId);
    }
    memFreeDA(&tokens);
    return v;
  }
};

// The run of a query's rows in the scope for the find (compiled; its status in *st).
findContext compiledRun(findQuery* q, int16_t mode, uint32_t findId, statusCode* st) {
  // The rows move from the query into the run, and the query is freed. The caller has to release
  // the result with freeRun, also when the status says that the rows were refused.
  findContext run{};
  run.mode = mode;
  run.isAND = q->isAND;
  run.findId = findId;
  run.windowId = 77;
  run.criteria = q->rows;
  run.lastHitCatalog = run.lastHitItem = tokenNoId;
  q->rows = DA{};
  queryFree(q, 1);
  *st = fndeCompileCriteria(&run);
  return run;
}
// Takes back everything compiledRun handed over: the compiled form, then each row's texts and
// folder set, then the array.
void freeRun(findContext* run) {
  fndeReleaseCompiled(run);
  auto* rows = static_cast<findCriterion*>(static_cast<void*>(run->criteria.data));
  for (uint64_t i = 0; rows && i < run->criteria.count; ++i) {
    memFreeDA(&rows[i].value);
    memFreeDA(&rows[i].value2);
    memFreeDA(&rows[i].folderSet);
  }
  memFreeDA(&run->criteria);
}

// Rows whose fresh find asks the catalog's folder sets, which found items
// answer from their stored paths instead (tested on their own below).
bool asksFolderSets(const findQuery* q) {
  // A path row, or a row on name or text that also accepts the path, answers differently in the
  // two scopes. Queries with such a row are left out of the comparison.
  const auto* rows = static_cast<const findCriterion*>(static_cast<const void*>(q->rows.data));
  for (uint64_t i = 0; i < q->rows.count; ++i)
    if (rows[i].kind == faPath || (rows[i].op == 6 && (rows[i].kind == faName || rows[i].kind == faAnyText)))
      return true;
  return false;
}

// The rows of a query, for a failure's message (frees the query).
std::string describe(findQuery* q) {
  // Takes over the query and frees it, so it can be given a freshly made one inside a failure
  // message.
  std::string out;
  const auto* rows = static_cast<const findCriterion*>(static_cast<const void*>(q->rows.data));
  for (uint64_t i = 0; i < q->rows.count; ++i)
    out += " [" + std::to_string(rows[i].kind) + " " + std::to_string(rows[i].op) + " " +
           (rows[i].value.data ? strViewToUtf8(strView(rows[i].value)) : std::string()) + " " +
           std::to_string(rows[i].number) + "]";
  queryFree(q, 1);
  return out;
}

}  // namespace

// Random catalogs (UTF-8 and 8-bit) and random queries of one to four rows:
// narrowing every item of a catalog keeps exactly the items that a fresh
// find over the catalog finds; the texts of the hits are UTF-8 whatever the
// catalog's form, and the media-info copy is offered whole.
TEST(FindInFoundItems, KeepsWhatAFreshFindFinds) {
  // For each round the same rows are run twice: over the catalog, and over a find that holds each
  // item of it. The narrowing works on copies whose texts are all UTF-8, so 8-bit catalogs show
  // whether their texts were converted rightly.
  dbTestStorage storage;
  noticeRecorder notices;
  int compared = 0, narrowed = 0, eightBit = 0;
  for (int round = 0; round < 1500; ++round) {
    std::mt19937 g(91000 + round);
    const uint32_t catId = randomCatalog(g);
    flagsAsEntries(catId);
    const bool isAND = g() % 2;
    const int rows = 1 + int(g() % 4);
    // A copy of the generator as it stands now. Each call of query() starts from it and makes the
    // same rows again, which is needed because a run consumes its query.
    const std::mt19937 rowSeed = g;
    auto query = [&] {
      std::mt19937 r = rowSeed;
      findQuery* q = queryNew(scopeAll, 0, 0, 0, isAND);
      for (int i = 0; i < rows; ++i) randomRow(q, r);
      return q;
    };
    // Made only to look at its rows, then freed; the runs below get queries of their own.
    findQuery* probe = query();
    const bool skip = asksFolderSets(probe);
    queryFree(probe, 1);
    if (!skip) {
      statusCode st = stOk;
      bareFind fresh;
      findContext run = compiledRun(query(), scopeAll, fresh.id, &st);
      if (st == stOk) {
        uint32_t folder = 0;
        dbCatParentFolder(catId, &folder);
        EXPECT_EQ(fndeSearchCatalog(&run, Token{tokenKindCatalog, folder, catId, tokenNoId, 0}), stOk);
        std::vector<uint32_t> want;
        {
          DA tokens = fndeHitTokens(fresh.id);
          for (uint64_t i = 0; i < tokens.count; ++i) {
            const foundItem h = fndeGetHit(fresh.id, static_cast<const Token*>(memAtDA(&tokens, i))->id3);
            if (h.kind == tokenKindItem) want.push_back(h.item.itemId);
          }
          memFreeDA(&tokens);
        }
        everyItemFind narrowing(catId);
        findContext within = compiledRun(query(), scopeFoundItems, narrowing.id, &st);
        // What compiles for a search of catalogs also has to compile within found items, for the
        // kinds of rows drawn here.
        ASSERT_EQ(st, stOk) << "round " << round;
        within.cancel = &narrowing.cancel;
        EXPECT_EQ(fndeFindInFoundItems(&within), stOk);
        ASSERT_EQ(narrowing.items(), want) << "round " << round << " " << (isAND ? "AND" : "OR") << describe(query());
        ++compared;
        // Counts the rounds in which something was removed. A narrowing that kept everything would
        // otherwise pass whenever the query matched all items.
        narrowed += want.size() < dbGetCatPtr(catId)->itemTable.count;
        eightBit += !(dbGetCatPtr(catId)->flags & catFlagUtf8Texts);
        freeRun(&within);
      }
      freeRun(&run);
    }
    dbCatSetUse(catId, false, catUseKeepLoaded);
    CatHeader* h = dbGetCatPtr(catId);
    DA items{};
    FDA data{};
    blobIndex blobs{};
    dbTakeCatData(h, &items, &data, &blobs);
    memFreeDA(&items);
    memFreeFDA(&data);
    dbRemoveCatHeader(catId);
  }
  EXPECT_GT(compared, 800);
  EXPECT_GT(narrowed, 400);
  EXPECT_GT(eightBit, 300);
  fndeFreeFindContexts();
}

namespace {

// The notices of a narrowing: the find notices with their counts, the wait
// cursor's values and the removed found items that 32809 carried.
class narrowingNotices {
 public:
  // Like noticeRecorder, but for a narrowing: it also notes the wait cursor and reads the list of
  // removed hits that comes with the progress event.
  narrowingNotices() {
    std::lock_guard<std::mutex> g(lock());
    events().clear();
    removed().clear();
    shellUpcalls s{};
    s.postMessage = [](uint32_t event, void* payload, int64_t value) -> uint16_t {
      std::lock_guard<std::mutex> g(lock());
      if (event == appEventWaitCursor) {
        events().push_back({event, value});
      } else if (event == appEventFindProgressList && payload) {
        // The payload holds the address of the token list as a 64-bit number, eight bytes from its
        // start. The tokens are copied here because the list belongs to the sender.
        uint64_t list = 0;
        std::memcpy(&list, static_cast<const uint8_t*>(payload) + 8, 8);
        const DA* tokens = reinterpret_cast<const DA*>(uintptr_t(list));
        for (uint64_t i = 0; tokens && i < tokens->count; ++i)
          removed().push_back(*static_cast<const Token*>(memAtDA(tokens, i)));
        events().push_back({event, int64_t(tokens ? tokens->count : 0)});
      } else if (event >= 32799 && event <= 32808 && payload) {
        findNotice n;
        std::memcpy(&n, payload, sizeof n);
        events().push_back({event, int64_t(n.count)});
      }
      return 0;
    };
    setShellUpcalls(&s);
  }
  ~narrowingNotices() { setShellUpcalls(nullptr); }
  std::vector<std::pair<uint32_t, int64_t>> all() const {
    std::lock_guard<std::mutex> g(lock());
    return events();
  }
  std::vector<Token> removedTokens() const {
    std::lock_guard<std::mutex> g(lock());
    return removed();
  }

 private:
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::pair<uint32_t, int64_t>>& events() {
    static std::vector<std::pair<uint32_t, int64_t>> v;
    return v;
  }
  static std::vector<Token>& removed() {
    static std::vector<Token> v;
    return v;
  }
};

// A catalog of two trips: "trips" (1) holds "sun" (2) and "rain" (3); files
// in each, and one at the top.
struct tripCatalog {
  // Declared before the constructor adds the catalog, and it lives as long as the catalog is used.
  dbTestStorage storage;
  uint32_t id;
  tripCatalog() {
    CatHeader h = dbTestHeader();
    h.catOptions |= catOptionFileCheck;
    id = dbTestAdd(h);
    dbTestLoadItems(id,
                    {folder(1), folder(2, 1), folder(3, 1), file(4, 2), file(5, 2, itemFlagComment), file(6, 3),
                     file(7, 0), file(8, 1)},
                    {{1, ieName, "trips"},
                     {2, ieName, "sun"},
                     {3, ieName, "rain"},
                     {4, ieName, "beach.jpg"},
                     {5, ieName, "dunes.jpg"},
                     {5, ieComment, "golden hour"},
                     {6, ieName, "storm.mov"},
                     {7, ieName, "notes.txt"},
                     {8, ieName, "map.png"}});
    // The ids run from 1 to 8 in the order of the table, so item 6 is 6000 bytes long. A search
    // for more than 5000 finds 6, 7 and 8.
    for (uint32_t i = 0; i < dbGetCatPtr(id)->itemTable.count; ++i)
      static_cast<itemInfo*>(memAtDA(&dbGetCatPtr(id)->itemTable, i))->size = 1000 * (i + 1);
  }
};

// Narrows a find that holds every item of the catalog by the query's rows.
std::vector<uint32_t> narrowed(everyItemFind& f, findQuery* q, statusCode* compiled = nullptr) {
  // Compiles the rows for the scope of found items and runs the narrowing only if they were
  // accepted. The items left are returned in either case, so a refusal shows as an unchanged list.
  statusCode st = stOk;
  findContext run = compiledRun(q, scopeFoundItems, f.id, &st);
  if (compiled) *compiled = st;
  run.cancel = &f.cancel;
  if (st == stOk) {
    EXPECT_EQ(fndeFindInFoundItems(&run), stOk);
  }
  freeRun(&run);
  return f.items();
}

}  // namespace

// Cases worked out by hand on the trip catalog, each with the normal batch size and with batches
// of two hits, which must not change the result.
TEST(FindInFoundItems, TheDesignedCases) {
  tripCatalog cat;
  using ids = std::vector<uint32_t>;
  {
    // No results: nothing is posted and nothing changes.
    narrowingNotices notices;
    bareFind empty;
    findQuery* q = queryNew(scopeFoundItems, 0, 0, 0, 1);
    addText(q, faName, 0, u"jpg");
    statusCode st = stOk;
    findContext run = compiledRun(q, scopeFoundItems, empty.id, &st);
    ASSERT_EQ(st, stOk);
    EXPECT_EQ(fndeFindInFoundItems(&run), stOk);
    freeRun(&run);
    // Not even the starting notice comes, so a window without results does not flash a wait
    // cursor.
    EXPECT_TRUE(notices.all().empty());
    EXPECT_EQ(fndeHitCount(empty.id), 0u);
  }
  const struct {
    const char* what;
    bool isAND;
    // Path rows go by the stored path of the parent, so trips itself is not among the items within
    // trips. In the last case item 5 drops out because of its comment: golden hour has an o, while
    // dunes.jpg has none.
    std::function<void(findQuery*)> rows;
    ids want;
  } cases[] = {
      // The stored path of the parent folder, not a folder set: "trips" holds 2 to 6 and 8.
      {"path contains", true, [](findQuery* q) { addText(q, faPath, 0, u"trips"); }, {2, 3, 4, 5, 6, 8}},
      {"path lacks", true, [](findQuery* q) { addText(q, faPath, 1, u"sun"); }, {1, 2, 3, 6, 7, 8}},
      {"AND, the first row failing", true,
       [](findQuery* q) {
         addText(q, faName, 0, u"beach");
         addText(q, faComment, 0, u"golden");
       },
       {}},
      {"OR, the second row on a hit without its entry", false,
       [](findQuery* q) {
         addText(q, faComment, 0, u"golden");
         addText(q, faName, 2, u".mov");
       },
       {5, 6}},
      {"a record row", true, [](findQuery* q) { queryAddNumber(q, faSize, 2, 5000); }, {6, 7, 8}},
      {"any text lacks, on the copies", true, [](findQuery* q) { addText(q, faAnyText, 5, u"o"); }, {1, 2, 3, 4, 8}},
  };
  for (const auto& c : cases) {
    for (uint32_t batch : {0u, 2u}) {
      fndeSetNarrowingBatch(batch);
      everyItemFind f(cat.id);
      narrowingNotices notices;
      findQuery* q = queryNew(scopeFoundItems, 0, 0, 0, c.isAND);
      c.rows(q);
      EXPECT_EQ(narrowed(f, q), c.want) << c.what << " batch " << batch;
      // The notices: the start with the hit count, the busy cursor, the
      // removed items, what is left, the arrow.
      const auto all = notices.all();
      // Eight items and the catalog's own hit make nine. The start is announced with this number,
      // and what was removed and what is left have to add up to it.
      const uint32_t before = uint32_t(dbGetCatPtr(cat.id)->itemTable.count) + 1;  // with the catalog's own hit
      ASSERT_GE(all.size(), 4u) << c.what;
      EXPECT_EQ(all.front(), (std::pair<uint32_t, int64_t>{32799, before})) << c.what;
      EXPECT_EQ(all[1], (std::pair<uint32_t, int64_t>{appEventWaitCursor, 1})) << c.what;
      EXPECT_EQ(all.back(), (std::pair<uint32_t, int64_t>{appEventWaitCursor, 0})) << c.what;
      EXPECT_EQ(all[all.size() - 2].first, 32802u) << c.what;
      EXPECT_EQ(all[all.size() - 2].second, int64_t(fndeHitCount(f.id))) << c.what;
      EXPECT_EQ(notices.removedTokens().size(), before - fndeHitCount(f.id)) << c.what;
      for (const Token& t : notices.removedTokens()) {
        EXPECT_EQ(t.kind, tokenKindFoundItem);
        EXPECT_EQ(t.id2, f.id);
        // A removed hit gives back an empty record, whose kind is 0.
        EXPECT_FALSE(fndeGetHit(f.id, t.id3).kind) << c.what;  // gone from the store
      }
    }
  }
  fndeSetNarrowingBatch(0);
  fndeFreeFindContexts();
}

// Rows that the kept copies cannot answer (the preview's shape, similar
// photos) refuse the whole narrowing with 22423 before any hit goes; a
// cancel keeps what was removed and the hits not yet visited, and the last
// count tells what is left.
TEST(FindInFoundItems, RefusalsAndACancel) {
  tripCatalog cat;
  // These rows need the stored preview, which a hit does not copy. One such row makes compilation
  // refuse the whole query, although the name row beside it could be tested.
  for (int16_t op : {21, 22, 24}) {
    everyItemFind f(cat.id);
    findQuery* q = queryNew(scopeFoundItems, 0, 0, 0, 1);
    addText(q, faName, 0, u"jpg");
    queryAddBool(q, faPhoto, op);
    statusCode st = stOk;
    EXPECT_EQ(narrowed(f, q, &st).size(), dbGetCatPtr(cat.id)->itemTable.count) << op;
    EXPECT_EQ(st, 22423) << op;
  }
  {
    // The same through the find thread: the status reaches the window, no hit goes.
    everyItemFind f(cat.id);
    findQuery* q = queryNew(scopeFoundItems, 0, 0, 0, 1);
    queryAddBool(q, faPhoto, 24);
    // Puts the rows into the registered find under its lock, as a window does before it narrows
    // its list. The query's copy is emptied so that the rows have one owner.
    findContext* c = nullptr;
    ASSERT_EQ(fndeGetFindCtx(f.id, &c), stOk);
    c->mode = scopeFoundItems;
    c->isAND = 1;
    c->criteria = q->rows;
    q->rows = DA{};
    fndeReleaseFindCtx(c);
    queryFree(q, 1);
    noticeRecorder notices;
    EXPECT_EQ(fndeFindThread(f.id), 22423);
    const auto all = notices.all();
    EXPECT_NE(std::find(all.begin(), all.end(), sentNotice{32889, 22423, 0, 0}), all.end());
    // The items and the catalog's hit are all still there: the refusal came before the first
    // removal.
    EXPECT_EQ(fndeHitCount(f.id), dbGetCatPtr(cat.id)->itemTable.count + 1);
  }
  // A cancel at any moment: the removed hits are the failing ones among the
  // last places, the rest stay, and the count sent last is what is left.
  dbTestStorage more;
  genCatalogSpec spec;
  spec.files = 20000;
  const genCatalog g = genMakeCatalog(spec);
  fndeSetNarrowingBatch(64);
  // The cancel comes at once, after 3 ms and after 30 ms. Where it meets the narrowing is left to
  // chance, so the checks below are written to hold at any point.
  for (int delayMs : {0, 3, 30}) {
    everyItemFind f(g.catalogId);
    // The hits in list order, and which of them fail the row.
    std::vector<uint32_t> hits;
    std::vector<bool> fails;
    {
      DA tokens = fndeHitTokens(f.id);
      for (uint64_t i = 0; i < tokens.count; ++i) {
        const uint32_t hitId = static_cast<const Token*>(memAtDA(&tokens, i))->id3;
        hits.push_back(hitId);
        const std::string name = entryText(f.id, hitId, ieName);
        // Decided from the hit's name before the narrowing starts. The catalog's hit has no name
        // entry and gets the word for none, which does not end in .jpg, so it counts as failing.
        fails.push_back(name.size() < 4 || name.compare(name.size() - 4, 4, ".jpg") != 0);
      }
      memFreeDA(&tokens);
    }
    narrowingNotices notices;
    findQuery* q = queryNew(scopeFoundItems, 0, 0, 0, 1);
    addText(q, faName, 2, u".jpg");  // about one in eight ends so
    statusCode st = stOk;
    findContext run = compiledRun(q, scopeFoundItems, f.id, &st);
    ASSERT_EQ(st, stOk);
    run.cancel = &f.cancel;
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      f.cancel.store(1);
    });
    EXPECT_EQ(fndeFindInFoundItems(&run), stOk);
    stopper.join();
    freeRun(&run);
    f.cancel.store(0);
    std::set<uint32_t> removed;
    for (const Token& t : notices.removedTokens()) removed.insert(t.id3);
    // Nothing is lost and nothing is removed twice: the ids collected in a set and the hits left
    // add up to the number at the start.
    EXPECT_EQ(fndeHitCount(f.id) + removed.size(), hits.size()) << delayMs;
    // From the last place to the first: the removed hits are the failing
    // ones from some place on; before it every hit stays.
    size_t firstVisited = hits.size();
    // Looks for the first place from which a hit was removed. If none was removed it stays at the
    // end of the list, and the check below then expects each hit to be there.
    for (size_t i = 0; i < hits.size(); ++i)
      if (removed.count(hits[i])) {
        firstVisited = i;
        break;
      }
    for (size_t i = 0; i < hits.size(); ++i) {
      const bool gone = removed.count(hits[i]) != 0;
      // From that place on the failing hits are gone and the matching ones stay; before it nothing
      // has changed. A gap in the middle would mean that a batch was removed in part.
      EXPECT_EQ(gone, i >= firstVisited && fails[i]) << delayMs << " place " << i;
      EXPECT_EQ(fndeGetHit(f.id, hits[i]).kind != 0, !gone) << delayMs << " place " << i;
    }
    const auto all = notices.all();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[all.size() - 2], (std::pair<uint32_t, int64_t>{32802, int64_t(fndeHitCount(f.id))})) << delayMs;
  }
  fndeSetNarrowingBatch(0);
  fndeFreeFindContexts();
}

// Labels written through found items (as the user-interface thread does)
// while a narrowing tests and removes the hits: the narrowing keeps exactly
// the hits whose names pass, each with its last label, and the writes go to
// hits still there (a removed one answers 0 and changes nothing).
TEST(FindInFoundItems, LabelsWrittenThroughHitsDuringANarrowing) {
  dbTestStorage storage;
  genCatalogSpec spec;
  spec.files = 20000;
  const genCatalog g = genMakeCatalog(spec);
  fndeSetNarrowingBatch(64);
  {
    everyItemFind f(g.catalogId);
    std::vector<uint32_t> keep;
    uint32_t last = 0;
    {
      DA tokens = fndeHitTokens(f.id);
      for (uint64_t i = 0; i < tokens.count; ++i) {
        const uint32_t hitId = static_cast<const Token*>(memAtDA(&tokens, i))->id3;
        // The highest hit id, so that the other thread can choose among all ids, including those
        // that the narrowing has removed by then.
        last = std::max(last, hitId);
        const std::string name = entryText(f.id, hitId, ieName);
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".jpg") == 0) keep.push_back(hitId);
      }
      memFreeDA(&tokens);
    }
    ASSERT_GT(keep.size(), 100u);
    findQuery* q = queryNew(scopeFoundItems, 0, 0, 0, 1);
    addText(q, faName, 2, u".jpg");
    statusCode st = stOk;
    findContext run = compiledRun(q, scopeFoundItems, f.id, &st);
    ASSERT_EQ(st, stOk);
    run.cancel = &f.cancel;
    narrowingNotices notices;
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    std::thread labeller([&] {
      std::mt19937 r(5);
      while (!done.load()) {
        const Token t{tokenKindFoundItem, tokenNoId, f.id, uint32_t(r() % (last + 1)), 0};
        // Labels from 1 to 7. A write to a removed hit reports success as well, so the number
        // counts calls and not changes.
        if (fndeSetLabelViaHit(&t, 1 + r() % 7) == stOk) ++written;
      }
    });
    EXPECT_EQ(fndeFindInFoundItems(&run), stOk);
    done = true;
    labeller.join();
    freeRun(&run);
    EXPECT_GT(written.load(), 0);
    std::vector<uint32_t> left;
    {
      DA tokens = fndeHitTokens(f.id);
      for (uint64_t i = 0; i < tokens.count; ++i) {
        const Token t = *static_cast<const Token*>(memAtDA(&tokens, i));
        if (fndeGetHit(f.id, t.id3).kind != tokenKindItem) continue;
        left.push_back(t.id3);
        // The token of the item behind the hit. Its label in the catalog has to equal the one the
        // hit keeps, whichever write came last.
        Token ref{};
        ASSERT_EQ(fndeGetHitRef(f.id, t.id3, &ref), stOk);
        EXPECT_EQ(fndeHitLabel(&t), dbTokenLabel(ref)) << "hit " << t.id3;
      }
      memFreeDA(&tokens);
    }
    EXPECT_EQ(left, keep);
  }  // the find's window closes before the registry ends
  fndeSetNarrowingBatch(0);
  fndeFreeFindContexts();
}

// The hit's record and tagged values through the found-item token, and
// the readers of its records on truncated entries.
TEST(FoundItems, TheHitsRecordTaggedValuesAndTruncatedRecords) {
  // Reads a hit's record through its token, writes tagged values into its copy, and gives the
  // readers records that end too early.
  tripCatalog cat;
  fndeRegisterHooks();
  {
    CatHeader* h = dbGetCatPtr(cat.id);
    // Places count from 0 and ids from 1, so place 6 is item 7.
    static_cast<itemInfo*>(memAtDA(&h->itemTable, 6))->flags |= itemFlagArchive | itemFlagInArchive;  // 7: an archive
    static_cast<itemInfo*>(memAtDA(&h->itemTable, 7))->flags |= itemFlagInArchive | itemFlagTagged;   // 8: inside one
  }
  // Held in an optional so that it can be closed by hand at the end, before the registry is freed.
  std::optional<everyItemFind> found(std::in_place, cat.id);
  everyItemFind& f = *found;
  // Looks the hit up by its item. The token's folder is 0 here, so the lookup cannot depend on it
  // for items.
  auto hitOf = [&](uint32_t itemId) {
    return Token{tokenKindFoundItem, tokenNoId, f.id, fndeHitIdOfToken(f.id, Token{tokenKindItem, 0, cat.id, itemId, 0}), 0};
  };
  const Token catalogHit{tokenKindFoundItem, tokenNoId, f.id, 0, 0};
  const Token missing{tokenKindFoundItem, tokenNoId, f.id, 999, 0};
  const struct {
    Token t;
    uint32_t parent;
    // The two depths differ for files: the hit counts the file itself, the token engine its
    // folder. Item 4 lies in sun, which lies in trips, and has 3 and 2. For folders both are the
    // same, and for the catalog's hit and a missing hit both are -1.
    int32_t depth, tokenDepth;
    bool folder, archive, inArchive, tagged;
  } cases[] = {
      {hitOf(1), 0, 1, 1, true, false, false, false},  {hitOf(2), 1, 2, 2, true, false, false, false},
      {hitOf(4), 2, 3, 2, false, false, false, false}, {hitOf(7), 0, 1, 0, false, true, false, false},
      {hitOf(8), 1, 2, 1, false, false, true, true},   {catalogHit, tokenNoId, -1, -1, false, false, false, false},
      {missing, tokenNoId, -1, -1, false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fndeHitParentId(&c.t), c.parent) << c.t.id3;
    EXPECT_EQ(fndeHitDepth(&c.t), c.depth) << c.t.id3;
    EXPECT_EQ(fndeHitIsFolder(c.t), c.folder) << c.t.id3;
    EXPECT_EQ(fndeHitIsArchive(c.t), c.archive) << c.t.id3;
    EXPECT_EQ(fndeHitInArchive(c.t), c.inArchive) << c.t.id3;
    EXPECT_EQ(fndeHitHasTaggedValues(c.t), c.tagged) << c.t.id3;
    // The token engine's depth of a found item: that of its item, also with the catalog's items gone.
    if (c.depth >= 0) {
      EXPECT_EQ(dbTokenDepth(&c.t), c.tokenDepth) << c.t.id3;
      Token item{};
      ASSERT_EQ(fndeGetHitRef(f.id, c.t.id3, &item), stOk);
      EXPECT_EQ(dbTokenDepth(&item), c.tokenDepth) << c.t.id3;
    }
  }
  // A record given is tested instead of the hit's; item id 0 never holds.
  foundItem given = fndeGetHit(f.id, hitOf(4).id3);
  given.item.flags |= itemFlagFolder;
  EXPECT_TRUE(fndeHitIsFolder(hitOf(4), &given));
  given.item.itemId = 0;
  EXPECT_FALSE(fndeHitIsFolder(hitOf(4), &given));
  // The flags word replaced; a catalog hit has none to replace.
  EXPECT_EQ(fndeSetHitFlags(&static_cast<const Token&>(hitOf(5)), itemFlagTagged), stOk);
  EXPECT_TRUE(fndeHitHasTaggedValues(hitOf(5)));
  EXPECT_EQ(fndeSetHitFlags(&catalogHit, 0), 22002);

  // Tagged values: a text set, replaced and read back; arrays by element size.
  auto setText = [&](uint32_t hitId, uint16_t tag, const char16_t* text) {
    strBlock t = strFromView(text);
    const statusCode st = fndeSetHitTaggedText(f.id, hitId, tag, t);
    memFreeDA(&t);
    return st;
  };
  const uint32_t h5 = hitOf(5).id3;
  EXPECT_EQ(setText(h5, 21, u"first"), stOk);
  // The second text takes the place of the first and does not stand beside it, so the read below
  // has one value to return.
  EXPECT_EQ(setText(h5, 21, u"stra\u00dfe"), stOk);
  // The literal is split in two because the letter e is also a hex digit and would be taken into
  // the escape before it.
  EXPECT_EQ(dbTestUtf8(fndeGetHitText(f.id, h5, 21)), "stra\xc3\x9f" "e");
  EXPECT_EQ(setText(999, 21, u"x"), 22002);
  EXPECT_EQ(setText(h5, 6, u"0123456789"), stOk);  // ten bytes
  DA a{};
  EXPECT_EQ(fndeGetHitArray(f.id, h5, 6, &a, 4), stOk);
  // Ten bytes hold two whole elements of four; the last two bytes are left out. An element size of
  // 0 is refused with -2 before anything is divided by it.
  EXPECT_EQ(a.count, 2u);
  EXPECT_EQ(a.elementSize, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data), 8), "01234567");
  memFreeDA(&a);
  EXPECT_EQ(fndeGetHitArray(f.id, h5, 6, &a, 0), -2);
  EXPECT_EQ(fndeGetHitArray(f.id, h5, 7, &a, 4), 22002);
  EXPECT_EQ(a.data, nullptr);
  // The two numbers are a range of tags, both ends included: tag 6 lies in 5 to 6, but nothing
  // lies in 7 to 20.
  EXPECT_TRUE(fndeFindHitTag(f.id, h5, 5, 6));
  EXPECT_FALSE(fndeFindHitTag(f.id, h5, 7, 20));

  // Records cut short: the readers answer -1 and read nothing beyond them (ASan).
  imageInstallDbHooks();
  const Token h4 = hitOf(4);
  DA iptc{};
  ASSERT_EQ(iptcNewRecord(&iptc), stOk);
  iptcSetRating(iptc.data, uint32_t(iptc.count), 3);
  ASSERT_EQ(fndeSetHitData(f.id, h4.id3, ieIptc, iptc.data, uint32_t(iptc.count)), stOk);
  EXPECT_EQ(fndeGetHitRating(&h4), 3);
  std::string exif(32, '\0');
  // The date fills the bytes 20 to 23, high byte first, so a 7 in the last one makes the date 7.
  exif[23] = 7;  // the date at 20
  for (uint32_t cut : {0u, 3u, 14u, 17u, 20u, 23u}) {
    // A heap block of just this length, so a reader that goes one byte too far leaves the block
    // and the address checker sees it. Length 0 still asks for one byte, because the result of an
    // empty request is not defined by the standard.
    auto* copy = static_cast<uint8_t*>(std::malloc(cut ? cut : 1));  // a heap block of exactly the cut
    std::memcpy(copy, iptc.data, std::min<uint64_t>(cut, iptc.count));
    ASSERT_EQ(fndeSetHitData(f.id, h4.id3, ieIptc, copy, cut), stOk);
    EXPECT_EQ(fndeGetHitRating(&h4), -1) << cut;
    // The date fills the bytes 14 to 17 and needs a record of 18. A cut at 17 gives no value, cuts
    // at 20 and 23 give the date, which is 0 in a new record.
    EXPECT_EQ(fndeHitInt(&h4, 2117), cut >= 18 ? 0u : 0xFFFFFFFFu) << cut;  // the date lies at 14
    std::memcpy(copy, exif.data(), std::min<size_t>(cut, exif.size()));
    ASSERT_EQ(fndeSetHitExif(f.id, h4.id3, copy, cut), stOk);
    EXPECT_EQ(fndeHitInt(&h4, 3105), 0xFFFFFFFFu) << cut;
    EXPECT_EQ(fndeHitInt(&h4, 4058), 0xFFFFFFFFu) << cut;
    std::free(copy);
  }
  // With 24 bytes the date at 20 is just complete, one byte more than the longest cut above.
  ASSERT_EQ(fndeSetHitExif(f.id, h4.id3, reinterpret_cast<const uint8_t*>(exif.data()), 24), stOk);
  EXPECT_EQ(fndeHitInt(&h4, 3105), 7u);
  memFreeDA(&iptc);
  dbSetFindHooks(nullptr);
  dbSetImageReaderHooks(nullptr);
  found.reset();
  fndeFreeFindContexts();
}

// ---- metadata records ----------------------------------------------------------------------------------------

namespace {

// An EXIF record by the readers' writer with a position (none for NaN) and the numbers.
std::string exifWith(double latitude, double longitude, uint16_t iso, uint32_t focal, uint8_t flash) {
  // Makes a record with the given position and camera values. The focal length and speed may be 0,
  // which the tests treat as not recorded.
  exifInfoRecord e{};
  e.version = 0x30323230;
  e.iso = iso;
  e.focalLength = focal;
  e.flashFired = flash;
  // A NaN is not equal to itself, so for a missing position the whole block is skipped and the
  // record has no GPS part.
  if (latitude == latitude) {
    e.gpsVersion = 0x02020000;
    // The record keeps degrees without a sign, and the letters N, S, E and W carry it. An angle of
    // exactly 0 gets N or E.
    exifDegreesToDms(std::abs(latitude), &e.latitude);
    e.latitude.ref = latitude < 0 ? 'S' : 'N';
    exifDegreesToDms(std::abs(longitude), &e.longitude);
    e.longitude.ref = longitude < 0 ? 'W' : 'E';
  }
  DA x = exifPackRecord(e);
  std::string out = bytesOf(x);
  memFreeDA(&x);
  exifFreeInfo(&e);
  return out;
}

std::string iptcRated(int16_t rating) {
  DA r{};
  iptcNewRecord(&r);
  iptcSetRating(r.data, uint32_t(r.count), rating);
  std::string out = bytesOf(r);
  memFreeDA(&r);
  return out;
}

// A media-info record: its type, bit depth, width and height, big-endian.
std::string mediaInfo(uint16_t type, uint16_t depth, uint16_t w, uint16_t h) {
  std::string m(16, '\0');
  auto put = [&](size_t at, uint16_t v) {
    m[at] = char(v >> 8);
    m[at + 1] = char(v);
  };
  put(0, type);
  put(2, depth);
  put(4, w);
  put(6, h);
  return m;
}

// Asks a row of one record without a catalog. A row that has no entry test answers false, so the
// table cannot tell it from a row that has one and fails.
bool onRecord(int16_t kind, int16_t op, int64_t number, uint32_t type, const std::string& bytes) {
  testRow r(kind, op);
  r.c.number = number;
  const findTestPair p = fndeMetadataTests(r.c, false);
  if (!p.entryTest) return false;
  return p.entryTest(type, uint32_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()), &r.c, true);
}

}  // namespace

// Ratings, EXIF and photo rows on records made by the readers' writers. The first part takes whole
// records, the second cuts them short, and the third asks for operators that have no test.
TEST(MetadataTests, RatingExifAndPhotoByOperator) {
  const std::string rated3 = iptcRated(3), unrated = iptcRated(0);
  const std::string pier = exifWith(48.1, 11.5, 400, 35, 1), equator = exifWith(0.5, 0.0, 100, 0, 0),
                    meridian = exifWith(51.48, 0.0, 100, 0, 0), nowhere = exifWith(0.0, 0.0, 100, 0, 0),
                    noGps = exifWith(std::nan(""), 0, 800, 200, 0);
  const std::string photo = mediaInfo(1001, 24, 4000, 3000), tiff8 = mediaInfo(1003, 8, 1000, 3000),
                    pano = mediaInfo(1001, 8, 6000, 2000), video = mediaInfo(2001, 24, 1920, 1080),
                    song = mediaInfo(5, 0, 0, 0);
  const struct {
    int16_t kind, op;
    int64_t number;
    uint32_t type;
    const std::string& bytes;
    // Comparisons are strict, so a width of 4000 is not greater than 4000. A value of 0 counts as
    // not recorded: the record without a focal length does not answer to shorter than 100, and a
    // rating of 0 is no rating.
    bool want;
  } cases[] = {
      {faRating, 0, 3, ieIptc, rated3, true},      {faRating, 0, 3, ieIptc, unrated, false},
      {faRating, 1, 3, ieIptc, unrated, true},     {faRating, 2, 4, ieIptc, rated3, true},
      {faRating, 3, 3, ieIptc, rated3, false},     {faRating, 5, 0, ieIptc, unrated, false},
      {faRating, 5, 0, ieIptc, rated3, true},      {faRating, 0, 3, ieExif, pier, false},
      // GPS: the equator and the prime meridian are places; only 0, 0 is none.
      {faExif, 36, 0, ieExif, pier, true},         {faExif, 36, 0, ieExif, equator, true},
      {faExif, 36, 0, ieExif, meridian, true},     {faExif, 36, 0, ieExif, nowhere, false},
      {faExif, 36, 0, ieExif, noGps, false},       {faExif, 37, 0, ieExif, noGps, true},
      {faExif, 37, 0, ieExif, equator, false},     {faExif, 35, 0, ieExif, noGps, true},
      {faExif, 9, 400, ieExif, pier, true},        {faExif, 10, 400, ieExif, equator, true},
      {faExif, 11, 400, ieExif, noGps, true},      {faExif, 31, 35, ieExif, pier, true},
      {faExif, 32, 100, ieExif, equator, false},   {faExif, 33, 100, ieExif, noGps, true},
      {faExif, 8, 1, ieExif, pier, true},          {faExif, 8, 0, ieExif, pier, false},
      {faPhoto, 0, 0, ieMediaInfo, photo, true},   {faPhoto, 1, 0, ieMediaInfo, tiff8, true},
      {faPhoto, 3, 0, ieMediaInfo, pano, true},    {faPhoto, 3, 0, ieMediaInfo, photo, false},
      {faPhoto, 7, 2999, ieMediaInfo, photo, true}, {faPhoto, 10, 4000, ieMediaInfo, photo, false},
      {faPhoto, 16, 0, ieMediaInfo, photo, true},  {faPhoto, 16, 0, ieMediaInfo, tiff8, true},
      {faPhoto, 16, 0, ieMediaInfo, video, false}, {faPhoto, 0, 0, ieMediaInfo, video, true},
      {faPhoto, 0, 0, ieMediaInfo, song, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(onRecord(c.kind, c.op, c.number, c.type, c.bytes), c.want)
        << c.kind << " " << c.op << " " << c.number << " on " << c.type;
  // Records cut anywhere answer false and read nothing beyond themselves (ASan).
  for (const std::string* r : {&rated3, &pier, &photo})
    for (size_t cut = 0; cut < r->size(); cut += 7) {
      const std::string part = r->substr(0, cut);
      // Copied into a block of exactly the cut's length, so that a read past it leaves the block.
      auto* copy = static_cast<uint8_t*>(std::malloc(cut ? cut : 1));
      std::memcpy(copy, part.data(), cut);
      for (const auto& [kind, op, type] : {std::tuple{faRating, int16_t(5), ieIptc}, std::tuple{faExif, int16_t(36), ieExif},
                                           std::tuple{faExif, int16_t(35), ieExif}, std::tuple{faPhoto, int16_t(0), ieMediaInfo}}) {
        testRow row(kind, op);
        const findTestPair p = fndeMetadataTests(row.c, false);
        // The three limits are the lengths below which the fixed part of a record is not complete.
        // Longer cuts may hold the value asked for, so no answer is demanded there.
        const bool cutShort = (type == ieExif && cut < 120) || (type == ieIptc && cut < 68) || (type == ieMediaInfo && cut < 8);
        if (cutShort) {
          EXPECT_FALSE(p.entryTest(type, uint32_t(cut), copy, &row.c, true)) << kind << " cut " << cut;
        }
      }
      std::free(copy);
    }
  // Operators without a test here refuse their rows (22423 at compilation), within found items too.
  for (const auto& [kind, op] : {std::pair{faPhoto, int16_t(23)}, std::pair{faTags, int16_t(4)},
                                 std::pair{faDuration, int16_t(3)}, std::pair{faRating, int16_t(12222)}}) {
    // The row is given to the chooser for both scopes. With no test chosen for it, compiling it
    // gives the status that refuses a query.
    testRow row(kind, op);
    for (bool within : {false, true}) {
      findTestPair p{};
      fndeChooseTests(&row.c, &p, within);
      EXPECT_TRUE(!p.entryTest && !p.recordTest) << kind << " " << op;
    }
  }
}

// ---- metadata records: every family -------------------------------------------------------------------------

namespace {

template <class T>
std::string rawBytes(const T& v) {
  // The bytes of a number as they lie in memory, in the order of the machine. This is the form in
  // which the number values of a tagged list are written here.
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// An IPTC record by the readers' writer with keywords, paths, persons,
// annotations, a city and a date.
std::string iptcTagged(const char16_t* keywords, const char16_t* paths, const char16_t* persons,
                       const char16_t* annotations, rwTime created, bool eightBit = false) {
  iptcStrings s{};
  // A null or empty text leaves its slot empty, so one function makes both full and bare records.
  // City, location and rating are filled in all of them.
  auto set = [&](uint32_t slot, const char16_t* t) {
    if (t && *t) s.texts[slot] = strFromView(t);
  };
  set(iptcKeywords, keywords);
  set(iptcHierarchicalKeywords, paths);
  set(iptcPersons, persons);
  set(iptcCustomFields, annotations);
  set(iptcCity, u"M\u00fcnchen");
  set(iptcLocation, u"North pier");
  s.created = created;
  s.rating = 4;
  DA r = iptcBuildRecord(&s);
  std::string out = bytesOf(r);
  memFreeDA(&r);
  iptcFreeParsed(&s);
  memFreeDA(&s.texts[iptcCustomFields]);
  memFreeDA(&s.texts[iptcHierarchicalKeywords]);
  // The flags are 16 bits with the high byte first, so the lowest bit is in the second byte.
  // Clearing it changes what the record says about its texts but not the texts, hence only ASCII
  // words should be sought in such a record.
  if (eightBit && out.size() >= iptHeaderSize) out[iptFlags + 1] = char(out[iptFlags + 1] & ~1);
  return out;
}

// Two dates can be given: the one of the picture and the one of the file, which steps in when the
// first is 0. The position is the same in each record, and the altitude's side of the sea level is
// a byte of its own.
std::string exifDated(rwTime original, rwTime file, uint16_t expNum, uint16_t expDen, uint16_t alt, uint8_t below) {
  exifInfoRecord e{};
  e.version = 0x30323230;
  e.dateTimeOriginal = original;
  e.dateTime = file;
  e.exposureTime = {expNum, expDen};
  e.fNumber = {28, 10};
  e.gpsVersion = 0x02020000;
  exifDegreesToDms(48.1, &e.latitude);
  e.latitude.ref = 'N';
  exifDegreesToDms(11.5, &e.longitude);
  e.longitude.ref = 'E';
  e.altitude = {alt, 1};
  e.altitudeBelowSea = below;
  e.texts[exifMaker] = strFromView(u"Kestrel Optics");
  e.texts[exifModel] = strFromView(u"K-7");
  e.texts[exifUserComment] = strFromView(u"Gr\u00fc\u00dfe vom Hafen");
  DA x = exifPackRecord(e);
  std::string out = bytesOf(x);
  memFreeDA(&x);
  exifFreeInfo(&e);
  return out;
}

std::string audioTagged(uint32_t bitrate, uint8_t mode, uint16_t year) {
  audioTagHolder h{};
  h.title = strFromView(u"Harbour Lights");
  h.artist = strFromView(u"The Quays");
  h.bitrate = bitrate;
  h.channelMode = mode;
  h.year = year;
  FDA f{};
  memInitFDA(&f, 256, false);
  audioTagRecordWrite(&h, 1, &f, nullptr, false);
  uint32_t n = 0;
  uint8_t* d = nullptr;
  std::string out;
  if (memGetFDA(&f, 1, fdaAudioTagRecord, &n, &d) == stOk) out.assign(reinterpret_cast<char*>(d), n);
  memFreeFDA(&f);
  audioTagHolderFree(&h);
  return out;
}

// A video record: size, seconds, frame-rate word and codec.
std::string videoInfo(uint16_t w, uint16_t h, uint16_t seconds, uint32_t fps, uint32_t codec) {
  // A film's record uses the words of the common media record for its own values: the second for
  // the length in seconds, those at 8 and 12 for frame rate and codec.
  mediaInfoRecord r = miNewRecord(2001);
  r.setWord2(seconds);
  r.setSize(w, h);
  r.setWord8(fps);
  r.setWord12(codec);
  return std::string(reinterpret_cast<const char*>(r.bytes), miRecordSize);
}

// One audio stream of tag 6: codec, language, channels, rate.
std::string audioStream(uint32_t codec, uint32_t channels) {
  // Four 32-bit numbers make one stream; several streams are written one after the other into one
  // value. The language is left at 0.
  const uint32_t s[4] = {codec, 0, channels, 48000};
  return std::string(reinterpret_cast<const char*>(s), sizeof s);
}

// One question with everything a row may need. Which fields count depends on the kind and
// operator, the others stay null or 0.
struct metaCase {
  int16_t kind, op;
  const char16_t* text;
  int64_t number;
  rwTime date;
  uint32_t type;
  // A pointer and not a copy, because the check with cut records further down picks its rows by
  // comparing this address.
  const std::string* bytes;
  bool want;
};

bool metaTest(const metaCase& m, const char16_t* second = nullptr) {
  testRow r(m.kind, m.op, m.text);
  r.c.number = m.number;
  r.c.dateValue = m.date;
  // A bar in the value marks a path of keywords, which is compared with the stored paths alone.
  // The row is built by hand here, so the mark has to be set by hand too.
  if (m.text) r.c.hasKeywordPath = strView(r.c.value).find(u'|') != std::u16string_view::npos;
  if (second) r.c.value2 = strFromView(second);
  // Needed again because the number, the date and the second text came after the constructor.
  r.prepare();
  const findTestPair p = fndeMetadataTests(r.c, false);
  const bool got = p.entryTest && p.entryTest(m.type, uint32_t(m.bytes->size()),
                                               reinterpret_cast<const uint8_t*>(m.bytes->data()), &r.c, true);
  // The row's destructor leaves value2 alone, so it is freed here, after the test has used it.
  memFreeDA(&r.c.value2);
  return got;
}

// Builds a time through the system's date record. The weekday is left at 0.
rwTime at(uint16_t y, uint16_t mo, uint16_t d, uint16_t h = 0, uint16_t mi = 0) {
  dateRecord r{y, mo, 0, d, h, mi, 0, 0};
  return cnvSystemTime2RwTime(&r);
}

}  // namespace

TEST(MetadataTests, EveryFamilyByOperatorOnTheReadersRecords) {
  const rwTime noon = at(2024, 7, 14, 12, 30), dayStart = at(2024, 7, 14), nextDay = at(2024, 7, 15);
  // Three records from full to bare: the first has each block, the second one keyword and a date
  // of the next day, the third neither. The last two show what a row answers when its block is
  // empty.
  const std::string iptc = iptcTagged(u"Harbour\nPier", u"Places|Europe|Kiel", u"Ada Lovelace\nAlan",
                                      u"Place=North pier\nMood=calm", noon),
                    flat = iptcTagged(u"Harbour", nullptr, nullptr, nullptr, nextDay),
                    bare = iptcTagged(nullptr, nullptr, nullptr, nullptr, 0);
  // The first was taken at noon, 400 metres above the sea. The second has no date and lies 12
  // metres below it. The third has a date of the file alone, which counts as the date taken.
  const std::string exif = exifDated(noon, 0, 1, 250, 400, 0), undated = exifDated(0, 0, 1, 60, 12, 1),
                    fileDated = exifDated(0, at(2023, 1, 20), 1, 60, 0, 0);
  const std::string mp3 = audioTagged(128, 2, 1999), isrc = "GBAYE0601498";
  const std::string fullHd = mediaInfo(1001, 24, 1920, 1080), video = videoInfo(1280, 720, 95, 25, 0x61766331),
                    song = mediaInfo(5, 0, 0, 0);
  packedDate shot = cnvRwTime2PackedDate(noon, true);
  // One list with a value of each sort that the rows ask for, so a reader has to step over the
  // others to find its own.
  const std::string tagged = dbTestTagged(tvLens, "EF 50mm f/1.8") + dbTestTagged(tvRecordingDate, rawBytes(shot)) +
                             dbTestTagged(tvVideoBitRate, rawBytes(uint32_t(5000))) +
                             dbTestTagged(tvFrameRate, rawBytes(29.97f)) + dbTestTagged(tvLanguages, "eng\nger") +
                             dbTestTagged(tvAudioStreams, audioStream(0x6D703461, 2) + audioStream(0x61632D33, 6)) +
                             dbTestTagged(tvDuration, rawBytes(uint32_t(95))),
                    untagged = dbTestTagged(tvLens, "");
  // Noon on the 14th lies in the day that starts at dayStart; the record dated exactly nextDay
  // does not. An altitude above 300 holds for 400 metres, but not for 12 metres below the sea. At
  // most 128 and at least 128 both hold for a bitrate of 128.
  const metaCase cases[] = {
      // Keywords on the IPTC record: lines ignoring case; a path value only among the paths.
      {faTags, 0, u"pier", 0, 0, ieIptc, &iptc, true},
      {faTags, 0, u"pie", 0, 0, ieIptc, &iptc, false},
      {faTags, 1, u"arbo", 0, 0, ieIptc, &iptc, true},
      {faTags, 0, u"Places|Europe|Kiel", 0, 0, ieIptc, &iptc, true},
      {faTags, 0, u"Places|Europe", 0, 0, ieIptc, &iptc, false},
      {faTags, 0, u"Harbour|Pier", 0, 0, ieIptc, &flat, false},
      {faTags, 2, u"kiel", 0, 0, ieIptc, &iptc, true},
      {faTags, 2, u"harbour", 0, 0, ieIptc, &flat, false},
      {faTags, 3, u"xyz", 0, 0, ieIptc, &flat, true},
      {faTags, 5, nullptr, 0, 0, ieIptc, &bare, false},
      {faTags, 5, nullptr, 0, 0, ieIptc, &flat, true},
      // Persons: an empty block is false for every operator.
      {faPeople, 0, u"ada lovelace", 0, 0, ieIptc, &iptc, true},
      {faPeople, 1, u"love", 0, 0, ieIptc, &iptc, true},
      {faPeople, 2, u"alan", 0, 0, ieIptc, &iptc, false},
      {faPeople, 2, u"grace", 0, 0, ieIptc, &bare, false},
      {faPeople, 3, u"grace", 0, 0, ieIptc, &iptc, true},
      {faPeople, 5, nullptr, 0, 0, ieIptc, &iptc, true},
      // Annotations: any compares values only.
      {faAnnotations, 0, u"pier", 0, 0, ieIptc, &iptc, true},
      {faAnnotations, 1, u"calm", 0, 0, ieIptc, &iptc, true},
      {faAnnotations, 1, u"Mood", 0, 0, ieIptc, &iptc, false},
      {faAnnotations, 2, nullptr, 0, 0, ieIptc, &iptc, true},
      {faAnnotations, 2, nullptr, 0, 0, ieIptc, &bare, false},
      {faAnnotations, 11, nullptr, 0, 0, ieIptc, &bare, true},
      // IPTC texts, blocks and the date as a half-open day.
      {faIptc, 19, u"m\u00fcn", 0, 0, ieIptc, &iptc, true},
      {faIptc, 18, u"pier", 0, 0, ieIptc, &iptc, true},
      {faIptc, 1, u"##", 0, 0, ieIptc, &iptc, true},
      {faIptc, 1, u"@@", 0, 0, ieIptc, &iptc, false},
      {faIptc, 29, nullptr, 0, 0, ieIptc, &bare, true},
      {faIptc, 27, nullptr, 0, 0, ieIptc, &iptc, false},
      {faIptc, 14, nullptr, 0, dayStart, ieIptc, &iptc, true},
      {faIptc, 14, nullptr, 0, dayStart, ieIptc, &flat, false},
      {faIptc, 16, nullptr, 0, nextDay, ieIptc, &iptc, true},
      {faIptc, 17, nullptr, 0, dayStart, ieIptc, &flat, true},
      // EXIF: UTF-8 texts, dates, rationals, altitude.
      {faExif, 0, u"gr\u00fc\u00dfe", 0, 0, ieExif, &exif, true},
      {faExif, 5, u"hafen", 0, 0, ieExif, &exif, true},
      {faExif, 2, u"k-7", 0, 0, ieExif, &exif, true},
      {faExif, 4, u"##", 0, 0, ieExif, &exif, true},
      {faExif, 13, nullptr, 0, dayStart, ieExif, &exif, true},
      {faExif, 13, nullptr, 0, nextDay, ieExif, &exif, false},
      {faExif, 13, nullptr, 0, at(2023, 1, 20), ieExif, &fileDated, true},
      {faExif, 15, nullptr, 0, nextDay, ieExif, &exif, true},
      {faExif, 15, nullptr, 0, nextDay, ieExif, &undated, false},
      {faExif, 17, nullptr, 0, 0, ieExif, &undated, true},
      {faExif, 23, nullptr, 0, 0, ieExif, &undated, true},
      {faExif, 5349, nullptr, 0, 0, ieExif, &exif, true},
      {faExif, 5347, nullptr, 0, 0, ieExif, &exif, false},
      {faExif, opExifInSeason, nullptr, 5349, 0, ieExif, &exif, true},
      {faExif, 100, nullptr, 0, noon, ieExif, &exif, true},
      {faExif, 39, nullptr, 300, 0, ieExif, &exif, true},
      {faExif, 39, nullptr, 300, 0, ieExif, &undated, false},
      {faExif, 40, nullptr, 0, 0, ieExif, &undated, true},
      {faExif, 40, nullptr, 500, 0, ieExif, &exif, true},
      // EXIF on tagged values: the lens and the recording date of tag 20.
      {faExif, 3, u"50mm", 0, 0, ieTagged, &tagged, true},
      {faExif, 3, u"##", 0, 0, ieTagged, &untagged, true},
      {faExif, 13, nullptr, 0, dayStart, ieTagged, &tagged, true},
      {faExif, 16, nullptr, 0, dayStart, ieTagged, &tagged, true},
      {faExif, 23, nullptr, 0, 0, ieTagged, &tagged, false},
      {faExif, 23, nullptr, 0, 0, ieTagged, &untagged, true},
      // Resolution: 1920 x 1080 is Full HD exactly and at least, not at most; 2,073,600 pixels.
      {faResolution, 14, nullptr, 0, 0, ieMediaInfo, &fullHd, true},
      {faResolution, 14, nullptr, 45911, 0, ieMediaInfo, &fullHd, true},
      {faResolution, 14, nullptr, 45912, 0, ieMediaInfo, &fullHd, false},
      {faResolution, 14, nullptr, 7, 0, ieMediaInfo, &fullHd, false},
      {faResolution, 0, nullptr, 0, 0, ieMediaInfo, &fullHd, true},
      {faResolution, 1, nullptr, 0, 0, ieMediaInfo, &fullHd, false},
      {faResolution, 13, nullptr, 0, 0, ieMediaInfo, &video, true},
      {faResolution, 0, nullptr, 0, 0, ieMediaInfo, &song, false},
      // Audio: dual channel is both mono and stereo; at most and at least take the value.
      {faAudio, 10, nullptr, 0, 0, ieAudioTags, &mp3, true},
      {faAudio, 11, nullptr, 0, 0, ieAudioTags, &mp3, true},
      {faAudio, 15, nullptr, 128, 0, ieAudioTags, &mp3, true},
      {faAudio, 16, nullptr, 128, 0, ieAudioTags, &mp3, true},
      {faAudio, 14, nullptr, 128, 0, ieAudioTags, &mp3, true},
      {faAudio, 27, nullptr, 2000, 0, ieAudioTags, &mp3, true},
      {faAudio, 2, u"quays", 0, 0, ieAudioTags, &mp3, true},
      {faAudio, 3, u"##", 0, 0, ieAudioTags, &mp3, true},
      {faAudio, 30, u"aye06", 0, 0, ieIsrc, &isrc, true},
      {faAudio, 30, u"##", 0, 0, ieIsrc, &isrc, false},
      // Video on the record and on tagged values; duration on both.
      {faVideo, 5, nullptr, 25, 0, ieMediaInfo, &video, true},
      {faVideo, 0, u"avc1", 0, 0, ieMediaInfo, &video, true},
      {faVideo, 1, u"avc1", 0, 0, ieMediaInfo, &video, false},
      {faVideo, 7, nullptr, 29, 0, ieTagged, &tagged, true},
      {faVideo, 8, nullptr, 29, 0, ieTagged, &tagged, false},
      {faVideo, 11, nullptr, 5000, 0, ieTagged, &tagged, true},
      {faVideo, 15, nullptr, 0, 0, ieTagged, &tagged, true},
      {faVideo, 16, nullptr, 0, 0, ieTagged, &untagged, true},
      {faVideo, 22, nullptr, 0, 0, ieTagged, &tagged, true},
      {faVideo, 23, nullptr, 0, 0, ieTagged, &tagged, true},
      {faVideo, 24, nullptr, 0, 0, ieTagged, &tagged, false},
      {faDuration, 0, nullptr, 95, 0, ieMediaInfo, &video, true},
      {faDuration, 2, nullptr, 60, 0, ieTagged, &tagged, true},
      {faDuration, 1, nullptr, 60, 0, ieMediaInfo, &video, false},
  };
  for (const metaCase& m : cases)
    EXPECT_EQ(metaTest(m), m.want) << m.kind << " op " << m.op << " "
                                   << (m.text ? strViewToUtf8(m.text) : std::string("-")) << " " << m.number;
  // Annotation rows of one field: the first field of the name decides; a
  // name the item lacks is false.
  const struct {
    // The row has a field's name and a value. Negative operators hold only if the field is there:
    // the record has no weather, so nothing about weather is true.
    int16_t op;
    const char16_t *name, *value;
    bool want;
  } fields[] = {{6, u"mood", u"CALM", true}, {7, u"mood", u"calm", false}, {4, u"place", u"north", true},
                {5, u"place", u"north", false}, {8, u"place", u"north", true}, {9, u"place", u"pier", true},
                {12, u"place", u"x", true},      {6, u"weather", u"calm", false}};
  for (const auto& f : fields)
    EXPECT_EQ(metaTest({faAnnotations, f.op, f.name, 0, 0, ieIptc, &iptc, false}, f.value), f.want)
        << f.op << " " << strViewToUtf8(f.name);
  // The IPTC texts of an 8-bit record are read as 8-bit text.
  const std::string ansi = iptcTagged(u"Hafen", nullptr, nullptr, nullptr, 0, true);
  EXPECT_TRUE(metaTest({faTags, 0, u"hafen", 0, 0, ieIptc, &ansi, false}));
  // Truncated records answer false for every family and read nothing beyond
  // themselves (ASan).
  for (const std::string* r : {&iptc, &exif, &mp3, &fullHd, &tagged})
    for (size_t cut = 0; cut + 1 < r->size(); cut += 3) {
      // A copy of exactly the cut's length. For a cut of 0 there is no memory at all, and the test
      // is called with a null pointer and length 0.
      std::vector<uint8_t> copy(r->begin(), r->begin() + cut);
      for (const metaCase& m : cases) {
        // Each record is asked only the rows that were written for it. Rows on tagged lists are
        // passed over.
        if (m.bytes != r || m.type == ieTagged) continue;
        testRow row(m.kind, m.op, m.text);
        row.c.number = m.number;
        row.c.dateValue = m.date;
        row.prepare();
        const findTestPair p = fndeMetadataTests(row.c, false);
        const bool fixedPartCut = (m.type == ieExif && cut < exiHeaderSize) || (m.type == ieIptc && cut < iptHeaderSize) ||
                                  (m.type == ieMediaInfo && cut < miRecordSize) ||
                                  (m.type == ieAudioTags && cut < audioTagHeaderSize);
        const bool got = p.entryTest(m.type, uint32_t(cut), copy.empty() ? nullptr : copy.data(), &row.c, true);
        // Behind the fixed part a shortened record can still hold the text that is asked for.
        // There the call is made for its reads alone, and the answer is not checked.
        if (fixedPartCut) {
          EXPECT_FALSE(got) << m.kind << " op " << m.op << " cut " << cut;
        }
      }
    }
}

TEST(MetadataTests, VicinityAndAreaAroundThePrimeMeridianAndTheEquator) {
  // Items 0.9 and 1.1 km north of a centre on the prime meridian, and one on the equator.
  const double kmPerDegree = 6380.0 * 0.017453292519943295;
  const std::string near = exifWith(51.0 + 0.9 / kmPerDegree, 0.0, 100, 0, 0),
                    far = exifWith(51.0 + 1.1 / kmPerDegree, 0.0, 100, 0, 0),
                    equator = exifWith(0.0, 30.0, 100, 0, 0), none = exifWith(0.0, 0.0, 100, 0, 0);
  auto vicinity = [](const std::string& rec, double lat, double lon, int64_t metres) {
    testRow r(faExif, opExifNearGps);
    // The centre of a vicinity is given in radians, while the corners of an area further down are
    // given in degrees. Mixing the two would still give numbers, but of another place.
    r.c.geoNorth = lat * 0.017453292519943295;
    r.c.geoWest = lon * 0.017453292519943295;
    r.c.number = metres;
    return fndeMetadataTests(r.c, false).entryTest(ieExif, uint32_t(rec.size()),
                                                   reinterpret_cast<const uint8_t*>(rec.data()), &r.c, true);
  };
  EXPECT_TRUE(vicinity(near, 51.0, 0.0, 1000));
  EXPECT_FALSE(vicinity(far, 51.0, 0.0, 1000));
  EXPECT_TRUE(vicinity(equator, 0.0, 30.0, 1000));
  // The record says 0 and 0, which stands for no position. Even a centre at that very place does
  // not find it.
  EXPECT_FALSE(vicinity(none, 0.0, 0.0, 1000000));
  auto area = [](const std::string& rec, double n, double w, double s, double e) {
    testRow r(faExif, opExifGpsRange);
    r.c.geoNorth = n, r.c.geoWest = w, r.c.geoSouth = s, r.c.geoEast = e;
    return fndeMetadataTests(r.c, false).entryTest(ieExif, uint32_t(rec.size()),
                                                   reinterpret_cast<const uint8_t*>(rec.data()), &r.c, true);
  };
  // The area reaches from 1 to -1 degrees, so its corners have different signs. The place on the
  // equator lies between them.
  EXPECT_TRUE(area(equator, 1, 29, -1, 31));
  EXPECT_TRUE(area(near, 52, -1, 50, 1));
  // The place lies at about 51.01 degrees, just north of the upper edge at 51.001.
  EXPECT_FALSE(area(far, 51.001, -1, 50, 1));
}

namespace {

std::atomic<int> g_similarAsked{0};
// Stands in for comparing pictures. It says yes for one item and one limit, and adds fixed times
// at each call, so that the sums at the end can be foretold.
bool similarOnlyItem5(uint32_t, uint32_t itemId, uint64_t, float limit, fndeSimilarTimes* t) {
  ++g_similarAsked;
  t->decodeMs += 2;
  t->compareMs += 1;
  t->totalMs += 4;
  return itemId == 5 && limit == 1222.0f;
}

}  // namespace

// No single entry can answer rows such as has no keywords: an item may have keywords as text, in
// its IPTC record, in both or nowhere. The cases mix these, and the walk has to look at the item's
// other entries.
TEST(MetadataTests, RowsOnTheItemsOtherEntriesAndPreviewsInACatalog) {
  dbTestStorage storage;
  testCatalog cat(true);
  const std::string both = iptcTagged(u"Harbour", nullptr, u"Ada", nullptr, 0),
                    bare = iptcTagged(nullptr, nullptr, nullptr, nullptr, at(2024, 1, 2));
  // 2: keyword text and IPTC keywords; 3: keyword text only; 4: IPTC without
  // keywords or persons; 5, 6: previews; 7: nothing.
  cat.load({file(2), file(3), file(4), file(5, 0, itemFlagPreview), file(6, 0, itemFlagPreview), file(7)},
           {{2, ieName, "a.jpg"}, {2, ieTags, "Pier\nDock"}, {2, ieIptc, both}, {3, ieName, "b.jpg"},
            {3, ieTags, "Pier"}, {4, ieName, "c.jpg"}, {4, ieIptc, bare}, {5, ieName, "d.jpg"},
            {6, ieName, "e.jpg"}, {7, ieName, "f.jpg"}});
  fndeImageHooks images{similarOnlyItem5};
  fndeSetImageHooks(&images);
  // The totals run on for the whole process, so the test works with the difference.
  const fndeSimilarTotals before = fndeSimilarPhotoTotals();
  const struct {
    const char* what;
    std::function<void(findQuery*)> rows;
    // No keyword is harbour finds item 3 alone: item 2 has the word in its record, and the others
    // have no keywords to judge. Has no keywords, on the other hand, includes item 7, which has
    // nothing but a name.
    std::vector<uint32_t> want;
  } cases[] = {
      {"no keyword is harbour", [](findQuery* q) { addText(q, faTags, 2, u"harbour"); }, {3}},
      {"no keyword is dock", [](findQuery* q) { addText(q, faTags, 2, u"dock"); }, {3}},
      {"no keyword contains arb", [](findQuery* q) { addText(q, faTags, 3, u"arb"); }, {3}},
      {"a keyword is pier", [](findQuery* q) { addText(q, faTags, 0, u"pier"); }, {2, 3}},
      {"has no keywords", [](findQuery* q) { queryAddBool(q, faTags, 6); }, {4, 5, 6, 7}},
      {"has no persons", [](findQuery* q) { queryAddBool(q, faPeople, 6); }, {3, 4, 5, 6, 7}},
      {"similar photo", [](findQuery* q) {
         // There is no call for a similar-photo row here, so a number row is added and then
         // changed in place. The limit stays in its number.
         queryAddNumber(q, faPhoto, 24, 1222);
         auto* row = static_cast<findCriterion*>(memAtDA(&q->rows, q->rows.count - 1));
         row->valueClass = vcSimilarPhoto;
         // Any object will do as the picture, because the function that compares does not look at
         // it.
         row->refImage = queryShareImage(std::make_shared<int>(1));
       }, {5}},
  };
  for (const auto& c : cases)
    for (const walkVariant& v : kVariants) {
      if (v.w == literal::walkCatalog) continue;  // the plain walk knows no item's other entries
      smallChunks chunks(v.workers, 2);
      walkRun r(1, c.rows);
      ASSERT_EQ(r.compiled, stOk) << c.what;
      EXPECT_EQ(r.walk(cat.id, v.w), stOk) << c.what;
      EXPECT_EQ(r.items(), c.want) << c.what << " / " << v.name;
    }
  // Each worker added its sums once: two previews per walk, two walks.
  const fndeSimilarTotals after = fndeSimilarPhotoTotals();
  // Items 5 and 6 have previews and are asked in each of the two walks, four times in all. At 4 ms
  // a call the total is 16; a worker that added its sums twice would give more.
  EXPECT_EQ(after.compared - before.compared, 4u);
  EXPECT_DOUBLE_EQ(after.totalMs - before.totalMs, 16.0);
  EXPECT_EQ(g_similarAsked.load(), 4);
  // Within found items the rows that decode previews are refused.
  for (int16_t op : {int16_t(21), int16_t(22), int16_t(24)}) {
    testRow row(faPhoto, op);
    findTestPair p{};
    fndeChooseTests(&row.c, &p, true);
    EXPECT_TRUE(!p.entryTest && !p.recordTest) << op;
    fndeChooseTests(&row.c, &p, false);
    EXPECT_TRUE(p.recordTest) << op;
  }
  fndeSetImageHooks(nullptr);
  fndeFreeFindContexts();
}

// Within found items every metadata family narrows to what a fresh find of
// the catalog keeps, on the hits' kept copies, in a UTF-8 and an 8-bit
// catalog; a row that needs stored previews refuses the narrowing before any
// hit is removed.
TEST(FindInFoundItems, MetadataRowsKeepWhatAFreshFindKeeps) {
  // Unlike the random comparison above, the catalog is made by hand so that each metadata row
  // finds something. Both sides must agree, and the fresh find must not be empty.
  dbTestStorage storage;
  noticeRecorder notices;
  const rwTime noon = at(2024, 7, 14, 12, 30);
  const std::string rated4 = iptcTagged(u"Harbour\nPier", u"Places|Kiel", u"Ada", u"Mood=calm", noon),
                    rated0 = iptcTagged(nullptr, nullptr, nullptr, nullptr, 0);
  const std::string exif = exifDated(noon, 0, 1, 250, 400, 0), equator = exifWith(0.5, 0.0, 100, 0, 0);
  const std::string landscape = mediaInfo(1001, 24, 1920, 1080), portrait = mediaInfo(1001, 8, 600, 800),
                    song = mediaInfo(5, 215, 0, 0), movie = videoInfo(1280, 720, 95, 25, 0x61766331);
  const std::string mp3 = audioTagged(192, 0, 2004);
  const std::string tagged = dbTestTagged(tvFrameRate, rawBytes(29.97f)) +
                             dbTestTagged(tvAudioStreams, audioStream(0x61632D33, 6));
  const uint32_t meta = itemFlagMetadata;
  auto rows = [](std::function<void(findQuery*)> f) { return f; };
  const struct {
    const char* what;
    std::function<void(findQuery*)> add;
  } cases[] = {
      {"rating is 4", rows([](findQuery* q) { queryAddNumber(q, faRating, 0, 4); })},
      {"a keyword is pier", rows([](findQuery* q) { addText(q, faTags, 0, u"pier"); })},
      {"no keyword is harbour", rows([](findQuery* q) { addText(q, faTags, 2, u"harbour"); })},
      {"no keywords", rows([](findQuery* q) { queryAddBool(q, faTags, 6); })},
      {"no persons", rows([](findQuery* q) { queryAddBool(q, faPeople, 6); })},
      {"a person contains ad", rows([](findQuery* q) { addText(q, faPeople, 1, u"ad"); })},
      {"an annotation is calm", rows([](findQuery* q) { addText(q, faAnnotations, 1, u"calm"); })},
      {"city contains m\u00fcn", rows([](findQuery* q) { addText(q, faIptc, 19, u"m\u00fcn"); })},
      {"has GPS", rows([](findQuery* q) { queryAddBool(q, faExif, 36); })},
      {"taken on the day", rows([](findQuery* q) { queryAddDate(q, faExif, 13, at(2024, 7, 14), 0); })},
      {"landscape", rows([](findQuery* q) { queryAddBool(q, faPhoto, 0); })},
      {"full HD", rows([](findQuery* q) { queryAddNumber(q, faResolution, 14, 0); })},
      {"bitrate at least 192", rows([](findQuery* q) { queryAddNumber(q, faAudio, 16, 192); })},
      {"5.1 audio", rows([](findQuery* q) { queryAddBool(q, faVideo, 23); })},
      {"longer than a minute", rows([](findQuery* q) { queryAddNumber(q, faDuration, 2, 60); })},
      {"rated and landscape", rows([](findQuery* q) {
         queryAddNumber(q, faRating, 0, 4);
         queryAddBool(q, faPhoto, 0);
       })},
  };
  for (bool utf8 : {true, false}) {
    testCatalog cat(utf8);
    // Each file has its own set of records: a full picture, a bare one with keywords as text, a
    // sound, a film with tagged values, a plain text and a picture on the equator. The flag tells
    // the hits which records to copy.
    cat.load({file(2, 0, meta), file(3, 0, meta), file(4, 0, meta), file(5, 0, meta | itemFlagTagged), file(6),
              file(7, 0, meta)},
             {{2, ieName, "a.jpg"}, {2, ieMediaInfo, landscape}, {2, ieIptc, rated4}, {2, ieExif, exif},
              {3, ieName, "b.jpg"}, {3, ieMediaInfo, portrait}, {3, ieIptc, rated0}, {3, ieTags, "Pier"},
              {4, ieName, "c.mp3"}, {4, ieMediaInfo, song}, {4, ieAudioTags, mp3},
              {5, ieName, "d.mp4"}, {5, ieMediaInfo, movie}, {5, ieTagged, tagged},
              {6, ieName, "e.txt"},
              {7, ieName, "f.jpg"}, {7, ieMediaInfo, portrait}, {7, ieExif, equator}});
    for (const auto& c : cases) {
      // A single row gives the same items joined by and or by or, but the two take different ways
      // through the narrowing.
      for (uint8_t isAND : {uint8_t(1), uint8_t(0)}) {
        auto query = [&] {
          findQuery* q = queryNew(scopeAll, 0, 0, 0, isAND);
          c.add(q);
          return q;
        };
        statusCode st = stOk;
        walkRun fresh(isAND, c.add);
        ASSERT_EQ(fresh.compiled, stOk) << c.what;
        EXPECT_EQ(fresh.walk(cat.id), stOk) << c.what;
        const std::vector<uint32_t> want = fresh.items();
        EXPECT_FALSE(want.empty()) << c.what;
        everyItemFind narrowing(cat.id);
        findContext within = compiledRun(query(), scopeFoundItems, narrowing.id, &st);
        ASSERT_EQ(st, stOk) << c.what;
        within.cancel = &narrowing.cancel;
        EXPECT_EQ(fndeFindInFoundItems(&within), stOk);
        EXPECT_EQ(narrowing.items(), want) << c.what << (utf8 ? " UTF-8" : " 8-bit") << (isAND ? " AND" : " OR");
        freeRun(&within);
      }
    }
    // A similar-photo row refuses the narrowing: no hit goes.
    everyItemFind narrowing(cat.id);
    const std::vector<uint32_t> all = narrowing.items();
    findQuery* q = queryNew(scopeFoundItems, 0, 0, 0, 1);
    queryAddNumber(q, faPhoto, 24, 1222);
    // As in the walk above, a number row is changed into a row on similar photos. It would need
    // the preview, which the hits do not have.
    auto* row = static_cast<findCriterion*>(memAtDA(&q->rows, q->rows.count - 1));
    row->valueClass = vcSimilarPhoto;
    row->refImage = queryShareImage(std::make_shared<int>(1));
    statusCode st = stOk;
    findContext within = compiledRun(q, scopeFoundItems, narrowing.id, &st);
    EXPECT_EQ(st, 22423);
    EXPECT_EQ(narrowing.items(), all);
    freeRun(&within);
  }
  fndeFreeFindContexts();
}

namespace {

// The names of the files of the folder that exiftool selects with its
// condition (-n: numbers unconverted).
std::vector<std::string> exiftoolSelects(const std::string& root, const std::string& condition) {
  // The condition stands in single quotes, which keeps the shell from replacing the names that
  // start with a dollar sign. It must therefore not contain a single quote itself.
  return commandLines("exiftool -q -q -n -if '" + condition + "' -p '$FileName' '" + root + "' 2>/dev/null");
}

}  // namespace

// Pictures that ImageMagick makes and exiftool tags, scanned by the real
// scan: for each family the find keeps exactly the files that exiftool's
// condition selects (skipped without the tools).
TEST(MetadataTests, ScannedPicturesFindWhatExiftoolSelects) {
  // Pictures are made and tagged by outside tools, scanned, searched, and the result compared with
  // what exiftool selects by the same condition. Each row is then used once more to narrow a list
  // of all items.
  if (!testenv::haveTool("exiftool") || !testenv::haveTool("convert")) GTEST_SKIP() << "no exiftool or ImageMagick";
  scannedCatalogs cats;
  programRegister(programKind::orvisto);  // the readers the scan hands the files to
  const std::string root = testenv::freshDir("tagged") + "/volume";
  std::filesystem::create_directories(root);
  const struct {
    const char* name;
    const char* size;
    const char* tags;
  } files[] = {
      {"harbour.jpg", "640x480", "-XMP:Rating=3 -IPTC:Keywords=Harbour -IPTC:Keywords=Pier -GPSLatitude=0.5 "
                                 "-GPSLatitudeRef=N -GPSLongitude=0 -GPSLongitudeRef=E -ISO=400 -ExposureTime=1/250 "
                                 "-DateTimeOriginal=\"2024:07:14 12:30:00\""},
      {"tower.jpg", "480x640", "-XMP:Rating=5 -IPTC:Keywords=Tower -ISO=100 -IPTC:City=Kiel -ExposureTime=1/60 -FNumber=4 "
                              "-DateTimeOriginal=\"2024:07:15 00:00:00\""},
      {"square.jpg", "500x500", "-XMP:Rating=3 -GPSLatitude=54.32 -GPSLatitudeRef=N -GPSLongitude=10.13 "
                                "-GPSLongitudeRef=E -IPTC:By-line=Ada -FNumber=2"},
      {"plain.jpg", "2000x1200", ""},
  };
  for (const auto& f : files) {
    const std::string path = root + "/" + f.name;
    // A picture of random clouds; only its width and height matter to the rows.
    ASSERT_EQ(testenv::run({"convert", "-size", f.size, "plasma:fractal", path}), 0) << f.name;
    if (*f.tags) {
      // Goes through the shell because the tags are written as one string with quoted parts. The
      // plain picture gets no tags and shows how rows treat missing values.
      ASSERT_EQ(std::system(("exiftool -q -overwrite_original " + std::string(f.tags) + " '" + path + "'").c_str()), 0);
    }
  }
  const uint32_t catId = cats.scanFolder(root, 0);
  ASSERT_NE(catId, 0u);
  const struct {
    const char* what;
    void (*rows)(findQuery*);
    // A condition first asks whether the value is there where a missing one could pass for 0: an
    // exposure time that is absent would otherwise count as shorter than any other.
    std::string condition;
  } cases[] = {
      {"rating is 3", [](findQuery* q) { queryAddNumber(q, faRating, 0, 3); }, "$XMP:Rating == 3"},
      {"rated above 3", [](findQuery* q) { queryAddNumber(q, faRating, 3, 3); }, "$XMP:Rating and $XMP:Rating > 3"},
      {"a keyword is pier", [](findQuery* q) { addText(q, faTags, 0, u"pier"); }, "$IPTC:Keywords =~ /\\bpier\\b/i"},
      {"has GPS", [](findQuery* q) { queryAddBool(q, faExif, 36); }, "defined $GPSLatitude"},
      {"ISO above 200", [](findQuery* q) { queryAddNumber(q, faExif, 11, 200); }, "$ISO and $ISO > 200"},
      {"city contains kie", [](findQuery* q) { addText(q, faIptc, 19, u"kie"); }, "$IPTC:City =~ /kie/i"},
      {"landscape", [](findQuery* q) { queryAddBool(q, faPhoto, 0); }, "$ImageWidth > $ImageHeight"},
      {"exposure shorter than 1/125", [](findQuery* q) { queryAddRational(q, faExif, 26, 1, 125); },
       "$ExposureTime and $ExposureTime < 1/125"},
      {"f-number above 2.8", [](findQuery* q) { queryAddRational(q, faExif, 30, 28, 10); },
       "$FNumber and $FNumber > 2.8"},
      {"taken on 14 July 2024", [](findQuery* q) { queryAddDate(q, faExif, 13, cnvFields2RwTime(2024, 7, 14, 0, 0, 0), 0); },
       "$DateTimeOriginal and $DateTimeOriginal =~ /^2024:07:14/"},
      {"more than 2 megapixels", [](findQuery* q) { queryAddBool(q, faResolution, 0); },
       "$ImageWidth * $ImageHeight > 1999999"},
  };
  for (const auto& c : cases) {
    testFind f(scopeAll, {}, nullptr, c.rows);
    EXPECT_EQ(fndeFindThread(f.id), 0) << c.what;
    std::vector<std::string> ours = f.hitNames();
    std::sort(ours.begin(), ours.end());
    const std::vector<std::string> theirs = exiftoolSelects(root, c.condition);
    // An empty list would hide a condition that exiftool could not read.
    EXPECT_FALSE(theirs.empty()) << c.what;
    EXPECT_EQ(ours, theirs) << c.what;
    // Every item of the catalog narrowed within the found items by the
    // same row keeps the same files.
    // The find loaded the catalog for its walk; the narrowing's hits are
    // taken from its items, so it stays loaded while they are made.
    dbCatSetUse(catId, true, catUseKeepLoaded);
    if (!dbGetCatPtr(catId)->itemTable.count) {
      ASSERT_EQ(lsLoadCatData(catId, false, false), stOk);
    }
    everyItemFind narrowing(catId);
    // Kept for the message only, so that a failure shows how many items there were before the
    // narrowing.
    const size_t before = narrowing.items().size();
    findQuery* q = queryNew(scopeFoundItems, 0, 0, 0, 1);
    c.rows(q);
    statusCode st = stOk;
    findContext within = compiledRun(q, scopeFoundItems, narrowing.id, &st);
    ASSERT_EQ(st, stOk) << c.what;
    within.cancel = &narrowing.cancel;
    EXPECT_EQ(fndeFindInFoundItems(&within), stOk);
    std::vector<std::string> kept;
    for (uint32_t item : narrowing.items()) {
      // The names are read from the catalog by item id, which is why the catalog had to stay
      // loaded until here.
      uint32_t n = 0;
      uint8_t* name = nullptr;
      if (memGetFDA(&dbGetCatPtr(catId)->itemData, item, ieName, &n, &name) == stOk)
        kept.emplace_back(reinterpret_cast<const char*>(name), n);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, theirs) << c.what << " within found items, " << before << " -> " << narrowing.items().size();
    freeRun(&within);
  }
  fndeFreeFindContexts();
  fnkOptionsRelease();
}

// Sound and film files that ffmpeg makes, scanned by the real scan: the
// audio, duration and video rows keep exactly the files that ffprobe's
// values select (skipped without ffmpeg).
TEST(MetadataTests, ScannedSoundsAndFilmsFindWhatFfprobeReports) {
  // Sounds and a film are made with known properties, scanned and searched. What each row should
  // find is worked out from ffprobe's values, so a reader that misjudged a file would show.
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "no ffmpeg";
  scannedCatalogs cats;
  programRegister(programKind::orvisto);
  const std::string root = testenv::freshDir("sounds") + "/volume";
  std::filesystem::create_directories(root);
  const struct {
    const char* name;
    std::vector<std::string> args;
  } files[] = {
      {"song128.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-ac", "2", "-b:a", "128k"}},
      {"song192.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=5", "-ac", "2", "-b:a", "192k"}},
      {"mono.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "1", "-ar", "22050"}},
      {"stereo.flac", {"-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-ac", "2", "-ar", "44100"}},
  };
  for (const auto& f : files) {
    // The arguments are passed as a list and not through a shell, so no quoting is needed.
    std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y"};
    argv.insert(argv.end(), f.args.begin(), f.args.end());
    argv.push_back(root + "/" + f.name);
    ASSERT_EQ(testenv::run(argv), 0) << f.name;
  }
  // A film of ten frames a second, with 5.1 sound and English subtitles.
  testenv::writeFile(root + "/film.srt", "1\n00:00:00,000 --> 00:00:01,000\nAhoy\n");
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=2:size=320x180:rate=10",
                          "-f", "lavfi", "-i", "sine=duration=2", "-i", root + "/film.srt", "-map", "0", "-map", "1",
                          "-map", "2", "-ac", "6", "-c:s", "mov_text", "-metadata:s:s:0", "language=eng",
                          "-shortest", root + "/film.mp4"}),
            0);
  // The subtitles are part of the film now. Left behind, the text file would be scanned as one
  // more item.
  std::filesystem::remove(root + "/film.srt");
  // The film's streams come from ffprobe, with its frame, as the user who
  // has ffmpeg make the movie previews has them.
  optSetBool(prfScnMoviePreviews, 1);
  optSetBool(prfScnFFmpegReadThumbnail, 1);
  const uint32_t catId = cats.scanFolder(root, 0);
  ASSERT_NE(catId, 0u);
  // ffprobe's value of the first audio stream, or the format's duration.
  auto probe = [&](const std::string& name, const std::string& entry) {
    std::string out;
    const bool format = entry == "duration";
    testenv::run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                  (format ? "format=" : "stream=") + entry, "-of", "default=nw=1:nk=1", root + "/" + name},
                 &out);
    return std::atof(out.c_str());
  };
  // The number of ffprobe's streams of the type (a sound, s subtitles).
  auto streams = [&](const std::string& name, const std::string& type) {
    std::string out;
    testenv::run({"ffprobe", "-v", "error", "-select_streams", type, "-show_entries", "stream=index", "-of", "csv=p=0",
                  root + "/" + name},
                 &out);
    return std::count(out.begin(), out.end(), '\n');
  };
  // The bit rate in kbit/s: the stream's for MP3, the samples' for the
  // lossless files (16 bits a sample), as their readers keep it.
  auto kbps = [&](const std::string& n) {
    if (n.ends_with(".mp4")) return 0.0;  // a film's sound is no audio file's
    // For the lossless files the rate follows from the samples: 22,050 a second in one channel
    // with 16 bits give 352.8, and 44,100 in two give 1411.2. The file's own compressed rate would
    // be lower.
    return n.ends_with(".mp3") ? probe(n, "bit_rate") / 1000 : probe(n, "sample_rate") * probe(n, "channels") * 16 / 1000;
  };
  const struct {
    const char* what;
    void (*rows)(findQuery*);
    // Rates are allowed half a unit of rounding. The border for longer than 3 seconds lies at 3.5,
    // because an MP3 of three seconds can come out slightly longer, while the row compares whole
    // seconds.
    std::function<bool(const std::string&)> theirs;
  } cases[] = {
      {"bitrate at most 128", [](findQuery* q) { queryAddNumber(q, faAudio, 15, 128); },
       [&](const std::string& n) { return !n.ends_with(".mp4") && kbps(n) <= 128.5; }},
      {"bitrate at least 192", [](findQuery* q) { queryAddNumber(q, faAudio, 16, 192); },
       [&](const std::string& n) { return kbps(n) >= 191.5; }},
      {"mono", [](findQuery* q) { queryAddBool(q, faAudio, 10); },
       [&](const std::string& n) { return !n.ends_with(".mp4") && probe(n, "channels") == 1; }},
      {"sample rate 44100", [](findQuery* q) { queryAddNumber(q, faAudio, 18, 44100); },
       [&](const std::string& n) { return !n.ends_with(".mp4") && probe(n, "sample_rate") == 44100; }},
      {"10 frames a second", [](findQuery* q) { queryAddNumber(q, faVideo, 5, 10); },
       [&](const std::string& n) { return n == "film.mp4"; }},
      {"longer than 3 s", [](findQuery* q) { queryAddNumber(q, faDuration, 2, 3); },
       [&](const std::string& n) { return probe(n, "duration") > 3.5; }},
      {"5.1 sound", [](findQuery* q) { queryAddBool(q, faVideo, 23); },
       [&](const std::string& n) { return n.ends_with(".mp4") && probe(n, "channels") == 6; }},
      {"one sound track", [](findQuery* q) { queryAddBool(q, faVideo, 21); },
       [&](const std::string& n) { return n.ends_with(".mp4") && streams(n, "a") == 1; }},
      {"has subtitles", [](findQuery* q) { queryAddBool(q, faVideo, 14); },
       [&](const std::string& n) { return streams(n, "s") > 0; }},
  };
  // The film is named apart, since it was not made from the table of sounds.
  std::vector<std::string> names{"film.mp4"};
  for (const auto& file : files) names.push_back(file.name);
  for (const auto& c : cases) {
    testFind f(scopeAll, {}, nullptr, c.rows);
    EXPECT_EQ(fndeFindThread(f.id), 0) << c.what;
    std::vector<std::string> ours = f.hitNames();
    std::sort(ours.begin(), ours.end());
    std::vector<std::string> theirs;
    for (const std::string& name : names)
      if (c.theirs(name)) theirs.push_back(name);
    std::sort(theirs.begin(), theirs.end());
    // Each row has to find at least one of the files, or the comparison would say nothing about
    // it.
    EXPECT_FALSE(theirs.empty()) << c.what;
    EXPECT_EQ(ours, theirs) << c.what;
  }
  fndeFreeFindContexts();
  fnkOptionsRelease();
}
