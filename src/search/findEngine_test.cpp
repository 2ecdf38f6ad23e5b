#include "search/findEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/stringSearch.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "readers/image/EXIF_Reader.h"
#include "readers/image/IPTC_Reader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/mp3tags.h"

namespace {

// ---- rows and catalogs ------------------------------------------------------------------------------------

// A prepared row that releases what it holds.
struct testRow {
  findCriterion c;
  testRow(int16_t kind, int16_t op, const char16_t* value = nullptr) {
    std::memset(&c, 0, sizeof c);
    c.kind = kind;
    c.op = op;
    c.valueClass = vcString;
    if (value) c.value = strFromView(value);
    fndePrepareCriterion(&c);
  }
  testRow(const testRow&) = delete;
  ~testRow() {
    fndeReleaseCriterion(&c);
    memFreeDA(&c.value);
    memFreeDA(&c.folderSet);
  }
  void prepare() { fndePrepareCriterion(&c); }
};

// Text bytes in a catalog's form: UTF-8, or Windows-1252.
std::string inForm(const std::u16string& t, bool utf8) {
  return utf8 ? strViewToUtf8(t) : strViewToAnsi(t);
}

bool textOp(const char16_t* value, int16_t op, const std::u16string& text, bool utf8, int16_t kind = attrName) {
  testRow r(kind, op, value);
  const std::string b = inForm(text, utf8);
  return fndeTextTest(ieName, static_cast<uint32_t>(b.size()), reinterpret_cast<const uint8_t*>(b.data()), &r.c,
                      utf8);
}

// A catalog in the list with its items and entries, in either text form.
struct testCatalog {
  dbTestStorage storage;
  uint32_t id;
  bool utf8;
  explicit testCatalog(bool utf8Texts) : utf8(utf8Texts) {
    CatHeader h = dbTestHeader();
    if (!utf8) h.flags &= ~catFlagUtf8Texts;
    id = dbTestAdd(h);
  }
  void load(std::initializer_list<itemInfo> items, std::initializer_list<dbTestEntry> entries) {
    dbTestLoadItems(id, items, entries);
  }
  FDA* store() { return &dbGetCatPtr(id)->itemData; }

