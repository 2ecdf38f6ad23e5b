/*
 * Runs the database's item functions against the real IPTC and media-info readers, on a test
 * catalog of two items. The fixture registers the readers before each test and takes them out
 * afterwards. One test fills item 1, takes its metadata text and applies it to item 2, so that
 * reading and writing both pass through the registered routines. The other loads hand-built media
 * records and reads a frame rate and a codec name back.
 */
#include "catalogmedia/imageDbHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemIptc.h"
#include "database/dbItemValues.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "readers/image/iptcReader.h"
#include "readers/image/mediaInfo.h"

namespace {

class ImageDbHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    imageInstallDbHooks();
    cat_ = dbTestAdd(dbTestHeader());
    dbTestLoadItems(cat_, {{1, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}});
  }
  void TearDown() override {
    // The registration lives outside the fixture and would otherwise outlast the test.
    dbSetImageReaderHooks(nullptr);
    dbSetMediaReaderHooks(nullptr);
  }
  std::string meta(uint32_t item) {
    Token t{tokenKindItem, 0, cat_, item, 0};
    return dbTestUtf8(dbItemMetaText(&t, metaAll));
  }
  std::string field(uint32_t item, uint32_t code) {
    uint8_t* rec = nullptr;
    uint32_t len = 0;
    strBlock s{};
    // Reads the stored record directly instead of through the metadata text. When the item has no
    // record, rec stays null, the free does nothing and the result is an empty text.
    if (dbItemData(cat_, item, ieIptc, &rec, &len) == stOk) iptcGetField(rec, len, code, &s, 0, -1);
    std::free(rec);
    return dbTestUtf8(s);
  }
  dbTestStorage storage_;
  uint32_t cat_ = 0;
};

// The metadata text of one item, applied to another through the IPTC
// record's own routines, gives the same text.
TEST_F(ImageDbHooks, AMetadataTextAppliedToAnotherItemReproducesIt) {
  const struct {
    uint32_t code;
    const char16_t* value;
  } fields[] = {{0, u"Harbour <dawn>"}, {1, u"Object"},      {2, u"Writer"},   {3, u"Headline"},  {4, u"Instr."},
                {5, u"By-line"},        {6, u"Title"},       {7, u"Credit"},   {8, u"Source"},    {9, u"Bern"},
                {10, u"BE"},            {11, u"CH"},         {13, u"Travel"},  {139, u"Places|Bern"}, {15, u"(c) me"},
                {124, u"Old town"},     {125, u"None"},      {135, u"Ann"},    {2012, u"Ref"},    {137, u"Mood=calm"},
                {2141, u"Alt"},         {2142, u"Long text"}, {2170, u"Street 1"}, {2175, u"+41"}};
  for (const auto& f : fields)
    ASSERT_EQ(dbSetItemIptcText(cat_, 1, f.code, strFromView(f.value, true)), stOk) << f.code;
  ASSERT_EQ(dbSetItemIptc(cat_, 1, 4), stOk);
  ASSERT_EQ(dbSetItemIptcField(cat_, 1, cnvFields2RwTime(2021, 6, 30, 12, 15, 0)), stOk);
  EXPECT_EQ(dbItemIptcBits(cat_, 1), 4);
  std::string keywords = field(1, iptcKeywords);
  for (char& c : keywords) c = c == '\r' ? '\n' : c;  // one keyword a line
  // The path "Places|Bern" appears among the flat keywords as its two parts, Bern first.
  EXPECT_EQ(keywords, "Bern\nPlaces");
  EXPECT_EQ(field(1, iptcFieldHierarchicalKeywords), "Places|Bern");

  const std::string source = meta(1);
  // Shows that the source text carries real data, so the comparison of the two items cannot pass
  // on two empty texts.
  EXPECT_NE(source.find("<xmpRating>4</xmpRating>"), std::string::npos);
  Token target{tokenKindItem, 0, cat_, 2, 0};
  strBlock text = strFromUtf8(source);
  strSetTempMark(&text);
  ASSERT_EQ(dbApplyTextToToken(&target, text), stOk);
  EXPECT_EQ(meta(2), source);
  EXPECT_EQ(dbItemIptcBits(cat_, 2), 4);
  EXPECT_TRUE(dbItemHasAnnotations(cat_, 2));
  EXPECT_TRUE(dbItemHasIptc(&target));
}

// The movie's frame rate and the audio codec names reach the database
// through the media-info routines.
TEST_F(ImageDbHooks, MovieValuesAndCodecNames) {
  mediaInfoRecord movie = miNewRecord(mtMKV);
  movie.setWord8(25);
  std::string stream(16, '\0');
  const uint32_t values[] = {0x61616320, 0, 6, 48000};  // "aac ", no language, 6 channels
  // Writes each value with its lowest byte first: 48000 is 0xBB80 and becomes 80 BB 00 00.
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) stream[i * 4 + b] = char(values[i] >> (8 * b));
  std::string tagged(4, '\0');
  // The tag sits in the upper 16 bits and the payload's length in the lower: four values of 4
  // bytes make 16.
  const uint32_t header = uint32_t(tvAudioStreams) << 16 | 16;
  std::memcpy(tagged.data(), &header, 4);
  tagged += stream;
  dbTestLoadItems(cat_, {{1, 0, 0, 0, 0, 0, 0, 0}},
                  {{1, ieMediaInfo, std::string(reinterpret_cast<const char*>(movie.bytes), miRecordSize)},
                   {1, ieTagged, tagged}});
  Token t{tokenKindItem, 0, cat_, 1, 0};
  EXPECT_EQ(dbItemFrameRate(&t), 25);
  EXPECT_EQ(dbTestUtf8(dbItemAudioText(&t)).substr(0, 4), "AAC,");
}

}  // namespace
