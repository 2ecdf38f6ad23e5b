/*
 * Builds IPTC records from a structure of texts and reads them back through the accessors,
 * checking texts, cut lengths, status values, rating bits, dates, merged keywords, offsets and
 * storage in an FDA entry. The helper texts owns the input blocks and record owns the built bytes,
 * so scope frees both. A record can also wrap hand-edited bytes, which is how damaged and old
 * records are made. The fixture turns tag sorting off before a test and releases the option record
 * after it, because expected list orders depend on that option.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/byteOrder.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/iptcReader.h"
#include "hexBytes.h"
#include "strBlocks.h"

namespace {

using testenv::hex;

// The text is copied before the release because the view points into the block. The block comes by
// value, so the caller's own variable still names freed memory and must be filled again before it
// is read.
std::u16string taken(strBlock s) {
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

// A structure whose texts the test sets, released at the end.
struct texts {
  texts() = default;
  ~texts() {
    for (strBlock& b : s.texts) memFreeDA(&b);
  }
  texts& set(uint32_t slot, std::u16string_view t) {
    // The old block is released first, so a slot can be set twice without losing memory.
    memFreeDA(&s.texts[slot]);
    s.texts[slot] = strFromView(t);
    return *this;
  }
  iptcStrings s{};
};

// A built record, freed at the end.
struct record {
  // The build takes a pointer and may write to the structure: a rating of 9 comes back as 5.
  explicit record(iptcStrings* s) : block(iptcBuildRecord(s)) {}
  explicit record(std::string bytes) : bytes_(std::move(bytes)) {}
  ~record() { memFreeDA(&block); }
  // A built block wins over the bytes. When the build yields no data, both accessors fall back to
  // the empty string, so size() gives 0.
  const uint8_t* data() const { return block.data ? block.data : reinterpret_cast<const uint8_t*>(bytes_.data()); }
  uint32_t size() const { return block.data ? uint32_t(block.count) : uint32_t(bytes_.size()); }
  std::string bytes() const { return std::string(reinterpret_cast<const char*>(data()), size()); }
  // The code's text ("(none)" when none was written) and status.
  std::pair<std::u16string, int16_t> field(uint32_t code, uint32_t maxChars = 0, int32_t format = -1) const {
    strBlock out{};
    int16_t st = iptcGetField(data(), size(), code, &out, maxChars, format);
    // The capacity separates an empty text that was written from no text at all, which is why the
    // tables expect u"" in some rows and "(none)" in others.
    std::u16string t = out.capacity ? taken(out) : u"(none)";
    return {t, st};
  }
  DA block{};
  std::string bytes_;
};

// The tag lists keep their order unless a test sorts them (the option is on
// by default).
class IptcRecord : public ::testing::Test {
 protected:
  void SetUp() override { optSetBool(prfSortTags, 0); }
  void TearDown() override { optReleaseRecord(); }
};

// A leap day with a time other than midnight, so field 117 shows both date and time.
const rwTime kCreated = cnvFields2RwTime(2024, 2, 29, 13, 30, 0);

void fill(texts* t) {
  t->set(iptcCaption, u"Line one\r\nLine two")
      .set(iptcObjectName, u"Title")
      .set(iptcCaptionWriter, u"Writer")
      .set(iptcHeadline, u"Headline")
      .set(iptcInstructions, u"Do this\nthen that")
      .set(iptcByline, u"Anna Author")
      .set(iptcBylineTitle, u"Photographer")
      .set(iptcCredit, u"Credit")
      .set(iptcSource, u"Source")
      .set(iptcCity, u"Köln")
      .set(iptcState, u"NRW")
      .set(iptcCountry, u"Germany")
      .set(iptcTransmission, u"REF-1")
      .set(iptcCategories, u"Zeta\rAlpha")
      .set(iptcKeywords, u"kiwi\rapple\rBanana")
      .set(iptcCopyright, u"© 2024")
      .set(iptcColorProfile, u"sRGB")
      .set(iptcUsageTerms, u"Use\r\nfreely")
      .set(iptcLocation, u"Old Town")
      .set(iptcPersons, u"Zoe\r\nAdam")
      .set(iptcCustomFields, u"mood=calm\rlight=soft")
      .set(iptcHierarchicalKeywords, u"Places|Europe\rPlaces|Europe|Germany");
  t->s.urgency = 3;
  t->s.rating = 4;
  t->s.created = kCreated;
}

TEST_F(IptcRecord, EveryFieldCodeOfAFullRecord) {
  texts t;
  fill(&t);
  record r(&t.s);
  ASSERT_GT(r.size(), 68u);
  // The merged list is sorted without regard to case even though the option is off, and the path
  // "Places|Europe" is gone because its child follows it.
  std::u16string allKeywords = u"apple\rBanana\rkiwi\rPlaces|Europe|Germany";
  // A maxChars of 0 means no cut. Codes 120 and 126 obey the cut, while 123 and 139 return the
  // whole text despite it. A line break becomes one blank in 122 but two in 126. Codes that name
  // no field write nothing and return stInvalid.
  struct row {
    uint32_t code, maxChars;
    std::u16string want;
    int16_t status;
  } rows[] = {
      {0, 0, u"Line one\r\nLine two", 0},
      {0, 5, u"Line ", 0},
      {1, 0, u"Title", 0},
      {9, 0, u"Köln", 0},
      {13, 0, u"Zeta\rAlpha", 0},
      {14, 0, u"kiwi\rapple\rBanana", 0},
      {15, 0, u"© 2024", 0},
      {16, 0, u"sRGB", 0},
      {116, 0, u"3", 0},
      {116, 0, u"3", 0},
      {117, 0, taken(strFromRwTime(kCreated, cnvDateShortTime, false)), 0},
      {118, 0, taken(strFromRwTime(kCreated, cnvDateDayMonth, false)), 0},
      {120, 0, u"apple;Banana;kiwi;Places|Europe|Germany", 0},
      {120, 5, u"apple", 0},
      {121, 0, u"Zeta;Alpha", 0},
      {122, 0, u"Line one Line two", 0},
      {123, 2, u"sRGB", 0},
      {124, 0, u"Old Town", 0},
      {125, 0, u"Use\r\nfreely", 0},
      {126, 0, u"Use  freely", 0},
      {126, 4, u"Use ", 0},
      {127, 0, u"★★★★☆", 0},
      {128, 0, u"★★★★☆", 0},
      {129, 0, u"Do this then that", 0},
      {130, 0, u"4", 0},
      {131, 0, u"kiwi\rapple\rBanana", 0},
      {135, 0, u"Zoe\r\nAdam", 0},
      {136, 0, u"Zoe;Adam", 0},
      {137, 0, u"mood=calm\rlight=soft", 0},
      {138, 0, u"Places|Europe\rPlaces|Europe|Germany", 0},
      {139, 3, allKeywords, 0},
      {140, 0, u"mood=calm;light=soft", 0},
      {17, 0, u"(none)", stInvalid},
      {119, 0, u"(none)", stInvalid},
      {132, 0, u"(none)", stInvalid},
      {141, 0, u"(none)", stInvalid},
  };
  for (const row& w : rows) {
    auto [text, status] = r.field(w.code, w.maxChars);
    EXPECT_EQ(text, w.want) << w.code << " cut " << w.maxChars;
    EXPECT_EQ(status, w.status) << w.code;
  }
  // Passing a format replaces the default date style that -1 selects.
  EXPECT_EQ(r.field(117, 0, cnvDateDigitsYmd).first, u"20240229");

  // With the option that sorts tags, the lists come sorted.
  optSetBool(prfSortTags, 1);
  EXPECT_EQ(r.field(13).first, u"Alpha\rZeta");
  EXPECT_EQ(r.field(14).first, u"apple\rBanana\rkiwi");
  EXPECT_EQ(r.field(121).first, u"Alpha;Zeta");
  EXPECT_EQ(r.field(131).first, u"apple\rBanana\rkiwi");
  EXPECT_EQ(r.field(136).first, u"Adam;Zoe");
  // Field 135 keeps its stored order even with sorting on; only its one-line form, 136, is sorted.
  EXPECT_EQ(r.field(135).first, u"Zoe\r\nAdam");
}

TEST_F(IptcRecord, EmptyFieldsAndMissingRecords) {
  texts t;
  t.s.rating = 3;
  record r(&t.s);
  ASSERT_EQ(r.size(), 68u);
  // With no texts the record is just its header: the total 0x44 is 68, and the closing flags 0007
  // hold rating 3 in bits 1 to 3 (3 * 2 = 6) plus bit 0.
  EXPECT_EQ(hex(r.data(), 68), "69707431" "00000000" "00000044" "0000" "00000000" "0010" + std::string(88, '0') +
                                   "0000" "0007");
  // Absent values differ by code: some write an empty text, others leave the output untouched, and
  // the status may be 0, -1 or -2. Callers can see these differences, so the exact pairs are
  // pinned here.
  struct row {
    uint32_t code;
    std::u16string want;
    int16_t status;
  } rows[] = {
      {0, u"", -1},       {16, u"", -1},      {116, u"(none)", -1}, {117, u"(none)", -1}, {118, u"", 0},
      {120, u"", 0},      {121, u"(none)", -1}, {122, u"(none)", -1}, {123, u"(none)", -2}, {126, u"(none)", -2},
      {127, u"★★★☆☆", 0},   {131, u"(none)", -1}, {135, u"(none)", -2}, {139, u"(none)", -1}, {140, u"(none)", -2},
  };
  for (const row& w : rows) {
    auto [text, status] = r.field(w.code);
    EXPECT_EQ(text, w.want) << w.code;
    EXPECT_EQ(status, w.status) << w.code;
  }
  // Records that read as missing: none, shorter than the header, lengths that
  // overrun the total or the total the entry.
  texts one;
  one.set(iptcCaption, u"caption");
  record good(&one.s);
  std::string overrun = good.bytes();
  // The caption has 7 bytes; a stated length of 8 reaches one byte past the record's end.
  putBE16(reinterpret_cast<uint8_t*>(overrun.data()) + iptFieldLengths, 8);
  std::string longTotal = good.bytes();
  putBE32(reinterpret_cast<uint8_t*>(longTotal.data()) + iptTotal, 8);
  for (const std::string& bad : {std::string(), good.bytes().substr(0, 67), overrun, longTotal,
                                 good.bytes().substr(0, good.size() - 1)}) {
    record r2(bad);
    EXPECT_EQ(r2.field(0), std::make_pair(std::u16string(), int16_t(-1))) << bad.size();
    // A missing record gives an empty text here, whereas a valid record without keywords writes
    // none. The status is -1 in both cases.
    EXPECT_EQ(r2.field(139), std::make_pair(std::u16string(), int16_t(-1))) << bad.size();
    iptcStrings h{};
    iptcGetHeader(r2.data(), r2.size(), &h);
    // The structure starts zeroed, and a rejected record must leave no flags behind.
    EXPECT_EQ(h.flags, 0);
  }
  texts none;
  record empty(&none.s);
  // Without texts, rating or date no record is built at all.
  EXPECT_EQ(empty.block.count, 0u);
  EXPECT_FALSE(iptcHasContent(none.s));
  none.set(iptcHierarchicalKeywords, u"only a path");  // builds, but is no content to store
  EXPECT_FALSE(iptcHasContent(none.s));
  record path(&none.s);
  EXPECT_GT(path.size(), 68u);
  EXPECT_EQ(path.field(iptcFieldStars), std::make_pair(std::u16string(), int16_t(0)));  // rating 0
  // For rating 0 the two star fields part ways: one is empty, the other shows five hollow stars.
  EXPECT_EQ(path.field(iptcFieldFiveStars).first, u"☆☆☆☆☆");
}

TEST_F(IptcRecord, RatingsAndOldRecords) {
  texts t;
  t.s.rating = 9;
  record r(&t.s);
  // The build limits the rating to 5 and writes that back, so the flags become 5 * 2 + 1 = 11.
  EXPECT_EQ(t.s.rating, 5);
  EXPECT_EQ(getBE16(r.data() + iptFlags), 11);
  std::string b = r.bytes();
  uint8_t* p = reinterpret_cast<uint8_t*>(b.data());
  // The surrounding bits are filled to show that only bits 1 to 3 change. A rating of -2 counts as
  // 0 and turns the last digit D (1101) into 1 (0001); rating 3 then makes it 7 (0111).
  putBE16(p + iptFlags, 0xABCD);
  iptcSetRating(p, uint32_t(b.size()), -2);
  EXPECT_EQ(getBE16(p + iptFlags), 0xABC1);
  iptcSetRating(p, uint32_t(b.size()), 3);
  EXPECT_EQ(getBE16(p + iptFlags), 0xABC7);

  // An old record: 8-bit fields (flag bit 0 clear), blocks still UTF-8.
  texts one;
  // The city is the first text in the record, so its second byte lies at iptHeaderSize + 1. The
  // underscore holds one byte's place there, which keeps the lengths valid when the 8-bit letter
  // is put in.
  one.set(iptcCity, u"K_ln").set(iptcLocation, u"Köln");
  record old(&one.s);
  std::string o = old.bytes();
  putBE16(reinterpret_cast<uint8_t*>(o.data()) + iptFlags, 0);
  o[iptHeaderSize + 1] = '\xf6';  // the 8-bit ö
  record oldRecord(o);
  EXPECT_EQ(oldRecord.field(iptcCity).first, u"Köln");
  // The location is read as UTF-8 even though the cleared flag makes the city 8-bit.
  EXPECT_EQ(oldRecord.field(iptcFieldLocation).first, u"Köln");
}

TEST_F(IptcRecord, CreationDatesAndLines) {
  texts t;
  t.set(iptcCaption, u"two\r\nlines").set(iptcUsageTerms, u"a\r\nb");
  t.s.created = cnvFields2RwTime(2020, 1, 2, 0, 0, 0);
  record midnight(&t.s);
  // At exactly midnight only the date is shown, as a date without a time is stored that way.
  EXPECT_EQ(midnight.field(117).first, taken(strFromRwTime(t.s.created, cnvDateShort, false)));
  EXPECT_EQ(midnight.field(122).first, u"two lines");
  EXPECT_EQ(midnight.field(126).first, u"a  b");
  EXPECT_EQ(iptcRecordDate(midnight.data(), midnight.size()), t.s.created);
  EXPECT_EQ(iptcRecordDate(nullptr, 0), 0u);
  // One unit later it is no longer midnight, and the time joins the date.
  t.s.created += 1;
  record minute(&t.s);
  EXPECT_EQ(minute.field(117).first, taken(strFromRwTime(t.s.created, cnvDateShortTime, false)));
}

TEST_F(IptcRecord, MergedKeywords) {
  // A path drops out when its child comes after it, but stays when the child comes first, as "A|B"
  // after "A|B|C" does. A plain keyword that is a part of some path, such as "Germany" or "A",
  // drops out too.
  struct row {
    std::u16string paths, keywords, want;
  } rows[] = {
      {u"Places|Europe\rPlaces|Europe|Germany", u"Germany\rBeach", u"Beach\rPlaces|Europe|Germany"},
      {u"Art\rArtists", u"", u"Art\rArtists"},  // a plain prefix is no parent path
      {u"A|B|C\rA|B", u"A\rx", u"A|B\rA|B|C\rx"},
      {u"", u"one\rtwo", u"one\rtwo"},
      {u"places|europe\rPlaces|Europe", u"", u"places|europe"},  // lines equal but for case drop out
  };
  for (const row& w : rows) {
    texts t;
    t.set(iptcHierarchicalKeywords, w.paths).set(iptcKeywords, w.keywords);
    record r(&t.s);
    EXPECT_EQ(r.field(iptcFieldAllKeywords).first, w.want) << std::string(w.paths.begin(), w.paths.end());
  }
}

TEST_F(IptcRecord, FieldOffsetsAndPairs) {
  texts t;
  t.set(0, u"12").set(3, u"abc").set(15, u"z").set(iptcColorProfile, u"cp").set(iptcLocation, u"loc");
  t.set(iptcUsageTerms, u"u").set(iptcPersons, u"pp").set(iptcCustomFields, u"c").set(iptcHierarchicalKeywords, u"h");
  record r(&t.s);
  // An offset is the sum of the text lengths before the field: code 4 starts at 2 + 3 = 5, and
  // location at 6 + 2 = 8. Two codes for one text share an offset, as 125 and 126 do. Codes
  // without a text of their own, and unknown ones, give 0.
  struct row {
    uint32_t code, offset;
  } rows[] = {{0, 0}, {1, 2}, {4, 5}, {15, 5}, {16, 6}, {123, 6}, {124, 8}, {125, 11}, {126, 11},
              {135, 12}, {136, 12}, {137, 14}, {138, 15}, {116, 0}, {139, 0}, {500, 0}};
  for (const row& w : rows) EXPECT_EQ(iptcFieldOffset(r.data(), r.size(), w.code), w.offset) << w.code;

  struct pair {
    std::u16string text, key, keyEq, value;
  } pairs[] = {{u"a=b=c", u"a", u"a=", u"b=c"}, {u"=x", u"", u"=", u"x"}, {u"plain", u"plain", u"plain=", u""}};
  // The first equals sign splits the pair. Without one the whole text is the key, the value is
  // empty, and the form with the sign still gets it appended.
  for (const pair& p : pairs) {
    ownedBlock text(p.text);
    strBlock out{};
    iptcKeyOfPair(&out, text.s, false);
    EXPECT_EQ(taken(out), p.key);
    iptcKeyOfPair(&out, text.s, true);
    EXPECT_EQ(taken(out), p.keyEq);
    iptcValueOfPair(&out, text.s);
    EXPECT_EQ(taken(out), p.value);
  }
  texts e;
  e.set(iptcCaption, u"Tom &amp; Jerry &#233;");
  record entities(&e.s);
  strBlock out{};
  // The last argument chooses whether character entities are decoded; the record itself keeps them
  // as they were set.
  EXPECT_EQ(iptcGetFieldText(&out, entities.data(), entities.size(), iptcCaption, true), 0);
  EXPECT_EQ(taken(out), u"Tom & Jerry é");
  EXPECT_EQ(iptcGetFieldText(&out, entities.data(), entities.size(), iptcCaption, false), 0);
  EXPECT_EQ(taken(out), u"Tom &amp; Jerry &#233;");
}

TEST_F(IptcRecord, LongTextsAreCutAtACharacter) {
  logCapture log(1);
  texts t;
  t.set(iptcCaption, std::u16string(40000, u'é'));  // 80,000 bytes
  record r(&t.s);
  // The length field has 16 bits, and this letter takes two bytes in UTF-8. The limit of 65535
  // would split a letter, so the cut falls at 65534 bytes, which is 32767 letters. The cut is
  // logged once.
  EXPECT_EQ(getBE16(r.data() + iptFieldLengths), 65534);
  EXPECT_EQ(r.field(0).first, std::u16string(32767, u'é'));
  EXPECT_EQ(log.all().size(), 1u);
}

// The tagged values of item 0, key 4.
std::string taggedText(FDA* f) {
  uint32_t length = 0;
  uint8_t* data = nullptr;
  const uint8_t* item = nullptr;
  uint16_t n = 0;
  // Either lookup may fail; both cases give "-", so a test sees a missing entry as a plain
  // mismatch.
  if (memGetFDA(f, 0, fdaTaggedValues, &length, &data) != stOk || memFindTLV(data, length, iptcTagText, &item, &n) != stOk)
    return "-";
  return std::string(reinterpret_cast<const char*>(item), n);
}

TEST_F(IptcRecord, StoreHeaderAndBuildAgain) {
  FDA store{};
  memInitFDA(&store, 256, false);
  texts t;
  fill(&t);
  t.set(iptcTaggedText, u"further text");
  // Built before the store call, because storing releases most of the texts it is given.
  record first(&t.s);
  // The starting value 9 shows that the call really writes these flags.
  uint8_t stored = 9, tagged = 9;
  liveBlocks live;
  EXPECT_EQ(iptcStoreRecord(&t.s, 0, &store, &stored, false, &tagged, nullptr), stOk);
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(tagged, 1);
  EXPECT_EQ(live.delta(), -20);  // slots 0 to 18 and 20 released, 21 to 24 stay the caller's
  EXPECT_EQ(taggedText(&store), "further text");
  uint32_t length = 0;
  uint8_t* data = nullptr;
  ASSERT_EQ(memGetFDA(&store, 0, iptcEntryType, &length, &data), stOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), first.bytes());

  texts back;
  iptcGetHeader(data, length, &back.s);
  EXPECT_EQ(back.s.flags, 9);
  EXPECT_EQ(back.s.rating, 4);
  record again(&back.s);
  // Reading the header into a structure and building from it must give the same bytes, so nothing
  // is lost on the way.
  EXPECT_EQ(again.bytes(), first.bytes());

  // A change replaces the record and the further text.
  texts change;
  change.set(iptcHeadline, u"changed").set(iptcTaggedText, u"new text");
  EXPECT_EQ(iptcStoreRecord(&change.s, 0, &store, &stored, true, nullptr, nullptr), stOk);
  EXPECT_EQ(taggedText(&store), "new text");
  EXPECT_EQ(memCountIDs(&store), 1u);
  // Fetched again because the earlier pointer belongs to the entry that was just replaced.
  ASSERT_EQ(memGetFDA(&store, 0, iptcEntryType, &length, &data), stOk);
  record stored2(std::string(reinterpret_cast<const char*>(data), length));
  EXPECT_EQ(stored2.field(iptcHeadline).first, u"changed");

  // Into a list of tagged values; nothing to store leaves the texts.
  TLVBuffer tags{};
  texts listed;
  listed.set(iptcCity, u"x").set(iptcTaggedText, u"in the list");
  // With a list given, the further text goes there. The test frees the list's buffer itself.
  iptcStoreRecord(&listed.s, 0, &store, &stored, false, nullptr, &tags);
  const uint8_t* item = nullptr;
  uint16_t n = 0;
  ASSERT_EQ(memFindTLV(tags.data, tags.used, iptcTagText, &item, &n), stOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(item), n), "in the list");
  free(tags.data);
  texts nothing;
  nothing.set(iptcCustomFields, u"");
  stored = 9;
  EXPECT_EQ(iptcStoreRecord(&nothing.s, 0, &store, &stored, false, nullptr, nullptr), stOk);
  // Having nothing to store is no error: the status is stOk and the flag turns 0.
  EXPECT_EQ(stored, 0);
  memFreeFDA(&store);
}

}  // namespace
