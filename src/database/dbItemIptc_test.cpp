#include "database/dbItemIptc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/conversion.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"

// The readers' parsed record as the stand-in readers below keep it.
struct iptcStrings {
  // Indexed by the result of slotOfCode. The highest slot is 24, hence 25 entries; 19, 21 and 23
  // belong to no code and stay empty.
  std::string slots[25];
  uint32_t date = 0;
  // Bit 0 is set from the start and the rating bits are 0, so a fresh record counts as unrated.
  uint16_t flags = 1;
};

namespace {

// Stand-ins for the image readers: the stored record in its designed layout
// (big-endian, 68-byte header, texts 0-15 then the blocks of slots 16, 18,
// 17, 20, 22, 24), with the field codes the database uses.
constexpr int kBlockSlots[6] = {16, 18, 17, 20, 22, 24};

// Reads without a length check; parse and the rating setter refuse records under 68 bytes before
// they call it.
uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void wr16(uint8_t* p, uint32_t v) { p[0] = static_cast<uint8_t>(v >> 8), p[1] = static_cast<uint8_t>(v); }
void wr32(uint8_t* p, uint32_t v) { wr16(p, v >> 16), wr16(p + 2, v); }

// Codes 14 and 139 share slot 14. Codes that are no stored texts, such as the rating (130) and the
// date (117), give -1.
int slotOfCode(uint32_t code) {
  if (code <= 15) return static_cast<int>(code);
  switch (code) {
    case 123: return 16;
    case 124: return 18;
    case 125: return 17;
    case 135: return 20;
    case 137: return 22;
    case 138: return 24;
    case 139: return 14;
    default: return -1;
  }
}

DA build(const iptcStrings& p) {
  DA out{};
  std::string texts;
  for (int i = 0; i < 16; ++i) texts += p.slots[i];
  for (int s : kBlockSlots) texts += p.slots[s];
  memInitDA(&out, 1, 68 + texts.size(), false);
  uint8_t* r = out.data;
  std::memcpy(r, "ipt1", 4);
  wr32(r + 4, static_cast<uint32_t>(texts.size()));
  wr32(r + 8, 68);
  wr32(r + 14, p.date);
  wr16(r + 18, 16);
  for (int i = 0; i < 16; ++i) wr16(r + 20 + 2 * i, static_cast<uint32_t>(p.slots[i].size()));
  // The order of kBlockSlots fixes the offsets the database relies on: slot 18 (location) is
  // second and lands at 54, slot 22 (custom fields) is fifth and lands at 60.
  for (int b = 0; b < 6; ++b) wr16(r + 52 + 2 * b, static_cast<uint32_t>(p.slots[kBlockSlots[b]].size()));
  wr16(r + 66, p.flags);
  std::memcpy(r + 68, texts.data(), texts.size());
  out.count = 68 + texts.size();
  return out;
}

iptcStrings* parse(const uint8_t* r, uint32_t len) {
  auto* p = new iptcStrings;
  // A missing or short record gives an object without texts and not null, so callers can go on to
  // set texts in it.
  if (!r || len < 68) return p;
  p->date = uint32_t(rd16(r + 14)) << 16 | rd16(r + 16);
  p->flags = rd16(r + 66);
  size_t off = 68;
  auto take = [&](int slot, uint16_t n) {
    // A text that would run past the end stays empty. The offset moves on regardless, so the texts
    // after it lie beyond the end as well and stay empty too.
    if (off + n <= len) p->slots[slot].assign(reinterpret_cast<const char*>(r + off), n);
    off += n;
  };
  // The order must be that of build, because the texts have no separators and are found just by
  // adding up lengths.
  for (int i = 0; i < 16; ++i) take(i, rd16(r + 20 + 2 * i));
  for (int b = 0; b < 6; ++b) take(kBlockSlots[b], rd16(r + 52 + 2 * b));
  return p;
}

void installReaders() {
  dbImageReaderHooks h{};
  h.iptcNewRecord = [](DA* out) -> statusCode {
    *out = build(iptcStrings{});
    return stOk;
  };
  h.iptcSetRating = [](uint8_t* r, uint32_t len, int32_t rating) -> statusCode {
    if (len < 68) return stFail;
    // The mask clears bits 1 to 3 and keeps the rest: flags 1 with rating 5 becomes 1 | 10 = 11.
    wr16(r + 66, (rd16(r + 66) & ~0xEu) | static_cast<uint32_t>(rating) << 1);
    return stOk;
  };
  h.iptcGetHeader = [](const uint8_t* r, uint32_t len) { return parse(r, len); };
  h.iptcSetText = [](iptcStrings* p, uint32_t code, strBlock text) -> statusCode {
    const int slot = slotOfCode(code);
    if (slot >= 0) p->slots[slot] = strViewToUtf8(strView(text));
    // The setter takes over its string and frees it, which is why dbIptcRecordWithText passes
    // duplicates.
    memFreeDA(&text);
    return stOk;
  };
  h.iptcBuildRecord = [](iptcStrings* p, DA* out) -> statusCode {
    // Bit 0 of the flags is shifted out, so a record with no date, rating or text builds to an
    // empty block. This drives the path that puts an empty record in its place.
    bool any = p->date || (p->flags >> 1);
    for (const auto& s : p->slots) any = any || !s.empty();
    *out = any ? build(*p) : DA{};
    return stOk;
  };
  h.iptcFreeParsed = [](iptcStrings* p) { delete p; };
  h.iptcGetField = [](const uint8_t* r, uint32_t len, uint32_t code, strBlock* out, uint32_t, int32_t) -> int16_t {
    iptcStrings* p = parse(r, len);
    std::string text;
    // Both values differ from stOk, so dbItemMetaText writes no element for an empty field.
    int16_t empty = code >= 123 && code != 130 && code != 139 ? -2 : -1;
    if (code == 130 && (p->flags >> 1) & 7) text = std::to_string((p->flags >> 1) & 7);
    if (code == 117 && p->date) text = dbTestUtf8(strFromRwTime(p->date, cnvDateDotsTime, false));
    if (slotOfCode(code) >= 0) text = p->slots[slotOfCode(code)];
    // The paths win over the split keywords, so a metadata text carries "a|b" and the target can
    // split it again.
    if (code == 139 && !p->slots[24].empty()) text = p->slots[24];  // the keywords with their paths
    delete p;
    *out = strFromUtf8(text);
    if (!out->data) *out = strFromView(std::u16string_view());
    return text.empty() ? empty : stOk;
  };
  dbSetImageReaderHooks(&h);
}

class IptcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installReaders();
    id_ = dbTestAdd(dbTestHeader());
    dbTestLoadItems(id_, {{1, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0, 0}});
    // Loading may leave marks of its own; they are cleared so that a test sees those of its own
    // calls.
    dbGetCatPtr(id_)->changedFlags = 0;
  }
  void TearDown() override { dbSetImageReaderHooks(nullptr); }
  Token item(uint32_t i) const { return Token{tokenKindItem, 0, id_, i, 0}; }
  // Gives an empty string both for an item without a record and for an empty field, so it cannot
  // tell the two apart.
  std::string field(uint32_t i, uint32_t code) {
    uint8_t* rec = nullptr;
    uint32_t len = 0;
    std::string text;
    if (dbItemData(id_, i, ieIptc, &rec, &len) == stOk) {
      strBlock s{};
      dbImageReaders().iptcGetField(rec, len, code, &s, 0, -1);
      text = dbTestUtf8(s);
    }
    std::free(rec);
    return text;
  }
  std::string meta(uint32_t i, uint32_t mode) {
    Token t = item(i);
    return dbTestUtf8(dbItemMetaText(&t, mode));
  }
  dbTestStorage storage_;
  uint32_t id_ = 0;
};