  // The row on the item as the walkers apply it: an entry test on each of
  // its entries until one holds, or the record test.
  bool matches(findCriterion* c, uint32_t itemId) {
    c->folderSetCatalog = id;
    c->currentItem = itemId;
    const findTestPair p = fndeFileAttributeTests(*c, false);
    if (p.recordTest) {
      itemInfo* rec = nullptr;
      if (dbItemIndex(id, itemId, &rec, -1) != stOk) return false;
      return p.recordTest(rec, c);
    }
    if (!p.entryTest) return false;
    for (uint32_t type : {1u, 2u, 4u, 5u, 7u, 9u, 10u, 11u, 0x10001u, 0x10002u, 0x10005u, 0x10006u, 0x10007u,
                          0x10008u}) {
      uint32_t n = 0;
      uint8_t* d = nullptr;
      if (memGetFDA(store(), itemId, type, &n, &d) == stOk && p.entryTest(type, n, d, c, utf8)) return true;
    }
    return false;
  }
};

itemInfo file(uint32_t id, uint32_t parent = 0, uint32_t flags = 0) {
  itemInfo i{};
  i.itemId = id;
  i.parentId = parent;
  i.flags = flags;
  return i;
}
itemInfo folder(uint32_t id, uint32_t parent = 0) { return file(id, parent, itemFlagFolder); }

std::string bytesOf(const DA& d) { return std::string(reinterpret_cast<const char*>(d.data), d.count); }

// ---- the text family ------------------------------------------------------------------------------------------

struct textCase {
  const char16_t* value;
  int16_t op;
  const char16_t* text;
  bool utf8Answer, ansiAnswer;
};

TEST(TextFamily, BothFormsByOperator) {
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
  EXPECT_TRUE(textOp(u"m\u00fcller", 3, u"M\u00fcller", false));
  const std::u16string forty = u"A name of forty characters for the test";
  const std::u16string name = forty + u"s";
  EXPECT_TRUE(textOp(name.c_str(), 3, name, false));
  EXPECT_FALSE(textOp(name.c_str(), 3, forty + u"x", false));
  EXPECT_FALSE(textOp(name.c_str(), 0, forty + u"x", false));  // not a prefix match
  EXPECT_FALSE(textOp(u"\u4e2d", 0, u"a?b", false));
  EXPECT_TRUE(textOp(u"\u4e2d", 5, u"a?b", false));
  // UTF-8 catalogs: the outer '*' of contains are no part of the text.
  EXPECT_TRUE(textOp(u"*beach*", 0, u"Sunny Beach 2020", true));
  EXPECT_TRUE(textOp(u"*beach*", 0, u"Sunny Beach 2020", false));
  EXPECT_FALSE(textOp(u"*beach*", 3, u"beach", true));  // is: as typed
}

TEST(TextFamily, EmptyOrNotAndLengths) {
  const struct {
    const char16_t* value;
    const char16_t* text;
    bool answer;
  } cases[] = {{u"##", u"", true}, {u"##", u"x", false}, {u"@@", u"x", true}, {u"@@", u"", false},
               {u"#", u"", false}, {u"ab", u"xaby", true}, {u"ab", u"", false}};
  for (bool utf8 : {true, false})
    for (const auto& t : cases) {
      testRow r(attrIptc, 1, t.value);
      const std::string b = inForm(t.text, utf8);
      EXPECT_EQ(fndeTextEmptyOrContains(uint32_t(b.size()), reinterpret_cast<const uint8_t*>(b.data()), &r.c, utf8),
                t.answer);
    }
  // Lengths: UTF-16 units in UTF-8 catalogs, bytes in 8-bit ones.
  testRow r(attrName, 8);
  r.c.number = 6;
  const std::string u = "M\xC3\xBCller";
  EXPECT_TRUE(fndeTextLength(ieName, 7, reinterpret_cast<const uint8_t*>(u.data()), &r.c, true));
  EXPECT_FALSE(fndeTextLength(ieName, 7, reinterpret_cast<const uint8_t*>(u.data()), &r.c, false));
  r.c.op = 10;
  EXPECT_TRUE(fndeTextLength(ieName, 7, reinterpret_cast<const uint8_t*>(u.data()), &r.c, false));
  EXPECT_FALSE(fndeTextLength(ieComment, 7, reinterpret_cast<const uint8_t*>(u.data()), &r.c, false));
}

TEST(TextFamily, EachAttributeTakesOnlyItsEntries) {
  const std::string t = "holiday";
  const auto* b = reinterpret_cast<const uint8_t*>(t.data());
  const struct {
    int16_t kind;
    uint32_t type;
    bool answer;
  } cases[] = {{attrName, ieName, true},          {attrName, ieOriginalName, true}, {attrName, ieComment, false},
               {attrComment, ieComment, true},    {attrComment, ieName, false},     {attrVersion, ieVersion2, true},
               {attrVersion, ieVersion1, true},   {attrVersion, ieDocText, false},  {attrAnyText, ieTags, true},
               {attrAnyText, 3, false}};
  for (const auto& c : cases) {
    testRow r(c.kind, 0, u"holi");
    EXPECT_EQ(fndeTextTest(c.type, 7, b, &r.c, true), c.answer) << c.kind << " " << c.type;
  }
}

// The allocation-free forms against the string made and searched.
TEST(TextFamily, AgreesWithStringsMadeAndSearched) {
  std::mt19937 g(20261228);
  const std::u16string plain = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789-_.";
  const std::u16string other[] = {u"\u00df", u"\u0130", u"i\u0307", u"e\u0301", u"\u00e9", u"SS", u"ss", u"\u00c9",
                                  u"\u0131", u"\uFB01", u"\U0001F600"};
  auto piece = [&](size_t n) {
    std::u16string s;
    while (s.size() < n) {
      if (g() % 10 == 0) s += other[g() % std::size(other)];
      else s += plain[g() % plain.size()];
    }
    return s;
  };
  int disagreements = 0;
  for (int i = 0; i < 100000; ++i) {
    std::u16string text = piece(g() % 24);
    std::u16string needle = piece(1 + g() % 4);
    if (g() % 3 == 0 && text.size() >= 2) {  // a needle from the text, in another case now and then
      const size_t a = g() % text.size();
      needle = text.substr(a, 1 + g() % (text.size() - a));
      if (g() % 2)
        for (auto& c : needle)
          if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    }
    std::string bytes = strViewToUtf8(text);
    if (g() % 50 == 0) bytes.insert(g() % (bytes.size() + 1), 1, char(0xC3));  // an invalid sequence
    strBlock s = strFromUtf8(bytes);
    strBlock p = strFromView(needle);
    const int64_t tl = strLength(s), pl = strLength(p);
    const int32_t at = strFind(s, p, 0, 0);
    const bool ref[6] = {pl > 0 && tl >= pl && at >= 0,
                         pl > 0 && tl >= pl && at == 0,
                         tl >= pl && pl > 0 && strFind(s, p, int32_t(tl - pl), 0) >= int32_t(tl - pl),
                         tl == pl && at == 0,
                         !(tl == pl && at == 0),
                         at < 0};
    testRow r(attrName, 0);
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

TEST(TextFamily, LongTextsUseTheThreadsBuffer) {
  std::string big(100000, 'x');
  big += "Needle";
  testRow r(attrContent, 0, u"needle");
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(fndeContentTest(ieDocText, uint32_t(big.size()), reinterpret_cast<const uint8_t*>(big.data()), &r.c,
                                true));
  // Nested on one thread: each gets its own buffer.
  const strUtf8Units a(big.data(), big.size());
  const strUtf8Units b(big.data(), big.size() - 6);
  EXPECT_EQ(a.view().size(), big.size());
  EXPECT_EQ(b.view().size(), big.size() - 6);
  EXPECT_EQ(a.view().substr(a.view().size() - 6), u"Needle");
}

// ---- any text ------------------------------------------------------------------------------------------------

struct records {
  std::string iptc, exif, audio, tagged;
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
    FDA f{};
    memInitFDA(&f, 256, false);
    audioTagRecordWrite(&h, 1, &f, nullptr, false);
    uint32_t n = 0;
    uint8_t* d = nullptr;
    if (memGetFDA(&f, 1, fdaAudioTagRecord, &n, &d) == stOk) audio.assign(reinterpret_cast<char*>(d), n);
    memFreeFDA(&f);
    audioTagHolderFree(&h);
    tagged = dbTestTagged(3, std::string(4, '\0')) + dbTestTagged(22, "An extended lighthouse description");
  }
};

const records& theRecords() {
  static const records r;
  return r;
}

bool anyText(uint32_t type, const std::string& bytes, const char16_t* value, int16_t op = 0, bool utf8 = true) {
  testRow r(attrAnyText, op, value);
  return fndeAnyTextEntry(type, uint32_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()), &r.c, utf8);
}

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
  for (const auto& c : cases)
    for (bool utf8 : {true, false})  // records say their own form
      EXPECT_EQ(anyText(c.type, *c.bytes, c.value, c.op, utf8), c.answer)
          << std::hex << c.type << " " << strViewToUtf8(c.value) << " utf8 " << utf8;
}

