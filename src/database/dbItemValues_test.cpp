#include "database/dbItemValues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/conversion.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"

namespace {

template <class T>
std::string raw(T v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

class ItemValuesTest : public ::testing::Test {
 protected:
  // Item i of a catalog whose item 1 carries the entries.
  Token with(std::initializer_list<dbTestEntry> entries, uint32_t flags = 0) {
    const uint32_t id = dbTestAdd(dbTestHeader());
    dbTestLoadItems(id, {{1, 0, 0, flags, 0, 0, 0, 0}}, entries);
    return Token{tokenKindItem, 0, id, 1, 0};
  }
  dbTestStorage storage_;
};

TEST_F(ItemValuesTest, Languages) {
  struct row {
    std::string lines;
    std::string text;
    uint32_t count;
  };
  const row rows[] = {
      {"eng", "1 (eng)", 1},       {"und", "1", 1},       {"eng\ndeu\nund", "3 (eng, deu)", 3},
      {"und\nUNK", "2", 2},        {"eng\r\n\r\nfra", "2 (eng, fra)", 2},
  };
  for (const row& r : rows) {
    Token t = with({{1, ieTagged, dbTestTagged(tvLanguages, r.lines)}});
    EXPECT_EQ(dbTestUtf8(dbItemLanguages(&t)), r.text) << r.lines;
    EXPECT_EQ(dbItemLanguageCount(&t), r.count) << r.lines;
  }
  Token none = with({});
  EXPECT_EQ(dbTestUtf8(dbItemLanguages(&none)), "");
  EXPECT_EQ(dbItemLanguageCount(&none), 0u);
}

strBlock codecName(uint32_t code) { return strFromView(code == 0x61632D33 ? u"AC-3" : u"AAC"); }

TEST_F(ItemValuesTest, AudioStreams) {
  dbMediaReaderHooks m{};
  m.miAudioCodecName = codecName;
  dbSetMediaReaderHooks(&m);
  auto stream = [](uint32_t codec, const char* lang, uint32_t channels, uint32_t rate) {
    uint32_t l = 0;
    if (lang) l = uint32_t(uint8_t(lang[0])) << 24 | uint8_t(lang[1]) << 16 | uint8_t(lang[2]) << 8 | uint8_t(lang[3]);
    return raw(codec) + raw(l) + raw(channels) + raw(rate);
  };
  Token t = with({{1, ieTagged,
                   dbTestTagged(tvAudioStreams, stream(0x61632D33, "eng ", 6, 48000) + stream(0, nullptr, 3, 44100) +
                                          stream(0, "de  ", 1, 8000) + "xyz")}});
  EXPECT_EQ(dbItemAudioStreamCount(&t), 3u);
  strBlock grouped = strFromSize(48000, 1);
  const std::string g48 = dbTestUtf8(grouped), g44 = dbTestUtf8(strFromSize(44100, 1));
  EXPECT_EQ(dbTestUtf8(dbItemAudioText(&t)),
            "AC-3, 5.1ch, " + g48 + " Hz (eng)\nAAC, 3ch, " + g44 + " Hz\nAAC, mono, " +
                dbTestUtf8(strFromSize(8000, 1)) + " Hz (de)");
  Token none = with({});
  EXPECT_EQ(dbTestUtf8(dbItemAudioText(&none)), "");
  dbSetMediaReaderHooks(nullptr);
}

TEST_F(ItemValuesTest, FrameRateFromTheTagOrTheVideoRecord) {
  dbMediaReaderHooks m{};
  m.miVideoValue = [](const uint8_t*, uint32_t, uint32_t code) { return code == 328 ? 25.0 : 0.0; };
  dbSetMediaReaderHooks(&m);
  Token tagged = with({{1, ieTagged, dbTestTagged(tvFrameRate, raw(29.97f))}, {1, ieMediaInfo, std::string("\x07\xD1", 2)}});
  EXPECT_NEAR(dbItemFrameRate(&tagged), 29.97, 1e-5);
  Token video = with({{1, ieMediaInfo, std::string("\x07\xD1rest", 6)}});  // type 2001
  EXPECT_EQ(dbItemFrameRate(&video), 25.0);
  Token audio = with({{1, ieMediaInfo, std::string("\x00\x05", 2)}});
  EXPECT_EQ(dbItemFrameRate(&audio), 0.0);
  Token zero = with({{1, ieTagged, dbTestTagged(tvFrameRate, raw(0.0f))}, {1, ieMediaInfo, std::string("\x0B\xB8", 2)}});
  EXPECT_EQ(dbItemFrameRate(&zero), 25.0);  // 3000 is still video
  Token shortRecord = with({{1, ieMediaInfo, std::string("\x07", 1)}});
  EXPECT_EQ(dbItemFrameRate(&shortRecord), 0.0);
  dbSetMediaReaderHooks(nullptr);
}

TEST_F(ItemValuesTest, DocumentSections) {
  const std::string doc =
      "Creator\nAnna\n\nDescription\n\r\n0123456789012345678901234567890123456789Copyright\n"
      "(c) 2020\n\nPublication Date\n2020";
  Token t = with({{1, ieDocText, doc}}, itemFlagDocText);
  EXPECT_EQ(dbTestUtf8(dbItemDocInfo(&t, docCreator, 0)), "Anna");
  EXPECT_EQ(dbTestUtf8(dbItemDocInfo(&t, docDescription, 0)), "0123456789012345678901234567890123456789");
  EXPECT_EQ(dbTestUtf8(dbItemDocInfo(&t, docDescription, 10)), "01234567890\xE2\x80\xA6");  // 11 and U+2026
  EXPECT_EQ(dbTestUtf8(dbItemDocInfo(&t, docCopyright, 0)), "(c) 2020");
  // A copyright label on the line of its text is kept with it.
  Token inline_ = with({{1, ieDocText, "Creator\nA\n\nCopyright 2020 B\nsecond line\n\nrest"}}, itemFlagDocText);
  EXPECT_EQ(dbTestUtf8(dbItemDocInfo(&inline_, docCopyright, 0)), "Copyright 2020 B\nsecond line");
  // A creator without a following blank line gives nothing; without the flag nothing is read.
  Token open = with({{1, ieDocText, "Creator\nA"}}, itemFlagDocText);
  EXPECT_EQ(dbTestUtf8(dbItemDocInfo(&open, docCreator, 0)), "");
  Token unflagged = with({{1, ieDocText, doc}});
  EXPECT_EQ(dbTestUtf8(dbItemDocInfo(&unflagged, docCreator, 0)), "");
  EXPECT_EQ(dbTestUtf8(dbItemDocInfo(&t, 73, 0)), "");
}

TEST_F(ItemValuesTest, RecordingDateAndExifRationals) {
  packedDate d{2021, 6, 30, 12, 15, 0, 0};
  Token dated = with({{1, ieTagged, dbTestTagged(tvRecordingDate, raw(d))}});
  EXPECT_EQ(dbTestUtf8(dbTokenSubText20(&dated, cnvDateDots)), "30.06.2021");
  Token undated = with({{1, ieTagged, dbTestTagged(tvRecordingDate, "short")}});
  EXPECT_EQ(dbTestUtf8(dbTokenSubText20(&undated, cnvDateDots)), "");

  std::string exif(52, '\0');
  exif[8] = 1;  // not empty
  exif[36] = 0, exif[37] = 28, exif[38] = 0, exif[39] = 10;  // f/2.8
  exif[32] = 0, exif[33] = 1, exif[34] = 0, exif[35] = 0;    // a zero denominator
  Token t = with({{1, ieExif, exif}});
  EXPECT_EQ(dbItemExifRational(&t, fieldExifFNumber), 0x001C000Au);
  EXPECT_EQ(dbItemExifRational(&t, fieldExifRational2), 0u);
  EXPECT_EQ(dbItemExifRational(&t, 3102), 0u);
  Token empty = with({{1, ieExif, std::string(52, '\0').replace(36, 4, "\0\x1c\0\x0a", 4)}});
  EXPECT_EQ(dbItemExifRational(&empty, fieldExifFNumber), 0u);
  Token cut = with({{1, ieExif, exif.substr(0, 38)}});
  EXPECT_EQ(dbItemExifRational(&cut, fieldExifFNumber), 0u);

  dbImageReaderHooks r{};
  r.exifNumber = [](const uint8_t*, uint32_t, uint32_t field, uint32_t* out) -> int16_t {
    *out = field == 103 ? 400 : 0;
    return stOk;
  };
  dbSetImageReaderHooks(&r);
  EXPECT_EQ(dbItemExifNumber(&t, fieldExifIso), 400u);
  EXPECT_EQ(dbItemExifNumber(&t, 3104), 0u);
  dbSetImageReaderHooks(nullptr);
}

TEST_F(ItemValuesTest, EditingTags) {
  Token t = with({{1, ieTags, "Red\rGreen"}});
  const uint32_t cat = t.id2;
  EXPECT_EQ(dbEditItemTags(cat, 1, 2, strFromView(u"green", true)), stOk);
  EXPECT_EQ(dbTestUtf8(dbItemText(cat, 1, ieTags)), "Red\nGreen");  // unchanged but for LF
  EXPECT_EQ(dbCatChangedFlags(cat), catChangedItemData);
  EXPECT_EQ(dbEditItemTags(cat, 1, 2, strFromView(u"Blue", true)), stOk);
  EXPECT_EQ(dbTestUtf8(dbItemText(cat, 1, ieTags)), "Red\nGreen\nBlue");
  EXPECT_EQ(dbEditItemTags(cat, 1, 4, strFromView(u"RED", true)), stOk);
  EXPECT_EQ(dbTestUtf8(dbItemText(cat, 1, ieTags)), "Green\nBlue");
  EXPECT_EQ(dbEditItemTags(cat, 1, 3, strFromView(u"One\r\nTwo", true)), stOk);
  EXPECT_EQ(dbTestUtf8(dbItemText(cat, 1, ieTags)), "One\nTwo");
  EXPECT_EQ(dbEditItemTags(999, 1, 3, strFromView(u"x", true)), stNotFound);
}

}  // namespace
