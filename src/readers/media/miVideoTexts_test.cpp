/*
 * Builds media-info records with movie() and compares the complete texts made from them. The
 * fixture registers the text routines first, so that miDescription and miVideoText can be tested
 * beside direct calls of the miVideo functions. Tables of rows cover set, zero and out-of-range
 * values. Running times of 1,000 minutes and more depend on the locale, which the last test
 * therefore sets itself.
 */
#include "readers/media/miVideoTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "localeGuard.h"
#include "strBlocks.h"

namespace {

std::u16string take(strBlock s) { return ownedBlock(s).text(); }

// A null codec gives 0 in word 12, which the texts treat as no codec.
mediaInfoRecord movie(uint16_t type, uint16_t seconds, uint16_t w, uint16_t h, uint32_t fps, const char* codec) {
  mediaInfoRecord r = miNewRecord(type);
  r.setWord2(seconds);
  r.setSize(w, h);
  r.setWord8(fps);
  uint32_t c = 0;
  // Packs the first character into the highest byte, so "avc1" becomes 0x61766331; a shorter code
  // would leave zero bytes at the end.
  for (int i = 0; codec && i < 4 && codec[i]; ++i) c |= uint32_t(uint8_t(codec[i])) << (24 - 8 * i);
  r.setWord12(c);
  return r;
}

class videoTexts : public ::testing::Test {
 protected:
  void SetUp() override { miVideoInstallTexts(); }
  // Clears the registrations so that they do not carry over into the next test.
  void TearDown() override { miClearTextRoutines(); }
};

// miDescription reaches miVideoDescription through the registration, so the rows check both. 3700
// seconds give 61 minutes and 40 seconds, as minutes are not split into hours.
TEST_F(videoTexts, Descriptions) {
  struct row {
    mediaInfoRecord r;
    bool aspect;
    const char16_t* text;
  } rows[] = {
      {movie(2001, 83, 1920, 1080, 25, "avc1"), true, u"1:23,  1920 x 1080 (1.78:1 (16:9)), MOV (H.264), 25 Fps"},
      {movie(2001, 0, 0, 0, 0, nullptr), true, u"MOV"},
      // Without the aspect the comma after the size stays.
      {movie(2006, 3700, 1280, 720, 30, "hevc"), false, u"61:40,  1280 x 720, MKV (HEVC [H.265])"
                                                         u", 30 Fps"},
      {movie(2009, 5, 176, 144, 0, "mp4v"), false, u"0:05,  176 x 144, 3GP (mp4v)"},
      // One side 0: no size part; a type outside the containers: no name.
      {movie(2012, 0, 0, 480, 0, "av1 "), true, u"WEBM (AV1 VideoLan Codec)"},
      {movie(2015, 1, 0, 0, 24, "apch"), true, u"0:01,  NEV (Apple ProRes 422 High Quality (apch)), 24 Fps"},
  };
  for (const row& r : rows) EXPECT_EQ(take(miDescription(r.r, r.aspect)), r.text);
}

TEST_F(videoTexts, AttributeCodes) {
  const mediaInfoRecord full = movie(2011, 83, 1920, 1080, 25, "dvcp");
  const mediaInfoRecord tall = movie(2007, 0, 0, 480, 0, nullptr);
  struct row {
    const mediaInfoRecord* r;
    uint32_t code;
    const char16_t* text;
  } rows[] = {
      {&full, 13, u"1:23"},         {&full, 320, u"1:23"},     {&full, 14, u"1920 x 1080"},
      {&full, 324, u"1920 x 1080"}, {&full, 15, u"DVC (PAL)"}, {&full, 327, u"DVC (PAL)"},
      {&full, 16, u"25"},           {&full, 328, u"25"},       {&full, 17, u"MXF"},
      {&full, 18, u"1.78:1 (16:9)"}, {&full, 325, u"1.78:1 (16:9)"}, {&full, 322, u"1920"},
      {&full, 323, u"1080"},        {&full, 326, u"Full HD (1080p)"}, {&full, 19, u""},
      {&full, 321, u""},
      // Width 0 and height 480: the size is shown, the empty values are not.
      {&tall, 14, u"0 x 480"},      {&tall, 322, u"0"},        {&tall, 13, u""},
      {&tall, 15, u""},             {&tall, 16, u""},          {&tall, 18, u""},
      {&tall, 17, u"DV"},
  };
  for (const row& r : rows) EXPECT_EQ(take(miVideoSizeText(r.code, *r.r)), r.text) << r.code;
  // Type 2016 is one past the last container, and a record with both sides 0 has no size text even
  // when its other values are set.
  EXPECT_EQ(take(miVideoSizeText(17, movie(2016, 1, 1, 1, 1, "avc1"))), u"");
  EXPECT_EQ(take(miVideoSizeText(14, movie(2001, 1, 0, 0, 1, "avc1"))), u"");

  // The field layer's codes reach the codec and container texts.
  EXPECT_EQ(take(miVideoText(full, 15)), u"DVC (PAL)");
  EXPECT_EQ(take(miVideoText(full, 329)), u"DVC (PAL)");
  // miVideoText answers code 327 with the container and the codec in brackets, whereas
  // miVideoSizeText answers the same code with the codec alone.
  EXPECT_EQ(take(miVideoText(full, 327)), u"MXF (DVC (PAL))");
}

// Values on a bound must match and values just beyond it must not; 1.8095 lies in the narrow gap
// between 1.809 and 1.81.
TEST_F(videoTexts, AspectNamesIncludeBothBounds) {
  struct row {
    double ratio;
    std::u16string_view name;
  } rows[] = {
      {1.24, u" (5:4)"},       {1.26, u" (5:4)"},    {1.2399, u""},          {1.3333, u" (4:3)"},
      {1.59, u" (16:10)"},     {1.70, u" (16:10)"},  {1.75, u""},            {1.809, u" (16:9)"},
      {1.8095, u""},           {1.81, u" (Cinema)"}, {1.91, u" (Cinema)"},   {2.35, u" (Cinemascope)"},
      {2.40, u" (Cinemascope)"}, {2.76, u""},
  };
  for (const row& r : rows) EXPECT_EQ(miVideoAspectName(r.ratio), r.name) << r.ratio;
  // Through the record: 181 x 100 is exactly 1.81.
  EXPECT_EQ(take(miVideoSizeText(18, movie(2001, 0, 181, 100, 0, nullptr))), u"1.81:1 (Cinema)");
}

TEST_F(videoTexts, CodecNames) {
  EXPECT_EQ(take(miVideoCodecName(0x61766331)), u"H.264");
  EXPECT_EQ(take(miVideoCodecName(0x68323633)), u"H.263");
  EXPECT_EQ(take(miVideoCodecName(0x61703468)), u"Apple ProRes 4444 (ap4h)");
  EXPECT_EQ(take(miVideoCodecName(0x6170636E)), u"Apple ProRes 422 Standard Definition (apcn)");
  EXPECT_EQ(take(miVideoCodecName(0x61706373)), u"Apple ProRes 422 LT (apcs)");
  // Others as their characters, a trailing blank kept.
  EXPECT_EQ(take(miVideoCodecName(0x6D703476)), u"mp4v");
  EXPECT_EQ(take(miVideoCodecName(0x61763120)), u"AV1 VideoLan Codec");
  // With 0x32 in place of 0x31 no row matches, so the characters come back as they are.
  EXPECT_EQ(take(miVideoCodecName(0x61763220)), u"av2 ");
  EXPECT_EQ(take(miVideoCodecName(0x41420000)), u"AB");
}

TEST_F(videoTexts, LongRunningTimesAreGroupedByTheLocale) {
  // 61000 seconds are 1016 minutes and 40 seconds, enough to need a group separator, and still fit
  // the 16-bit seconds parameter, which ends at 65535.
  const mediaInfoRecord r = movie(2001, 61000, 0, 0, 0, nullptr);
  {
    // The inner block ends this guard before the German one is created.
    localeGuard en("en_US.UTF-8");
    EXPECT_EQ(take(miVideoSizeText(13, r)), u"1,016:40");
    EXPECT_EQ(take(miDescription(r, true)), u"1,016:40,  MOV");
  }
  localeGuard de("de_DE.UTF-8");
  EXPECT_EQ(take(miVideoSizeText(13, r)), u"1.016:40");
  // The ratio keeps its point.
  EXPECT_EQ(take(miVideoSizeText(18, movie(2001, 0, 1920, 1080, 0, nullptr))), u"1.78:1 (16:9)");
}

}  // namespace