TEST(AnyText, TruncatedAndOverrunningRecordsAreForeign) {
  const records& rec = theRecords();
  auto setBe16 = [](std::string* s, size_t at, uint16_t v) {
    (*s)[at] = char(v >> 8);
    (*s)[at + 1] = char(v);
  };
  // Every cut of each record answers false and reads nothing beyond it (ASan).
  for (const std::string* r : {&rec.iptc, &rec.exif, &rec.audio}) {
    const uint32_t type = r == &rec.iptc ? ieIptc : r == &rec.exif ? ieExif : ieAudioTags;
    for (size_t n = 0; n < r->size(); ++n) {
      const std::string cut(r->data(), n);
      EXPECT_FALSE(anyText(type, cut, u"a", 1)) << n;
      EXPECT_FALSE(anyText(type, cut, u"a", 0)) << n;
    }
  }
  // Counts beyond the slots, lengths past the entry.
  std::string iptc = rec.iptc;
  setBe16(&iptc, iptFieldCount, 65535);
  EXPECT_FALSE(anyText(ieIptc, iptc, u"pier", 3));
  setBe16(&iptc, iptFieldCount, 17);
  EXPECT_FALSE(anyText(ieIptc, iptc, u"pier", 2));
  iptc = rec.iptc;
  setBe16(&iptc, iptFieldLengths, 60000);
  EXPECT_FALSE(anyText(ieIptc, iptc, u"pier", 2));
  for (uint16_t count : {17, 18, 19, 20}) {
    std::string exif = rec.exif;
    setBe16(&exif, exiSlotCount, count);
    EXPECT_FALSE(anyText(ieExif, exif, u"K-7", 3)) << count;
  }
  std::string exif = rec.exif;
  setBe16(&exif, exiSlotCount, 21);  // above 20: eight slots
  EXPECT_TRUE(anyText(ieExif, exif, u"K-7", 3));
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
  tagged.resize(tagged.size() - 1);
  EXPECT_FALSE(anyText(ieTagged, tagged, u"lighthouse", 0));
}