strBlock text(const char16_t* s) { return strFromView(s, true); }

TEST_F(IptcTest, RatingIsClampedAndARecordMadeFirst) {
  EXPECT_EQ(dbItemIptcBits(id_, 1), -1);  // no record yet
  EXPECT_EQ(dbSetItemIptc(id_, 1, 7), stOk);
  EXPECT_EQ(dbItemIptcBits(id_, 1), 5);
  EXPECT_TRUE(dbItemFlags(id_, 1) & itemFlagMetadata);
  // Exact equality: both marks must be there and no other.
  EXPECT_EQ(dbCatChangedFlags(id_), catChangedItems | catChangedItemData);
  EXPECT_EQ(dbSetItemIptc(id_, 1, -2), stOk);
  EXPECT_EQ(dbItemIptcBits(id_, 1), 0);
  EXPECT_EQ(dbSetItemIptcField(id_, 1, 0x01020304), stOk);
  uint8_t* rec = nullptr;
  uint32_t len = 0;
  ASSERT_EQ(dbItemData(id_, 1, ieIptc, &rec, &len), stOk);
  // Read from the raw bytes to pin the big-endian order at offset 14.
  EXPECT_EQ(rd16(rec + 14), 0x0102);
  EXPECT_EQ(rd16(rec + 16), 0x0304);
  std::free(rec);
  EXPECT_EQ(dbSetItemIptc(id_, 77, 1), stNotFound);
  EXPECT_EQ(dbSetItemIptc(dbNoCatalog, 1, 1), stNotFound);
  EXPECT_EQ(dbSetItemIptcText(id_, 77, 0, text(u"x")), stNotFound);
}

