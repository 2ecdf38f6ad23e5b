/*
 * Checks the audio tag record, from writing a filled holder into a store to reading texts, numbers
 * and the summary back out of the entry. Some tests go through audioTagRecordWrite and look at
 * what the store then holds; others lay out the bytes by hand with makeRecord, to reach records
 * the writer would not make, such as swapped lengths, wrong totals and cut entries. Texts come
 * back as blocks that the caller owns, so the comparisons pass them through take(). The strings of
 * a holder are used up by the write, so each write needs a new holder.
 */
#include "readers/media/mp3tags.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/stringStores.h"
#include "strBlocks.h"

namespace {

using bytes = std::vector<uint8_t>;

// The ownedBlock frees the block at the end of the call, so a reading function can be called
// straight inside an expectation.
std::u16string take(strBlock s) { return ownedBlock(s).text(); }

// A record laid out by hand: the header fields given, the eight strings in
// table order, the total field as the strings' sum unless given.
struct recordSpec {
  uint32_t bitrate = 0, sampleRate = 0;
  uint16_t seconds = 0;
  uint8_t channelMode = 0, version = 0, layer = 0, vbr = 0;
  uint16_t year = 0, track = 0, trackCount = 0;
  // makeRecord reads indexes 0 to 7, so a replacement list needs eight entries, empty ones
  // included.
  std::vector<std::string> texts = std::vector<std::string>(8);  // title, artist, album, comment, genre, encoder, composer, lyrics
  // 1 marks UTF-8 texts, 0 ANSI ones.
  uint16_t encoding = 1;
  // A negative value asks for the true sum; other values are stored as given, to make a total that
  // does not fit the lengths.
  int total = -1;
};

// Writes the low 16 bits with the high byte first. A 32-bit field takes two calls, the first with
// the value shifted down by 16.
void put16(bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

bytes makeRecord(const recordSpec& s) {
  // The header starts as zeros and the strings are appended behind it, so a string's place is the
  // sum of the lengths before it.
  bytes b(audioTagHeaderSize);
  b[0] = b[1] = 'B';
  put16(b, 4, s.bitrate >> 16), put16(b, 6, s.bitrate);
  put16(b, 8, s.sampleRate >> 16), put16(b, 10, s.sampleRate);
  put16(b, 12, s.seconds);
  b[14] = s.channelMode, b[15] = s.version, b[16] = s.layer, b[17] = s.vbr;
  put16(b, 18, s.year), put16(b, 20, s.track), put16(b, 22, s.trackCount);
  uint32_t sum = 0;
  for (int i = 0; i < 8; ++i) {
    // The eight lengths lie at 24 to 39, two bytes each: the artist's at 26, the composer's at 36.
    put16(b, 24 + 2 * i, uint32_t(s.texts[i].size()));
    sum += uint32_t(s.texts[i].size());
    b.insert(b.end(), s.texts[i].begin(), s.texts[i].end());
  }
  put16(b, 2, s.total < 0 ? sum : uint32_t(s.total));
  put16(b, 40, s.encoding);
  return b;
}

// A view that owns nothing: the bytes must outlive it, which a temporary does up to the end of its
// statement.
std::span<const uint8_t> span(const bytes& b) { return {b.data(), b.size()}; }

// A store that is freed at the end of the test.
struct store {
  store() { memInitFDA(&f, 0, false); }
  ~store() { memFreeFDA(&f); }
  // Returns a copy that stays valid when the store changes, or nothing when there is no such
  // entry.
  bytes entry(uint32_t type, uint32_t id = 0) {
    uint32_t n = 0;
    uint8_t* p = nullptr;
    if (memGetFDA(&f, id, type, &n, &p) != stOk) return {};
    return bytes(p, p + n);
  }
  // Counts entries of the type under every id. The callback captures nothing, so type and counter
  // travel through the context pointer; returning true continues the walk.
  int count(uint32_t type) {
    struct ctx {
      uint32_t type;
      int n;
    } c{type, 0};
    memWalkFDA(&f, &c, [](uint32_t, uint32_t t, uint32_t, const uint8_t*, void* x) {
      auto* k = static_cast<ctx*>(x);
      if (t == k->type) ++k->n;
      return true;
    });
    return c.n;
  }
  FDA f;
};

// The strings are allocated blocks: the holder has to go to audioTagRecordWrite or
// audioTagHolderFree, or they leak.
audioTagHolder fullHolder() {
  audioTagHolder h{};
  h.duration = 245, h.bitrate = 1411, h.sampleRate = 44100;
  h.channelMode = 1, h.mpegVersion = 3, h.mpegLayer = 1, h.vbr = 1;
  h.year = 1997, h.track = 5, h.trackCount = 12, h.bpm = 120;
  h.title = strFromView(u"Jóga");
  h.artist = strFromView(u"Björk");
  h.album = strFromView(u"Homogenic");
  h.comment = strFromView(u"a comment");
  h.genre = strFromView(u"Electronic");
  h.encoder = strFromView(u"LAME");
  h.composer = strFromView(u"Sjón");
  h.lyrics = strFromView(u"words");
  h.isrc = strFromView(u"GBAYE9700001");
  return h;
}

TEST(AudioTagRecord, WrittenHolderReadsBackByEveryCode) {
  liveBlocks live;
  store s;
  audioTagHolder h = fullHolder();
  uint32_t total = 0;
  ASSERT_EQ(audioTagRecordWrite(&h, 0, &s.f, &total, true), stOk);
  EXPECT_EQ(strLength(h.title), 0u);  // consumed
  bytes rec = s.entry(fdaAudioTagRecord);
  // The ISRC and the beats per minute are not part of the record, so the size is the header and
  // the eight strings alone.
  ASSERT_EQ(rec.size(), audioTagHeaderSize + total);
  EXPECT_EQ(total, audioTagNumber(span(rec), atTextBytes));
  EXPECT_TRUE(audioTagIsUtf8(span(rec)));

  const struct {
    uint32_t code;
    std::u16string text;
    uint32_t number;
  } cases[] = {
      {atArtist, u"Björk", 0},
      {atAlbum, u"Homogenic", 0},
      {atTitle, u"Jóga", 0},
      {atComment, u"a comment", 0},
      {atGenre, u"Electronic", 0},
      {atEncoder, u"LAME", 0},
      {atComposer, u"Sjón", 0},
      {atLyrics, u"words", 0},
      {atYear, u"1997", 1997},
      {atDuration, u"4:05", 245},
      {atTrack, u"5 of 12", 5},
      {atBitrate, u"1,411 kbps (VBR)", 1411},
      {atSampleRate, u"44,100 Hz", 44100},
      {atChannelMode, u"Joint Stereo (Stereo)", 1},
      {atMpegKind, u"MPEG-1 Layer 3", 0},
      {9, u"", 0},
      {65, u"", 0},
  };
  // Codes that mean a pure text give the number 0, and the unknown codes 9 and 65 give an empty
  // text and 0.
  for (const auto& c : cases) {
    EXPECT_EQ(take(audioTagText(span(rec), c.code)), c.text) << c.code;
    EXPECT_EQ(audioTagNumber(span(rec), c.code), c.number) << c.code;
  }
  // Comment, composer and lyrics are left out of the summary.
  EXPECT_EQ(take(audioTagSummary(span(rec))), u"Jóga, Björk, Homogenic, Electronic, LAME");

  audioTagInfo info{};
  ASSERT_EQ(audioTagHeader(span(rec), &info), stOk);
  EXPECT_EQ(info.bitrate, 1411u);
  EXPECT_EQ(info.sampleRate, 44100u);
  EXPECT_EQ(info.seconds, 245);
  EXPECT_EQ(info.year, 1997);
  EXPECT_EQ(info.track, 5);
  EXPECT_EQ(info.trackCount, 12);
  EXPECT_EQ(info.channelMode, 1);
  // Version and layer are stored as codes, not as plain numbers: 3 and 1 read as "MPEG-1 Layer 3"
  // above.
  EXPECT_EQ(info.mpegVersion, 3);
  EXPECT_EQ(info.layer, 1);
  EXPECT_EQ(info.vbr, 1);

  EXPECT_EQ(take(fdaGetString(&s.f, 0, fdaIsrcText)), u"GBAYE9700001");
  TLVBuffer t{};
  ASSERT_EQ(memGetTLVList(&t, &s.f, 0), stOk);
  const uint8_t* bpm = nullptr;
  uint16_t len = 0;
  ASSERT_EQ(memFindTLV(t.data, t.used, tlvBeatsPerMinute, &bpm, &len), stOk);
  ASSERT_EQ(len, 2);
  uint16_t v;
  // Copied out because the value may lie at an odd address inside the list.
  std::memcpy(&v, bpm, 2);
  EXPECT_EQ(v, 120);
  std::free(t.data);
  EXPECT_EQ(live.delta(), 0);
}

TEST(AudioTagRecord, NoRecordWithoutTextsAndTimesButIsrcAndBpmStay) {
  store s;
  audioTagHolder h{};
  // A sample rate alone is not enough to make a record.
  h.sampleRate = 44100;  // neither duration nor bitrate
  h.isrc = strFromView(u"USRC17607839");
  h.bpm = 98;
  // Starts at 99 so that the check for 0 proves the call sets it.
  uint32_t total = 99;
  EXPECT_EQ(audioTagRecordWrite(&h, 0, &s.f, &total, true), stOk);
  EXPECT_EQ(total, 0u);
  EXPECT_TRUE(s.entry(fdaAudioTagRecord).empty());
  EXPECT_EQ(take(fdaGetString(&s.f, 0, fdaIsrcText)), u"USRC17607839");
  EXPECT_FALSE(s.entry(fdaTaggedValues).empty());
  EXPECT_EQ(strLength(h.isrc), 0u);
}

TEST(AudioTagRecord, ReplacingKeepsOneRecordAndOneIsrcAppendingAddsThem) {
  store s;
  for (int i = 0; i < 2; ++i) {
    audioTagHolder h = fullHolder();
    audioTagRecordWrite(&h, 7, &s.f, nullptr, true);
  }
  EXPECT_EQ(s.count(fdaAudioTagRecord), 1);
  EXPECT_EQ(s.count(fdaIsrcText), 1);
  uint32_t low, high;
  // Replacing takes entries out and puts new ones in, so the store's structure is checked
  // afterwards.
  EXPECT_EQ(memCheckFDA(&s.f, &low, &high, false), stOk);

  store a;
  for (int i = 0; i < 2; ++i) {
    audioTagHolder h = fullHolder();
    audioTagRecordWrite(&h, 0, &a.f, nullptr, false);
  }
  EXPECT_EQ(a.count(fdaAudioTagRecord), 2);
}

TEST(AudioTagRecord, LongDurationIsStoredAsFFFF) {
  store s;
  audioTagHolder h{};
  h.duration = 70000;
  audioTagRecordWrite(&h, 0, &s.f, nullptr, true);
  bytes rec = s.entry(fdaAudioTagRecord);
  // The time alone makes a record, here a header without strings.
  ASSERT_EQ(rec.size(), audioTagHeaderSize);
  EXPECT_EQ(rec[12], 0xFF);
  EXPECT_EQ(rec[13], 0xFF);
  EXPECT_EQ(audioTagNumber(span(rec), atDuration), 65535u);
  // 65,535 s are 1,092 minutes (65,520 s) and 15 s.
  EXPECT_EQ(take(audioTagText(span(rec), atDuration)), u"1092:15");  // never grouped
}

TEST(AudioTagRecord, TextsPastTheirLimitsAreCutAtCharacters) {
  store s;
  audioTagHolder h{};
  h.title = strFromView(u"x");
  h.lyrics = strFromView(std::u16string(23334, u'€'));  // 70,002 UTF-8 bytes
  audioTagRecordWrite(&h, 0, &s.f, nullptr, true);
  bytes rec = s.entry(fdaAudioTagRecord);
  uint32_t total = audioTagNumber(span(rec), atTextBytes);
  EXPECT_LE(total, audioTagMaxStrings);
  EXPECT_EQ(rec.size(), audioTagHeaderSize + total);
  EXPECT_EQ(uint32_t(rec[2] << 8 | rec[3]), total);  // the lengths add up to the total
  // The euro sign takes 3 bytes: 21,844 of them are 65,532, with the title 65,533. One more would
  // give 65,536, too much for the 16-bit total.
  EXPECT_EQ(take(audioTagText(span(rec), atLyrics)), std::u16string(21844, u'€'));
  EXPECT_EQ(take(audioTagText(span(rec), atTitle)), u"x");
}

TEST(AudioTagRecord, LengthWrittenInTheOtherByteOrder) {
  // An artist of 5 bytes whose length went in as 05 00 reads as 5 bytes
  // when only that reading makes the lengths add up; the record is not
  // changed. A genuine long artist whose lengths add up reads as it is.
  recordSpec sp;
  sp.texts[0] = "Title";
  sp.texts[1] = "Bjork";
  sp.texts[6] = "Sjon";
  bytes rec = makeRecord(sp);
  // Read as it stands the length is 1,280 and the sum 5 + 1,280 + 4 = 1,289; swapped it is 5 and
  // the sum 14, which is the stored total.
  rec[26] = 0x05, rec[27] = 0x00;
  const bytes before = rec;
  EXPECT_EQ(take(audioTagText(span(rec), atArtist)), u"Bjork");
  // The composer lies behind the artist, so it reads correctly only if the corrected length is
  // used for the offsets too.
  EXPECT_EQ(take(audioTagText(span(rec), atComposer)), u"Sjon");
  EXPECT_EQ(rec, before);

  recordSpec longOne;
  // 1,280 is 0x0500, the same two bytes as above, but here the total of 1,284 fits without
  // swapping.
  longOne.texts[1] = std::string(1280, 'a');
  longOne.texts[6] = "Sjon";
  bytes genuine = makeRecord(longOne);
  EXPECT_EQ(strLength(ownedBlock(audioTagText(span(genuine), atArtist)).s), 1280u);
  EXPECT_EQ(take(audioTagText(span(genuine), atComposer)), u"Sjon");
}

TEST(AudioTagRecord, StringsOutsideTheAreaOrTheEntryReadEmpty) {
  recordSpec sp;
  sp.texts = {"Title", "Artist", "Album", "", "", "", "", ""};
  sp.total = 11;  // covers title and artist only
  bytes rec = makeRecord(sp);
  EXPECT_EQ(take(audioTagText(span(rec), atTitle)), u"Title");
  EXPECT_EQ(take(audioTagText(span(rec), atArtist)), u"Artist");
  // The album starts at offset 11, where the area ends.
  EXPECT_EQ(take(audioTagText(span(rec), atAlbum)), u"");

  // The total says all three, but the entry ends inside the album.
  sp.total = -1;
  bytes cut = makeRecord(sp);
  // Three of the album's five bytes remain; it must read as empty, not as "Alb".
  cut.resize(cut.size() - 2);
  EXPECT_EQ(take(audioTagText(span(cut), atArtist)), u"Artist");
  EXPECT_EQ(take(audioTagText(span(cut), atAlbum)), u"");
  EXPECT_EQ(take(audioTagSummary(span(cut))), u"Title, Artist");

  // Lengths that claim far more than there is.
  bytes wild = makeRecord(sp);
  // Sets all eight lengths to 65,535; the total follows below.
  for (int i = 24; i < 40; ++i) wild[i] = 0xFF;
  wild[2] = wild[3] = 0xFF;
  for (uint32_t code = atArtist; code <= atLyrics; ++code) EXPECT_EQ(take(audioTagText(span(wild), code)), u"");
}

TEST(AudioTagRecord, NumberTexts) {
  // Channel mode 0 reads as "Stereo" only when the record has sound data such as a bit rate, and a
  // track count without a track gives no text. A time of 0 still shows as "0:00", while the other
  // numbers give an empty text.
  const struct {
    recordSpec sp;
    uint32_t code;
    std::u16string text;
  } cases[] = {
      {{.track = 5}, atTrack, u"5"},
      {{.track = 5, .trackCount = 12}, atTrack, u"5 of 12"},
      {{.trackCount = 12}, atTrack, u""},
      {{}, atChannelMode, u""},
      {{.bitrate = 128}, atChannelMode, u"Stereo"},
      {{.sampleRate = 8000, .channelMode = 2}, atChannelMode, u"Dual channel (2 mono channels)"},
      {{.channelMode = 3}, atChannelMode, u"Single channel (Mono)"},
      {{.channelMode = 9}, atChannelMode, u""},
      {{.version = 3, .layer = 1}, atMpegKind, u"MPEG-1 Layer 3"},
      {{.version = 0, .layer = 2}, atMpegKind, u"MPEG-3 Layer 2"},
      {{.version = 2, .layer = 3}, atMpegKind, u"MPEG-2 Layer 1"},
      {{.version = 1, .layer = 0}, atMpegKind, u" "},
      {{.bitrate = 128}, atBitrate, u"128 kbps"},
      {{}, atBitrate, u""},
      {{}, atSampleRate, u""},
      {{}, atYear, u""},
      {{}, atDuration, u"0:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(take(audioTagText(span(makeRecord(c.sp)), c.code)), c.text) << c.code << " " << int(c.sp.version);
}

TEST(AudioTagRecord, AnsiRecordsAndForeignBytes) {
  recordSpec sp;
  sp.encoding = 0;
  // The length of 9 keeps the NUL and the four bytes behind it in the string; an ANSI text ends at
  // its first NUL.
  sp.texts[0] = std::string("Caf\xE9\0junk", 9);
  // 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this tells the
  // two apart.
  sp.texts[1] = "\x80uro";
  bytes rec = makeRecord(sp);
  EXPECT_FALSE(audioTagIsUtf8(span(rec)));
  EXPECT_EQ(take(audioTagText(span(rec), atTitle)), u"Café");
  EXPECT_EQ(take(audioTagText(span(rec), atArtist)), u"€uro");
  EXPECT_EQ(take(audioTagSummary(span(rec))), u"Café, €uro");

  sp.encoding = 1;
  sp.texts[0] = std::string("Nul\0\0", 5);  // trailing NULs of a UTF-8 text go
  EXPECT_EQ(take(audioTagText(span(makeRecord(sp)), atTitle)), u"Nul");

  bytes foreign = rec;
  foreign[0] = 'X';
  EXPECT_EQ(take(audioTagText(span(foreign), atTitle)), u"");
  EXPECT_EQ(audioTagNumber(span(foreign), atYear), 0u);
  audioTagInfo info;
  EXPECT_EQ(audioTagHeader(span(foreign), &info), stFail);
  // Begins with the right mark but is shorter than the header.
  bytes tiny(10, 'B');
  EXPECT_EQ(take(audioTagText(span(tiny), atTitle)), u"");
  // An empty entry gives all ones, unlike the foreign record above, which gives 0.
  EXPECT_EQ(audioTagNumber({}, atYear), 0xFFFFFFFFu);
  EXPECT_EQ(take(audioTagSummary({})), u"");
  EXPECT_FALSE(audioTagIsUtf8({}));
}

TEST(AudioTagHolder, TextBytesAndFree) {
  audioTagHolder h{};
  h.title = strFromView(u"é");
  h.isrc = strFromView(u"AB");
  h.picture = static_cast<uint8_t*>(std::malloc(4));
  h.pictureLength = 4;
  // "é" takes two bytes in UTF-8; the flag adds the two of the ISRC, and the picture does not
  // count.
  EXPECT_EQ(audioTagHolderTextBytes(&h, false), 2u);
  EXPECT_EQ(audioTagHolderTextBytes(&h, true), 4u);
  // Freeing also clears the pointers and lengths, so the second call finds nothing to release.
  audioTagHolderFree(&h);
  EXPECT_EQ(h.picture, nullptr);
  EXPECT_EQ(h.pictureLength, 0u);
  audioTagHolderFree(&h);  // twice is harmless
  EXPECT_EQ(audioTagHolderTextBytes(&h, true), 0u);
}

}  // namespace