TEST(AnyText, OneItemAndLacks) {
  for (bool utf8 : {true, false}) {
    testCatalog cat(utf8);
    const records& rec = theRecords();
    cat.load({file(1), file(2), file(3)},
             {{1, ieName, inForm(u"IMG_0001.JPG", utf8)},
              {1, ieIptc, rec.iptc},
              {2, ieName, inForm(u"Caf\u00e9 pier.jpg", utf8)},
              {3, ieName, inForm(u"notes.txt", utf8)},
              {3, ieTagged, rec.tagged}});
    testRow pier(attrAnyText, 0, u"pier");
    EXPECT_TRUE(fndeAnyTextOfItem(1, cat.store(), fndeTextTest, &pier.c, utf8));  // the IPTC caption only
    EXPECT_TRUE(fndeAnyTextOfItem(2, cat.store(), fndeTextTest, &pier.c, utf8));
    EXPECT_FALSE(fndeAnyTextOfItem(3, cat.store(), fndeTextTest, &pier.c, utf8));  // tagged values are not fetched
    EXPECT_TRUE(cat.matches(&pier.c, 1));
    EXPECT_TRUE(cat.matches(&pier.c, 2));
    testRow light(attrAnyText, 0, u"lighthouse");
    EXPECT_TRUE(cat.matches(&light.c, 3));  // the walkers offer the tagged values
    testRow lacks(attrAnyText, 5, u"caf\u00e9");
    EXPECT_TRUE(cat.matches(&lacks.c, 1));
    EXPECT_FALSE(cat.matches(&lacks.c, 2)) << "utf8 " << utf8;  // read in the catalog's own form
    EXPECT_TRUE(cat.matches(&lacks.c, 3));
    testRow lacksPier(attrAnyText, 5, u"pier");
    EXPECT_FALSE(cat.matches(&lacksPier.c, 1));
  }
  // A catalog that is not in the list: an item without entries.
  testRow lacks(attrAnyText, 5, u"x");
  lacks.c.folderSetCatalog = 4242;
  itemInfo it = file(1);
  EXPECT_TRUE(fndeAnyTextLacks(&it, &lacks.c));
}

// ---- folder sets ------------------------------------------------------------------------------------------------

TEST(FolderSets, ParentItselfAndNameOrPath) {
  testCatalog cat(true);
  cat.load({folder(1), folder(2, 1), file(3, 2), file(4, 0)},
           {{1, ieName, "RAW"}, {2, ieName, "Sub"}, {3, ieName, "a.nef"}, {4, ieName, "raw notes.txt"}});
  auto withSet = [](testRow& r, std::initializer_list<uint32_t> ids) {
    memInitDA(&r.c.folderSet, 4, 8, false);
    for (uint32_t id : ids) memAppendDA(&r.c.folderSet, &id);
  };
  testRow contains(attrPath, 0);
  withSet(contains, {2});
  EXPECT_TRUE(cat.matches(&contains.c, 3));
  EXPECT_TRUE(cat.matches(&contains.c, 2));  // the folder itself, for contains
  EXPECT_FALSE(cat.matches(&contains.c, 4));
  testRow folderOnly(attrPath, 4);
  withSet(folderOnly, {2});
  EXPECT_FALSE(cat.matches(&folderOnly.c, 2));  // not the folder itself
  EXPECT_TRUE(cat.matches(&folderOnly.c, 3));
  testRow nameOrPath(attrName, 6, u"raw");
  withSet(nameOrPath, {1});
  EXPECT_TRUE(cat.matches(&nameOrPath.c, 4));   // by its name
  EXPECT_TRUE(cat.matches(&nameOrPath.c, 2));   // its parent is in the set
  EXPECT_FALSE(cat.matches(&nameOrPath.c, 3));  // its parent is not
  testRow anyOrPath(attrAnyText, 6, u"zzz");
  withSet(anyOrPath, {2});
  EXPECT_TRUE(cat.matches(&anyOrPath.c, 3));
  EXPECT_FALSE(cat.matches(&anyOrPath.c, 4));
  // Scope 2: path rows become text tests.
  testRow within(attrPath, 5, u"x");
  EXPECT_EQ(fndeFileAttributeTests(within.c, true).entryTest, fndeTextLacks);
  testRow depth(attrPath, 10);
  EXPECT_EQ(fndeFileAttributeTests(depth.c, true).entryTest, nullptr);
  EXPECT_EQ(fndeFileAttributeTests(depth.c, true).recordTest, nullptr);
}

