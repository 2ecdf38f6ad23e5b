/*
 * Checks the media-info routines against expected values written out by hand: class tests, values
 * by attribute code, texts, descriptions, and the media type of a file. Each test builds 16-byte
 * records in memory, passes them straight to the routines and compares the answers, taking over
 * every returned text so that it is freed. The table of reader text routines is shared state: most
 * tests expect it to be empty, and their empty texts for reader-owned types depend on that. One
 * test registers routines of its own and clears them when it ends, so the order of the tests does
 * not matter.
 */
#include "readers/image/mediaInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "localeGuard.h"
#include "logCapture.h"
#include "readers/image/mediaInfoRecords_test.h"
#include "strBlocks.h"
#include "system/fileTypeEngine.h"

namespace {

using mitest::rec;
using mitest::take;

// Builds a picture or movie record. w2 is the bit depth of a picture or the seconds of a movie.
// The words at 8 and 12 stay zero, so a movie made here has no frame rate and no codec until the
// test sets them.
mediaInfoRecord sized(uint16_t type, uint16_t w, uint16_t h, uint16_t w2 = 0) {
  mediaInfoRecord r = miNewRecord(type);
  r.setWord2(w2);
  r.setSize(w, h);
  return r;
}

// The media type table, written out again by hand: type, class (0 audio, 1
// picture, 2 movie, 3 document), the file names whose kinds map to it, and
// the audio format name.
struct typeRow {
  uint16_t type;
  // Also the index into the array of class answers in the table test, so the numbering must keep
  // that array's order.
  int cls;
  // Empty for types that no listed file name leads to, such as 8: an .m4a file maps to 6.
  std::vector<const char*> files;
  // Null in the picture, movie and document rows, which makes the table test skip the name check.
  const char16_t* audioName = nullptr;
};
// A new media type needs a row here to be covered. Codes without a row, such as 14, 1014 and 1019,
// are left out on purpose of the name check; type 3 has no name, so its text is its number.
const std::vector<typeRow> kTypes = {
    {1, 0, {"a.mp3"}, u"MP3"},
    {2, 0, {"a.aiff"}, u"AIFF"},
    {3, 0, {}, u"3"},
    {4, 0, {"a.wav"}, u"WAVE"},
    {5, 0, {"Track01.cda"}, u"AudioCD"},
    {6, 0, {"a.aac", "a.m4a", "a.m4b", "a.m4p"}, u"AAC"},
    {7, 0, {"a.flac"}, u"FLAC"},
    {8, 0, {}, u"Apple Lossless"},
    {9, 0, {}, u"SD2"},
    {10, 0, {}, u"CAF"},
    {11, 0, {"a.dsf"}, u"DSF"},
    {12, 0, {}, u"AMR"},
    {13, 0, {"a.ogg"}, u"OGG"},
    {15, 0, {"a.wma"}, u"WMA"},
    {1001, 1, {"a.jpg", "a.jpeg"}},
    {1002, 1, {"a.pict"}},
    {1003, 1, {"a.tiff", "a.tif"}},
    {1004, 1, {"a.bmp"}},
    {1005, 1, {"a.eps"}},
    {1006, 1, {"a.psd"}},
    {1007, 1, {"a.cr2", "a.nef", "a.dng", "a.arw"}},
    {1008, 1, {"a.png"}},
    {1009, 1, {"a.gif"}},
    {1010, 1, {"a.tga"}},
    {1011, 1, {"a.iff"}},
    {1012, 1, {"a.ppm"}},
    {1013, 1, {"a.ico"}},
    {1015, 1, {"a.afphoto"}},
    {1016, 1, {"a.afdesign"}},
    {1017, 1, {"a.afpub"}},
    {1018, 1, {"a.heic", "a.heif"}},
    {1020, 1, {"a.webp"}},
    {1021, 1, {"a.avif"}},
    {1022, 1, {"a.jp2"}},
    {1023, 1, {"a.exr"}},
    {1024, 1, {"a.gpr"}},
    {2001, 2, {"a.mp4", "a.m4v", "a.mov", "a.moov", "a.insv", "a.gifv"}},
    {2002, 2, {"a.avi", "a.divx"}},
    {2003, 2, {"a.flv"}},
    {2004, 2, {"a.vob", "a.mts", "a.m2ts", "a.ts"}},
    {2005, 2, {"a.wmv"}},
    {2006, 2, {"a.mkv"}},
    {2007, 2, {"a.dv"}},
    {2009, 2, {"a.3gp"}},
    {2010, 2, {"a.r3d"}},
    {2011, 2, {"a.mxf"}},
    {2012, 2, {"a.webm"}},
    {2013, 2, {"a.braw"}},
    {2014, 2, {"a.crm"}},
    {2015, 2, {"a.nev"}},
    {3001, 3, {"a.pdf"}},
    {3002, 3, {"a.doc", "a.docx"}},
    {3003, 3, {"a.indd"}},
    {3004, 3, {"a.ai"}},
    {3005, 3, {"a.cbr"}},
    {3006, 3, {"a.cbz"}},
    {3007, 3, {"a.cba"}},
    {3008, 3, {"a.cb7"}},
    {3009, 3, {"a.epub"}},
    {3010, 3, {"a.ppt", "a.pptx"}},
    {3011, 3, {"a.wmf"}},
    {3612, 3, {"a.obj", "a.fbx", "a.3dm", "a.mtl"}},
};

// Takes both ends of each class range and the codes just outside, where an off-by-one would show:
// 1000 is audio and 1001 a picture, while 0 and 4001 belong to no class.
TEST(MediaInfo, ClassesFollowTheTypeRanges) {
  struct {
    uint16_t type;
    bool audio, image, video, document;
  } cases[] = {
      {0, false, false, false, false},     {1, true, false, false, false},    {1000, true, false, false, false},
      {1001, false, true, false, false},   {1500, false, true, false, false}, {2000, false, true, false, false},
      {2001, false, false, true, false},   {3000, false, false, true, false}, {3001, false, false, false, true},
      {4000, false, false, false, true},   {4001, false, false, false, false},
  };
  for (const auto& c : cases) {
    // All other bytes are zero, so the type code alone must decide the class.
    mediaInfoRecord r = miNewRecord(c.type);
    EXPECT_EQ(miIsAudio(r), c.audio) << c.type;
    EXPECT_EQ(miIsImage(r), c.image) << c.type;
    EXPECT_EQ(miIsVideo(r), c.video) << c.type;
    EXPECT_EQ(miIsDocument(r), c.document) << c.type;
  }
  EXPECT_FALSE(miIsAudio(miEntry()));
}

TEST(MediaInfo, EveryMediaTypeHasItsClassKindsAndName) {
  for (const typeRow& row : kTypes) {
    mediaInfoRecord r = miNewRecord(row.type);
    const bool classes[] = {miIsAudio(r), miIsImage(r), miIsVideo(r), miIsDocument(r)};
    // Exactly one of the four answers may be true, so overlapping classes fail as well as missing
    // ones.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(classes[c], c == row.cls) << row.type;
    for (const char* name : row.files) {
      ownedBlock path(strFromUtf8(std::string("/media/x/") + name));
      // The type is reached in two ways that must agree: from the path when the code is 0, and on
      // the next line from the file-type code alone with no path.
      EXPECT_EQ(miMediaTypeOfFile(0, &path.s), row.type) << name;
      EXPECT_EQ(miMediaTypeOfFile(ftFileTypeCode(path.s, false), nullptr), row.type) << name;
    }
    if (row.audioName) {
      EXPECT_EQ(take(miAudioText(r, maAudioType)), row.audioName) << row.type;
    }
  }
  // The kind-name value, and kinds of no media type.
  EXPECT_EQ(miMediaTypeOfFile(8514, nullptr), 3);
  // A familiar extension is not enough: .mpg does not give 2004, nor .bwf the WAVE type 4. Both
  // answer 0, like a name without an extension.
  for (const char* name : {"a.txt", "a.zip", "a.mpg", "a.bwf", "noextension"}) {
    ownedBlock path(strFromUtf8(std::string("/media/x/") + name));
    EXPECT_EQ(miMediaTypeOfFile(0, &path.s), 0) << name;
  }
  // With neither a code nor a path there is nothing to look up, and the answer is 0 rather than a
  // failure.
  EXPECT_EQ(miMediaTypeOfFile(0, nullptr), 0);
  EXPECT_EQ(miMediaTypeOfFile(ftNoCode, nullptr), 0);
}

TEST(MediaInfo, AudioValuesAndTextsByType) {
  // The arguments of rec are type, seconds, then the words at 4, 8 and 12, whose meaning changes
  // with the type: here 320 is the bit rate, while in the AIFF record below the same place holds
  // the sample rate.
  const mediaInfoRecord mp3 = rec(1, 245, 320, 44100, 1);
  // 65535 is the ceiling of the 16-bit seconds field and is returned as it stands: 1092 × 60 + 15
  // gives "1092:15". The layout counts as 6 channels, so the bit rate is 24 × 48000 × 6 / 1000 =
  // 6912.
  const mediaInfoRecord aiff = rec(2, 65535, 48000, miLayout51, 24);
  // The layout counts as 9 channels: 1 × 2822400 × 9 / 1000 = 25401.6, cut to 25401.
  const mediaInfoRecord dsf = rec(11, 60, 2822400, miLayout81, 1);
  // The upper half of the word at 8 is 0, so the bit rate is worked out: 16 × 44100 × 2 / 1000 =
  // 1411.2, cut to 1411.
  const mediaInfoRecord wavWorked = rec(4, 10, 44100, 0x00000002, 16);  // kbit/s 0, 2 channels
  // The upper half 0x0180 is 384 and wins over the product 24 × 48000 × 1 / 1000 = 1152.
  const mediaInfoRecord wavStored = rec(4, 10, 48000, 0x01800001, 24);  // 384 kbit/s, 1 channel
  const mediaInfoRecord cd = rec(5, 205, 3, 0, 0);
  const mediaInfoRecord aac = rec(6, 61, 256, 0, 0);
  const mediaInfoRecord flac = rec(7, 62, 1012, 96000, 8);
  // SD2 channels are not translated: the same layout that reads as 6 in an AIFF record comes back
  // as 0x0501, shown as "1,281".
  const mediaInfoRecord sd2 = rec(9, 63, 22050, miLayout51, 8);
  const mediaInfoRecord ogg = rec(13, 64, 160, 44100, 2);
  const mediaInfoRecord wma = rec(15, 64, 128, 48000, 1);
  // The words hold 1, 2 and 3 so that a routine reading them by mistake would show; a bit rate
  // must still be refused for this type.
  const mediaInfoRecord alac = rec(8, 64, 1, 2, 3);
  // 200000000 × 32 = 6,400,000,000, less 4,294,967,296 leaves 2,105,032,704, and dividing by 1000
  // gives 2105032. Working in 64 bits would change this answer.
  const mediaInfoRecord wrap = rec(2, 1, 200000000, 1, 32);  // bits × rate wraps in 32 bits
  // Kept in 64 bits so that it differs from 0xFFFFFFFF, which is a real answer: an MP3 record
  // succeeds with that value for 122 and 123 and has an empty text.
  constexpr int64_t none = -1;
  struct {
    const mediaInfoRecord* r;
    uint32_t code;
    int64_t value;  // -1: status -1
    const char16_t* text;
  } cases[] = {
      {&mp3, 120, 320, u"320 kbps"},        {&mp3, 121, 44100, u"44,100 Hz"},
      {&mp3, 122, 0xFFFFFFFF, u""},          {&mp3, 123, 0xFFFFFFFF, u""},
      {&mp3, 124, 245, u"4:05"},             {&mp3, 125, 1, u"MP3"},
      {&aiff, 120, 6912, u"6,912 kbps"},    {&aiff, 121, 48000, u"48,000 Hz"},
      {&aiff, 122, 24, u"24 bit"},           {&aiff, 123, 6, u"6 (5.1 surround)"},
      {&aiff, 124, 65535, u"1092:15"},       {&dsf, 123, 9, u"9"},
      {&dsf, 120, 25401, u"25,401 kbps"},   {&wavWorked, 120, 1411, u"1,411 kbps"},
      {&wavWorked, 123, 2, u"2 (stereo)"},   {&wavStored, 120, 384, u"384 kbps"},
      {&wavStored, 123, 1, u"1 (mono)"},     {&wavStored, 122, 24, u"24 bit"},
      {&cd, 120, 1411, u"1,411 kbps"},      {&cd, 121, 44100, u"44,100 Hz"},
      {&cd, 122, 16, u"16 bit"},             {&cd, 123, none, u""},
      {&cd, 124, 205, u"3:25"},              {&aac, 120, 256, u"256 kbps"},
      {&aac, 121, none, u""},                {&aac, 123, none, u""},
      {&aac, 124, 61, u"1:01"},              {&flac, 121, 96000, u"96,000 Hz"},
      {&flac, 122, none, u""},               {&flac, 123, 8, u"8 (7.1 surround)"},
      {&sd2, 120, none, u""},                {&sd2, 123, miLayout51, u"1,281"},
      {&sd2, 122, 8, u"8 bit"},              {&ogg, 124, none, u""},
      {&wma, 124, none, u""},                {&ogg, 123, 2, u"2 (stereo)"},
      {&wma, 121, 48000, u"48,000 Hz"},     {&alac, 120, none, u""},
      {&alac, 125, 8, u"Apple Lossless"},    {&wrap, 120, 2105032, u"2,105,032 kbps"},
      {&mp3, 126, none, u""},                {&mp3, 119, none, u""},
  };
  for (const auto& c : cases) {
    // A marker value: after a refusal it must still be 77, which proves that the output was left
    // untouched.
    uint32_t v = 77;
    const statusCode st = miAudioValue(*c.r, c.code, &v);
    if (c.value == none) {
      EXPECT_EQ(st, stFail) << c.r->type() << "/" << c.code;
      EXPECT_EQ(v, 77u);
    } else {
      EXPECT_EQ(st, stOk) << c.r->type() << "/" << c.code;
      EXPECT_EQ(v, uint32_t(c.value)) << c.r->type() << "/" << c.code;
    }
    EXPECT_EQ(take(miAudioText(*c.r, c.code)), c.text) << c.r->type() << "/" << c.code;
  }
  // Refused: no record, no out, type 0 and types above 1000; a zero value has no text.
  uint32_t v = 0;
  EXPECT_EQ(miAudioValue(miEntry(), 120, &v), stFail);
  EXPECT_EQ(miAudioValue(mp3, 120, nullptr), stFail);
  // Code 125 needs nothing but the type, so these two refusals come from the type lying outside 1
  // to 1000.
  EXPECT_EQ(miAudioValue(rec(0, 1, 1, 1, 1), 125, &v), stFail);
  EXPECT_EQ(miAudioValue(rec(1001, 1, 1, 1, 1), 125, &v), stFail);
  // Zero is treated differently by code: a bit rate of 0 gives no text, but a running time of 0 is
  // shown as "0:00".
  EXPECT_EQ(take(miAudioText(rec(1, 0, 0, 0, 0), 120)), u"");
  EXPECT_EQ(take(miAudioText(rec(1, 0, 0, 0, 0), 124)), u"0:00");
  EXPECT_EQ(take(miAudioText(rec(14, 0, 0, 0, 0), 125)), u"14");
}

TEST(MediaInfo, PictureTexts) {
  const mediaInfoRecord hd = sized(1008, 1920, 1080, 24);
  const mediaInfoRecord upright = sized(1008, 1080, 1920);
  // Picture ratios are named in both orientations: 1080 / 1920 = 0.5625 is written "0.56:1" and
  // still called 16:9. 900 / 1440 is exactly 0.625 and is expected as "0.62", so rounding half up
  // would break that row. Megapixels have one decimal: 1920 × 1080 = 2,073,600 gives "2.1MP".
  struct {
    mediaInfoRecord r;
    uint32_t code;
    const char16_t* text;
  } cases[] = {
      {hd, 220, u"1920 x 1080"},
      {hd, 221, u"1920"},
      {hd, 222, u"1080"},
      {hd, 224, u"1.78:1 (16:9)"},
      {hd, 225, u"2.1MP"},
      {hd, 219, u""},
      {upright, 224, u"0.56:1 (16:9)"},
      {sized(1008, 1000, 800), 224, u"1.25:1 (5:4)"},
      {sized(1008, 800, 1000), 224, u"0.80:1 (5:4)"},
      {sized(1008, 640, 480), 224, u"1.33:1 (4:3)"},
      {sized(1008, 480, 640), 224, u"0.75:1 (4:3)"},
      {sized(1008, 1440, 900), 224, u"1.60:1 (16:10)"},
      {sized(1008, 900, 1440), 224, u"0.62:1 (16:10)"},
      {sized(1008, 1000, 1000), 224, u"1.00:1"},
      {sized(1008, 4000, 3000), 225, u"12.0MP"},
      {sized(1008, 0, 0), 220, u""},
      {sized(1008, 0, 0), 221, u""},
      {sized(1008, 0, 0), 225, u""},
      // A zero height: no ratio (not "inf:1").
      {sized(1008, 1920, 0), 224, u""},
      {sized(1008, 1920, 0), 220, u"1920 x 0"},
      {sized(1005, 10, 10), 223, u"EPS (Encapsulated PostScript)"},
      {sized(1006, 10, 10), 223, u"PSD (Photoshop)"},
      {sized(1012, 10, 10), 223, u"PPM (pixmap)"},
      {sized(1013, 16, 16), 223, u"ICO (Windows Icon)"},
      {sized(1013, 16, 16, 32), 223, u"ICO (Windows Icon), 32 bit"},
      {sized(1008, 10, 10), 223, u""},
      {sized(1001, 10, 10), 223, u""},  // the JPEG reader's, not registered here
  };
  for (const auto& c : cases)
    EXPECT_EQ(take(miImageText(c.r, c.code)), c.text) << c.r.type() << " " << c.r.width() << "x" << c.r.height()
                                                       << " code " << c.code;
  EXPECT_DOUBLE_EQ(miAspectRatio(hd), 1920.0 / 1080);
  EXPECT_EQ(miAspectRatio(sized(1008, 0, 1080)), 0);
  // 223 asks for a name, not a side, so the numeric routine answers 0.
  EXPECT_EQ(miImageValue(hd, 223), 0u);
}

TEST(MediaInfo, MovieTexts) {
  mediaInfoRecord avi = sized(2002, 720, 576, 90);
  avi.setWord8(25);
  // The codec is stored as characters in file order, so the bytes are copied directly rather than
  // built up as a number.
  std::copy_n("XVID", 4, avi.bytes + 12);
  const mediaInfoRecord aviNoCodec = sized(2002, 720, 576);
  const mediaInfoRecord flvNoCodec = sized(2003, 320, 240);
  mediaInfoRecord flv = flvNoCodec;
  std::copy_n("FLV1", 4, flv.bytes + 12);
  // Unlike pictures, an upright movie gets no ratio name: 1080 x 1920 is just "0.56:1". Resolution
  // names go by the longer side, so 720 x 1280 is still "HD (720p)", and 300 falls below the limit
  // of 320. Without a codec, AVI keeps its empty brackets while FLV gives no text.
  struct {
    mediaInfoRecord r;
    uint32_t code;
    const char16_t* text;
  } cases[] = {
      {avi, 327, u"AVI (XVID)"},
      {aviNoCodec, 327, u"AVI ()"},
      {flvNoCodec, 327, u""},
      {flv, 327, u"FLV (FLV1)"},
      {avi, 320, u"1:30"},
      {avi, 321, u"1:30, 25  fps"},
      {aviNoCodec, 321, u""},
      {avi, 322, u"720"},
      {avi, 323, u"576"},
      {avi, 324, u"720 x 576"},
      {avi, 328, u"25"},
      {aviNoCodec, 328, u""},
      {avi, 15, u""},  // the movie reader's size text, not registered here
      {sized(2001, 1920, 1080), 325, u"1.78:1 (16:9)"},
      {sized(2001, 1080, 1920), 325, u"0.56:1"},
      {sized(2001, 4096, 2160), 325, u"1.90:1 (Cinema)"},
      {sized(2001, 4096, 2160), 326, u"Ultra HD (2160p UHD 4K)"},
      {sized(2001, 1920, 800), 325, u"2.40:1 (Cinemascope)"},
      {sized(2001, 2200, 800), 325, u"2.75:1 (70mm)"},
      {sized(2001, 7680, 4320), 326, u"8K UHD (7680x4320)"},
      {sized(2001, 1920, 1080), 326, u"Full HD (1080p)"},
      {sized(2001, 720, 1280), 326, u"HD (720p)"},
      {sized(2001, 1024, 768), 326, u"Large"},
      {sized(2001, 640, 480), 326, u"Medium"},
      {sized(2001, 320, 200), 326, u"Small"},
      {sized(2001, 300, 200), 326, u""},
      {sized(2001, 1920, 1080), 327, u""},  // no codec
  };
  for (const auto& c : cases)
    EXPECT_EQ(take(miVideoText(c.r, c.code)), c.text) << c.r.type() << " code " << c.code;
  EXPECT_EQ(miVideoValue(avi, 320), 90u);
  EXPECT_EQ(miVideoValue(avi, 322), 720u);
  EXPECT_EQ(miVideoValue(avi, 323), 576u);
  EXPECT_EQ(miVideoValue(avi, 328), 25u);
  EXPECT_EQ(miVideoValue(avi, 324), 0u);
  // A picture keeps its width at the same offset, so only the class check makes this 0.
  EXPECT_EQ(miVideoValue(sized(1001, 720, 576), 322), 0u);  // not a movie
}

TEST(MediaInfo, ShortEntriesAreAbsent) {
  const mediaInfoRecord r = rec(2, 60, 48000, 2, 16);
  // Both entries point into r and copy nothing. The second claims 40 bytes although the array
  // holds 16, so the routines must never read beyond the record, whatever length they are given.
  const miEntry shortEntry(r.bytes, 15), whole(r.bytes, 40);
  uint32_t v = 0;
  EXPECT_FALSE(miIsAudio(shortEntry));
  EXPECT_EQ(miAudioValue(shortEntry, 121, &v), stFail);
  EXPECT_EQ(take(miAudioText(shortEntry, 125)), u"");
  EXPECT_EQ(take(miDescription(shortEntry, false)), u"");
  // The temporary record lives until the end of the full expression, so the pointer is valid for
  // the whole call.
  EXPECT_EQ(miImageValue(miEntry(sized(1001, 5, 5).bytes, 15), 221), 0u);
  EXPECT_EQ(miAspectRatio(miEntry(sized(1001, 5, 5).bytes, 15)), 0);
  EXPECT_EQ(take(miVideoText(miEntry(sized(2001, 5, 5).bytes, 15), 324)), u"");
  // A sufficient length does not help when the data pointer is null.
  EXPECT_EQ(take(miImageText(miEntry(nullptr, 16), 220)), u"");
  // A longer entry is read for its first 16 bytes.
  EXPECT_TRUE(miIsAudio(whole));
  EXPECT_EQ(miAudioValue(whole, 121, &v), stOk);
  EXPECT_EQ(v, 48000u);
}

TEST(MediaInfo, CodecNamesAndDocumentTexts) {
  // Known codes match on all four characters: "aac " and "aac\0" are named, "aacx" is not and
  // comes back unchanged. Only trailing blanks are dropped, so "a b " keeps its inner one.
  struct {
    const char* code;
    const char16_t* name;
  } cases[] = {
      {"aac ", u"AAC"},  {"aac\0", u"AAC"},     {"aacx", u"aacx"},   {"ac-3", u"AC-3"},      {"ac3 ", u"AC-3"},
      {"ac3\0", u"AC-3"}, {"eac3", u"AC-3"},    {"dts ", u"DTS Audio"}, {"flac", u"FLAC"},   {"lpcm", u"LPCM"},
      {"mp2 ", u"MP2"},  {"mp3\0", u"MP3"},     {"mpga", u"MPGA"},   {"paac", u"Protected AAC"}, {"true", u"TrueHD"},
      {"vorb", u"VORBIS"}, {"opus", u"opus"},   {"ab  ", u"ab"},     {"a b ", u"a b"},       {"\0\0\0\0", u""},
  };
  for (const auto& c : cases) {
    const auto* b = reinterpret_cast<const uint8_t*>(c.code);
    // Reads exactly four bytes, so a zero byte inside the literal counts as part of the code and
    // does not end it.
    EXPECT_EQ(take(miAudioCodecName(getBE32(b))), c.name) << c.code;
  }
  EXPECT_EQ(take(miDocumentText(miNewRecord(3002))), u"Microsoft Word DOC/x");
  EXPECT_EQ(take(miDocumentText(miNewRecord(3003))), u"Adobe InDesign");
  EXPECT_EQ(take(miDocumentText(miNewRecord(3001))), u"");  // the document reader's
  EXPECT_EQ(take(miDocumentText(miNewRecord(1001))), u"");
  // The words are sample rate, channels and bits. The rate is written without grouping, and a
  // single channel takes the singular.
  EXPECT_EQ(take(miSD2Text(rec(9, 10, 44100, 1, 16))), u"0:10 SD2 16 bit, 44100 Hz, 1 channel");
  EXPECT_EQ(take(miSD2Text(rec(9, 70, 48000, 2, 24))), u"1:10 SD2 24 bit, 48000 Hz, 2 channels");
}

// A reader module of the test: texts that name what they were called for.
strBlock testDescription(const mediaInfoRecord& r, bool movie) {
  // The type and the flag go into the text, so a comparison shows that both arrived unchanged.
  return strFromUtf8("described " + std::to_string(r.type()) + (movie ? " movie" : ""));
}
strBlock testKind(const mediaInfoRecord& r) { return strFromUtf8("kind " + std::to_string(r.type())); }
// Tells code 17 from every other code, which shows which text the movie routine asked for.
strBlock testSize(const mediaInfoRecord& r, uint32_t code) {
  return strFromUtf8((code == maCodecText ? "codec " : "size ") + std::to_string(r.type()));
}

// Empties the shared table when the test's scope ends, so that its routines do not leak into tests
// that expect none.
struct registeredTexts {
  ~registeredTexts() { miClearTextRoutines(); }
};

TEST(MediaInfo, DescriptionsGoToTheRegisteredReader) {
  registeredTexts cleanup;
  EXPECT_EQ(take(miDescription(miNewRecord(1), false)), u"n.a.");  // nothing registered yet
  miSetDescription(1, 1, testDescription);
  miSetDescription(2001, 2015, testDescription);
  // Registering is not enough for these two types: both are still expected to answer "n.a." below.
  miSetDescription(3003, 3004, testDescription);  // types whose description is not the reader's
  miSetKindText(1001, 1001, testKind);
  miSetKindText(3001, 3011, testKind);
  miSetVideoSizeText(2001, 2015, testSize);
  EXPECT_EQ(take(miDescription(miNewRecord(1), false)), u"described 1");
  EXPECT_EQ(take(miDescription(miNewRecord(2005), true)), u"described 2005 movie");
  EXPECT_EQ(take(miDescription(miNewRecord(2), false)), u"n.a.");
  EXPECT_EQ(take(miDescription(miNewRecord(3003), false)), u"n.a.");
  EXPECT_EQ(take(miDescription(miNewRecord(3004), false)), u"n.a.");
  // Type 2016 lies just past the registered range, and 3011 has a kind text only, which must not
  // serve as a description.
  for (uint16_t t : {3, 10, 12, 14, 16, 1000, 1014, 1019, 1024, 2000, 2016, 3011, 3612, 4001})
    EXPECT_EQ(take(miDescription(miNewRecord(t), false)), u"n.a.") << t;
  // An absent record gives an empty text, which keeps it apart from a present record without a
  // description.
  EXPECT_EQ(take(miDescription(miEntry(), false)), u"");
  // Audio CD and SD2 are described without any registered routine; 205 seconds become 3:25.
  EXPECT_EQ(take(miDescription(rec(5, 205, 1, 0, 0), false)), u"3:25, AudioCD, 44.100 Hz, stereo");
  EXPECT_EQ(take(miDescription(rec(9, 10, 44100, 2, 16), false)), u"0:10 SD2 16 bit, 44100 Hz, 2 channels");

  EXPECT_EQ(take(miImageText(miNewRecord(1001), 223)), u"kind 1001");
  EXPECT_EQ(take(miDocumentText(miNewRecord(3001))), u"kind 3001");
  // 3002 lies inside the range registered for kind texts, yet its built-in name wins.
  EXPECT_EQ(take(miDocumentText(miNewRecord(3002))), u"Microsoft Word DOC/x");
  mediaInfoRecord mp4 = sized(2001, 1920, 1080);
  EXPECT_EQ(take(miVideoText(mp4, 15)), u"size 2001");
  EXPECT_EQ(take(miVideoText(mp4, 329)), u"size 2001");
  // The registered routine is not enough: a codec word of 0 gives an empty text.
  EXPECT_EQ(take(miVideoText(mp4, 327)), u"");  // codec 0
  // With a non-zero codec word, 327 joins two answers of the registered routine, the codec text
  // and the size text in brackets.
  mp4.setWord12(0x61766331);
  EXPECT_EQ(take(miVideoText(mp4, 327)), u"codec 2001 (size 2001)");
  EXPECT_EQ(take(miVideoText(sized(2002, 1, 1), 15)), u"size 2002");

  // Passing null takes the routine out again, and the type falls back to "n.a.".
  miSetDescription(1, 1, nullptr);
  EXPECT_EQ(take(miDescription(miNewRecord(1), false)), u"n.a.");
}

TEST(MediaInfo, GroupingFollowsTheLocaleAndRatiosDoNot) {
  // German writes a dot between thousands and a comma before decimals, so the grouped rate must
  // change to "44.100" while the ratio and the megapixels keep their decimal point.
  localeGuard de("de_DE.UTF-8");
  EXPECT_EQ(take(miAudioText(rec(1, 1, 128, 44100, 0), 121)), u"44.100 Hz");
  EXPECT_EQ(take(miImageText(sized(1008, 1920, 1080), 224)), u"1.78:1 (16:9)");
  EXPECT_EQ(take(miImageText(sized(1008, 1920, 1080), 225)), u"2.1MP");
}

}  // namespace