TEST_F(IptcTest, KeywordsAreSplitAtBars) {
  EXPECT_EQ(dbSetItemIptcText(id_, 1, 139, text(u"zebra|Ant|mole")), stOk);
  EXPECT_EQ(field(1, 14), "Ant\nmole\nzebra");
  EXPECT_EQ(field(1, 138), "zebra|Ant|mole");
  // 2139 is the field id of code 139; the text without a bar must also empty the paths left by the
  // call before.
  EXPECT_EQ(dbSetItemIptcText(id_, 1, 2139, text(u"single")), stOk);
  EXPECT_EQ(field(1, 14), "single");
  EXPECT_EQ(field(1, 138), "");
  // A field id works as its code.
  EXPECT_EQ(dbSetItemIptcText(id_, 2, 2005, text(u"By")), stOk);
  EXPECT_EQ(field(2, 5), "By");
  EXPECT_TRUE(dbItemFlags(id_, 2) & itemFlagMetadata);
}

TEST_F(IptcTest, ContactTextsAreTaggedValues) {
  dbGetCatPtr(id_)->changedFlags = 0;
  // 2172 is the third contact field, so the text is expected under tagged value 13, two after the
  // first, 11.
  EXPECT_EQ(dbSetItemIptcText(id_, 1, 2172, text(u"Bern")), stOk);
  EXPECT_EQ(dbTestUtf8(dbItemSubText(id_, 1, 13)), "Bern");
  EXPECT_TRUE(dbItemFlags(id_, 1) & itemFlagTagged);
  // The flag is saved with the item table.
  EXPECT_EQ(dbCatChangedFlags(id_), catChangedItems | catChangedItemData);
  uint32_t len = 0;
  EXPECT_EQ(dbItemDataLen(id_, 1, ieIptc, &len), stNotFound);  // the record untouched
}

TEST_F(IptcTest, MetadataTextsByMode) {
  dbSetItemIptcText(id_, 1, 0, text(u"Harbour"));
  const std::string contacts =
      "<xmpContactAddress></xmpContactAddress>\n<xmpContactCity></xmpContactCity>\n"
      "<xmpContactState></xmpContactState>\n<xmpContactZIPCode></xmpContactZIPCode>\n"
      "<xmpContactCountry></xmpContactCountry>\n<xmpContactPhone></xmpContactPhone>\n"
      "<xmpContactEmail></xmpContactEmail>\n<xmpContactWebsite></xmpContactWebsite>\n";
  // Only the caption comes from the record. The contact and description elements appear although
  // they are empty, because those are written without regard to their content.
  EXPECT_EQ(meta(1, metaAll), "<IPTC><xmpCaption>Harbour</xmpCaption>\n" + contacts +
                                  "<xmpAltText></xmpAltText>\n<xmpExtendedDescription></xmpExtendedDescription>\n"
                                  "</IPTC>\n");
  EXPECT_EQ(meta(1, metaPlace), "");
  // 14 is none of the scopes, so the result is empty although the item has a record.
  EXPECT_EQ(meta(1, 14), "");
  dbSetItemIptcText(id_, 1, 10, text(u"Bern"));
  EXPECT_EQ(meta(1, metaPlace), "<IPTC><xmpState>Bern</xmpState>\n</IPTC>\n");
  // Without a record the contact texts alone give nothing.
  dbSetItemSubText(id_, 2, 11, text(u"Street 1"));
  EXPECT_EQ(meta(2, metaContact), "");
  // A caption that begins with "<" starts on a line of its own.
  dbSetItemIptcText(id_, 3, 0, text(u"<b>&"));
  // A reverse search limited to position 0 tests just the beginning of the text.
  EXPECT_EQ(meta(3, metaAll).rfind("<IPTC><xmpCaption>\n&lt;b&gt;&amp;</xmpCaption>\n", 0), 0u);

  Token t = item(1);
  EXPECT_TRUE(dbItemHasIptc(&t));
  // Item 3 has a record with a caption but no place text, so the answer comes from the length
  // words and not from the presence of a record.
  t.id3 = 3;
  EXPECT_FALSE(dbItemHasIptc(&t));
  Token catalog{tokenKindCatalog, 0, id_, 0, 0};
  EXPECT_FALSE(dbItemHasIptc(&catalog));
  EXPECT_FALSE(dbItemHasAnnotations(id_, 1));
  dbSetItemIptcText(id_, 1, 137, text(u"Mood=calm"));
  EXPECT_TRUE(dbItemHasAnnotations(id_, 1));
}