// ---- kinds ---------------------------------------------------------------------------------------------------------

TEST(Kinds, ByNameRecordAndMediaInfo) {
  for (bool utf8 : {true, false}) {
    testCatalog cat(utf8);
    std::string cd(16, '\0');
    cd[1] = char(mtAudioCD);
    std::string photoInfo(16, '\0');
    photoInfo[0] = 0x03;
    photoInfo[1] = char(0xE9);
    itemInfo track = file(12);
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
        testRow r(attrKind, op);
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
    testRow isnt(attrKind, 1);
    isnt.c.listValue = kindMedia;
    EXPECT_FALSE(fndeKindEntry(fdaMediaInfo, 16, reinterpret_cast<const uint8_t*>(cd.data()), &isnt.c, utf8));
    isnt.c.op = 0;
    EXPECT_TRUE(fndeKindEntry(fdaMediaInfo, 16, reinterpret_cast<const uint8_t*>(cd.data()), &isnt.c, utf8));
    EXPECT_FALSE(fndeKindEntry(fdaMediaInfo, 15, reinterpret_cast<const uint8_t*>(cd.data()), &isnt.c, utf8));
    testRow none(attrKind, 0);
    none.c.listValue = 7;
    const findTestPair p = fndeFileAttributeTests(none.c, false);
    EXPECT_TRUE(!p.entryTest && !p.recordTest);
  }
}

// ---- sizes, dates, labels, codes, flags, content, file check ----------------------------------------------------

TEST(FileAttributes, SizesLabelsCodesAndFlags) {
  itemInfo big = file(1, 0, (5u << itemFlagLabelShift) | itemFlagOriginalName | itemFlagInArchive);
  big.size = 5000000000ull;
  big.typeCode = 0x4A504547;
  big.creator = 0x3842494D;
  itemInfo dir = folder(2);
  dir.typeCode = 0x4A504547;
  const struct {
    int16_t kind, op;
    int64_t number;
    uint16_t list;
    uint32_t code;
    bool onBig, onDir;
  } cases[] = {
      {attrSize, 0, 5000000000LL, 0, 0, true, false},  {attrSize, 1, 5000000001LL, 0, 0, true, true},
      {attrSize, 2, 4999999999LL, 0, 0, true, false},  {attrSize, 2, -1, 0, 0, false, false},
      {attrLabel, 0, 0, 5, 0, true, false},            {attrLabel, 1, 0, 5, 0, false, true},
      {attrFileType, 0, 0, 0, 0x4A504547, true, false}, {attrFileType, 1, 0, 0, 0x4A504547, false, false},
      {attrFileType, 0, 0x4A504547, 0, 0, true, false}, {attrCreator, 0, 0, 0, 0x3842494D, true, false},
      {attrCreator, 1, 0, 0, 0x3842494D, false, false}, {attrName, 12, 0, 0, 0, true, false},
      {attrComment, 7, 0, 0, 0, false, false},          {attrComment, 8, 0, 0, 0, true, true},
      {attrPath, 7, 0, 0, 0, true, false},              {attrPath, 8, 0, 0, 0, false, true},
  };
  for (const auto& c : cases) {
    testRow r(c.kind, c.op);
    r.c.number = c.number;
    r.c.listValue = c.list;
    r.c.dateValue = c.code;
    r.prepare();
    const findTestPair p = fndeFileAttributeTests(r.c, false);
    ASSERT_NE(p.recordTest, nullptr) << c.kind << " " << c.op;
    EXPECT_EQ(p.recordTest(&big, &r.c), c.onBig) << c.kind << " " << c.op;
    EXPECT_EQ(p.recordTest(&dir, &r.c), c.onDir) << c.kind << " " << c.op;
  }
}