TEST_F(IptcTest, AMetadataTextAppliedToAnotherItemReproducesIt) {
  const struct {
    uint32_t code;
    const char16_t* value;
  } fields[] = {{0, u"Caption & more"}, {1, u"Object"},  {2, u"Writer"},     {3, u"Headline"}, {4, u"Do not crop"},
                {5, u"By-line"},        {6, u"Title"},   {7, u"Credit"},     {8, u"Source"},   {9, u"Bern"},
                {10, u"BE"},            {11, u"CH"},     {13, u"Travel"},    {139, u"a|b"},    {15, u"(c) me"},
                {124, u"Old town"},     {125, u"None"},  {135, u"Ann\nBob"}, {2012, u"Ref"},   {137, u"k=v"},
                {2141, u"Alt"},         {2142, u"Long"}, {2170, u"Street"}, {2177, u"example.org"}};
  for (const auto& f : fields) ASSERT_EQ(dbSetItemIptcText(id_, 1, f.code, text(f.value)), stOk) << f.code;
  dbSetItemIptc(id_, 1, 3);
  dbSetItemIptcField(id_, 1, cnvFields2RwTime(2021, 6, 30, 12, 15, 0));

  const std::string source = meta(1, metaAll);
  Token target = item(2);
  strBlock applied = strFromUtf8(source);
  strSetTempMark(&applied);
  EXPECT_EQ(dbApplyTextToToken(&target, applied), stOk);
  // Comparing the whole texts checks the fields together; the checks below cover what the text
  // shows indirectly, the stored rating and the split keywords.
  EXPECT_EQ(meta(2, metaAll), source);
  EXPECT_EQ(dbItemIptcBits(id_, 2), 3);
  EXPECT_EQ(field(2, 14), "a\nb");
  EXPECT_EQ(field(2, 138), "a|b");
  EXPECT_EQ(dbApplyTextToToken(&target, strFromView(u"", true)), stFail);
}

TEST_F(IptcTest, RecordsShorterThanTheWordsReadCountAsMissing) {
  // The first record has 12 bytes, too few for any word read here. The second has 61 bytes that
  // are not zero, so an unchecked read would report a value; the word at 60 needs 62 bytes and the
  // flags at 66 need 68.
  dbTestLoadItems(id_, {{1, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}},
                  {{1, ieIptc, std::string("ipt1\0\0\0\0\0\0\0\x44", 12)}, {2, ieIptc, std::string(61, '\x7f')}});
  EXPECT_EQ(dbItemIptcBits(id_, 1), -1);
  EXPECT_EQ(dbItemIptcBits(id_, 2), -1);
  EXPECT_FALSE(dbItemHasAnnotations(id_, 1));
  EXPECT_FALSE(dbItemHasAnnotations(id_, 2));  // the word at 60 is cut
  Token t = item(1);
  EXPECT_FALSE(dbItemHasIptc(&t));
  // The two statuses come from different places: stInvalid from the database's own length check,
  // stFail from the readers.
  EXPECT_EQ(dbSetItemIptcField(id_, 1, 5), stInvalid);
  EXPECT_EQ(dbSetItemIptc(id_, 1, 3), stFail);  // the readers refuse a short record
}

TEST_F(IptcTest, ARatingAloneSetsOnlyTheRating) {
  Token t = item(1);
  // Item 1 has no record yet, so applying the rating has to make one; the elements missing from
  // the text must leave their fields empty.
  EXPECT_EQ(dbApplyTextToToken(&t, text(u"<IPTC><xmpRating>3</xmpRating>\n</IPTC>\n")), stOk);
  EXPECT_EQ(dbItemIptcBits(id_, 1), 3);
  EXPECT_EQ(meta(1, metaAll).find("<xmpCaption>"), std::string::npos);
  EXPECT_EQ(field(1, 0), "");
}

}  // namespace