TEST(FileAttributes, DatesAsHalfOpenDays) {
  const rwTime day = cnvFields2RwTime(2024, 6, 15, 0, 0, 0);
  auto at = [&](int d, int h, int m) { return cnvFields2RwTime(2024, 6, d, h, m, 0); };
  const struct {
    int16_t op;
    rwTime value;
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
    testRow r(attrCreated, c.op);
    r.c.dateValue = c.value;
    r.c.number = c.number;
    r.prepare();
    itemInfo it = file(1);
    it.created = c.date;
    EXPECT_EQ(fndeDateTest(&it, &r.c), c.answer) << "op " << c.op << " date " << c.date;
    it.created = 0;  // undated items fail every operator
    EXPECT_FALSE(fndeDateTest(&it, &r.c)) << "op " << c.op;
  }
  // In year 1960 no longer finds the undated ones; created against modified.
  testRow year(attrModified, 6);
  year.c.dateValue = cnvFields2RwTime(1960, 1, 1, 0, 1, 0);
  year.prepare();
  itemInfo undated = file(1);
  EXPECT_FALSE(fndeDateTest(&undated, &year.c));
  itemInfo same = file(2);
  same.created = same.modified = 1000;
  testRow equal(attrModified, 11), differ(attrCreated, 12);
  EXPECT_TRUE(fndeDateTest(&same, &equal.c));
  EXPECT_FALSE(fndeDateTest(&same, &differ.c));
  same.modified = 0;
  EXPECT_FALSE(fndeDateTest(&same, &equal.c));
  EXPECT_FALSE(fndeDateTest(&same, &differ.c));
}

TEST(FileAttributes, ContentAndFileCheck) {
  for (bool utf8 : {true, false}) {
    testCatalog cat(utf8);
    const std::string md5 = "\x01\x23\x45\x67\x89\xAB\xCD\xEF\xFE\xDC\xBA\x98\x76\x54\x32\x10";
    cat.load({file(1), file(2)}, {{1, ieDocText, "The quarterly report"}, {1, ieMd5, md5}, {2, ieDocText, ""}});
    const struct {
      int16_t kind, op;
      const char16_t* value;
      bool on1, on2;
    } cases[] = {
        {attrContent, 0, u"QUARTERLY", true, false}, {attrContent, 1, u"annual", true, false},
        {attrContent, 1, u"report", false, false},   {attrContent, 3, nullptr, true, false},
        {attrContent, 999, u".*", false, false},
        {attrFileCheck, 0, u"0123456789ABCDEFFEDCBA9876543210", true, false},
        {attrFileCheck, 0, u"0123456789abcdeffedcba987654321", false, false},
        {attrFileCheck, 2, nullptr, true, false},    {attrFileCheck, 3, nullptr, false, true},
    };
    for (const auto& c : cases) {
      testRow r(c.kind, c.op, c.value);
      EXPECT_EQ(cat.matches(&r.c, 1), c.on1) << c.kind << " " << c.op << " utf8 " << utf8;
      EXPECT_EQ(cat.matches(&r.c, 2), c.on2) << c.kind << " " << c.op << " utf8 " << utf8;
    }
  }
}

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
      bool answer;
    } cases[] = {
        {attrName, 3, u"caf\u00e9.DOC", 0, true}, {attrName, 1, u"old", 0, true},
        {attrName, 0, u"draft", 0, false},        {attrName, 9, nullptr, 9, true},
        {attrComment, 3, u"DRAFT", 0, true},      {attrComment, 7, nullptr, 0, true},
        {attrComment, 10, nullptr, 4, true},      {attrVersion, 1, u"2.1", 0, true},
        {attrVersion, 8, nullptr, 5, true},       {attrVersion, 0, u"Caf", 0, false},
    };
    for (const auto& c : cases) {
      testRow r(c.kind, c.op, c.value);
      r.c.number = c.number;
      EXPECT_EQ(cat.matches(&r.c, 1), c.answer) << c.kind << " " << c.op << " utf8 " << utf8;
    }
  }
}

}  // namespace
