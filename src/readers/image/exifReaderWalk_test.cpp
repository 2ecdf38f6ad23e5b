/*
 * Builds small TIFF images in memory, walks them with exifParseTiff and checks the record that
 * comes out. A tiffBuilder lays out directories, entries and links; its bytes go to a walked,
 * which parses them in its constructor and frees the record in its destructor, so texts have to be
 * read while it lives. The Walk tests run once per byte order, and what they expect may differ
 * between the runs only where be() is asked. The two WalkRational tests fix one byte order each
 * and look at how fractions are scaled or reduced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "byteReader.h"
#include "logCapture.h"
#include "readers/image/exifReader.h"
#include "readers/image/tiffBuilder_test.h"

namespace {

// A record filled by a walk, released at the end.
struct walked {
  // The reader is gone when the constructor returns, so the record must not depend on it
  // afterwards. The initializer of info zeroes the record before the walk, which is why a field
  // without a usable entry can be expected to be 0.
  explicit walked(const std::string& bytes, uint64_t base = 0) {
    byteReader r(bytes);
    exifParseTiff(r.get(), base, &info);
  }
  ~walked() { exifFreeInfo(&info); }
  std::u16string text(uint32_t slot) const { return std::u16string(strView(info.texts[slot])); }
  exifInfoRecord info{};
};

// The parameter is the byte order: true builds big-endian data and is named MM in the test list,
// false little-endian, named II.
class Walk : public ::testing::TestWithParam<bool> {
 protected:
  bool be() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(ByteOrder, Walk, ::testing::Values(false, true),
                         [](const auto& p) { return std::string(p.param ? "MM" : "II"); });

TEST_P(Walk, MainChainThenExifThenGps) {
  logCapture log(2);
  tiffBuilder t(be());
  int ifd0 = t.dir(), ifd1 = t.dir(), exif = t.dir(), gps = t.dir();
  t.add(ifd0, 271, tiffAscii, "ABC", 4);  // inline, terminator in the count
  t.add(ifd0, 272, tiffAscii, tiffBuilder::ascii("Model zero"));
  t.add(ifd0, 274, tiffShort, t.shorts({1}));
  t.addPointer(ifd0, tiffTagExifIfd, exif);
  t.addPointer(ifd0, tiffTagGpsIfd, gps);
  t.next(ifd0, ifd1);
  t.add(ifd1, 272, tiffAscii, tiffBuilder::ascii("Model one"));
  t.add(ifd1, 274, tiffShort, t.shorts({6}));
  t.add(ifd1, 305, tiffAscii, tiffBuilder::ascii("soft"));
  // The EXIF directory comes after the whole main chain: its Model wins.
  t.add(exif, 272, tiffAscii, tiffBuilder::ascii("Model exif"));
  // Below one second the time is kept as 1 over the whole part of the reciprocal: 2000 / 10 = 200
  // gives 1/200.
  t.add(exif, 33434, tiffRational, t.rationals({{10, 2000}}));
  t.add(exif, 33437, tiffRational, t.rationals({{28, 10}}));
  // Two values in one entry; the first one, 400, has to end up in iso.
  t.add(exif, 34855, tiffShort, t.shorts({400, 0}));
  t.add(exif, 36864, tiffUndefined, "0230");
  // The pairs are unsigned, so the cast passes the bit pattern of -2. The signed entry type makes
  // the walker read it back as -2/3.
  t.add(exif, 37380, tiffSRational, t.rationals({{uint32_t(-2), 3}}));
  // 0x19 is binary 11001. Bit 0 says that the flash fired; the other bits must not leak into
  // flashFired, which is expected to be exactly 1.
  t.add(exif, 37385, tiffShort, t.shorts({0x19}));
  // 1055/10 is 105.5, and focalLength keeps the whole part, 105.
  t.add(exif, 37386, tiffRational, t.rationals({{1055, 10}}));
  t.add(exif, 42035, tiffAscii, tiffBuilder::ascii("LensCo"));
  t.add(exif, 42036, tiffAscii, tiffBuilder::ascii("50mm F1.8"));
  // The length is given because the value contains zero bytes, where a plain C string would end.
  t.add(gps, 0, tiffByte, std::string("\x02\x03\x00\x00", 4));
  t.add(gps, 1, tiffAscii, "S", 2);
  t.add(gps, 2, tiffRational, t.rationals({{33, 1}, {52, 1}, {768, 100}}));
  t.add(gps, 3, tiffAscii, "W", 2);
  t.add(gps, 4, tiffRational, t.rationals({{151, 1}, {12, 1}, {3600, 100}}));
  t.add(gps, 5, tiffByte, std::string("\x01", 1));
  t.add(gps, 6, tiffRational, t.rationals({{1234, 10}}));
  walked w(t.build());
  const exifInfoRecord& i = w.info;

  EXPECT_EQ(i.bigEndian, be());
  EXPECT_EQ(w.text(exifMaker), u"ABC");
  EXPECT_EQ(w.text(exifModel), u"Model exif");
  EXPECT_EQ(w.text(exifSoftware), u"soft");
  EXPECT_EQ(i.orientation, 1);  // IFD0's 1 stays: the 6 of IFD1 is the thumbnail's
  EXPECT_EQ(i.exposureTime.num, 1);
  EXPECT_EQ(i.exposureTime.den, 200);
  EXPECT_EQ(i.fNumber.num, 28);
  EXPECT_EQ(i.iso, 400);
  EXPECT_EQ(i.version, 0x30323330u);  // "0230", first character most significant
  EXPECT_NEAR(i.exposureBias, -2.0 / 3, 1e-6);
  EXPECT_EQ(i.flashFired, 1);
  EXPECT_EQ(i.focalLength, 105u);
  EXPECT_EQ(w.text(exifLens), u"LensCo 50mm F1.8");
  EXPECT_NE(i.gpsVersion, 0u);
  EXPECT_EQ(i.latitude.ref, 'S');
  EXPECT_EQ(i.longitude.ref, 'W');
  // Degrees and minutes are held in tenths and seconds in thousandths, with the numerators at the
  // even indexes: 33 becomes 330, 52 becomes 520 and 768/100 = 7.68 becomes 7680.
  EXPECT_EQ(i.latitude.dms[0], 330);
  EXPECT_EQ(i.latitude.dms[2], 520);
  EXPECT_EQ(i.latitude.dms[4], 7680);
  // The parts themselves are unsigned; the W turns 151 + 0.2 + 0.01 into -151.21.
  EXPECT_NEAR(exifGpsDegreesD(i.longitude), -(151 + 12 / 60.0 + 36 / 3600.0), 1e-6);
  EXPECT_EQ(i.altitudeBelowSea, 1);
  EXPECT_EQ(i.altitude.num, 1234);

  // One line per directory, in walk order (the entry count is the second value).
  std::vector<std::string> order;
  // The searched text is 27 characters long, so what is kept starts right behind its parenthesis.
  for (const auto& l : log.all())
    if (auto p = l.find("EXIF: processed EXIF data ("); p != std::string::npos) order.push_back(l.substr(p + 27));
  ASSERT_EQ(order.size(), 4u);
  // The first directory has 5 entries, two of them the pointers to the EXIF and GPS directories,
  // shown as 1|1. The next has 3 entries, EXIF 10 and GPS 7, without pointers. The counts differ,
  // so they also prove the order; adding an entry above changes the number here.
  EXPECT_NE(order[0].find("-5|1|1-"), std::string::npos) << order[0];
  EXPECT_NE(order[1].find("-3|0|0-"), std::string::npos) << order[1];
  EXPECT_NE(order[2].find("-10|0|0-"), std::string::npos) << order[2];
  EXPECT_NE(order[3].find("-7|0|0-"), std::string::npos) << order[3];
  EXPECT_TRUE(log.has("EXIF Version: 7:"));
}

TEST_P(Walk, OrientationOfTheFirstDirectoryStays) {
  tiffBuilder t(be());
  int ifd0 = t.dir(), ifd1 = t.dir();
  t.add(ifd0, 274, tiffShort, t.shorts({6}));
  t.add(ifd1, 274, tiffShort, t.shorts({1}));
  t.next(ifd0, ifd1);
  walked w(t.build());
  EXPECT_EQ(w.info.orientation, 6);
  EXPECT_EQ(w.info.version, 1u);  // kept tags mark EXIF data without a version

  // Without one in IFD0, the first later directory that states one fills it
  // in; a value outside 1..8 states none.
  tiffBuilder u(be());
  int a = u.dir(), b = u.dir(), c = u.dir();
  u.add(a, 305, tiffAscii, tiffBuilder::ascii("soft"));
  // 9 lies just outside the valid range and 8 is its upper end, so the walk has to pass over b
  // without settling and still accept c.
  u.add(b, 274, tiffShort, u.shorts({9}));
  u.add(c, 274, tiffShort, u.shorts({8}));
  u.next(a, b);
  u.next(b, c);
  walked v(u.build());
  EXPECT_EQ(v.info.orientation, 8);
}

TEST_P(Walk, ABlockInsideAFileReadsAtItsBase) {
  tiffBuilder t(be());
  int ifd0 = t.dir(), exif = t.dir();
  t.add(ifd0, 270, tiffAscii, tiffBuilder::ascii("a description"));
  t.add(ifd0, 306, tiffAscii, tiffBuilder::ascii("2021:03:04 05:06:07"));
  t.addPointer(ifd0, tiffTagExifIfd, exif);
  t.add(exif, 33437, tiffRational, t.rationals({{56, 10}}));
  // The block is built for position 12 and walked with the same base; the two numbers must agree.
  // Both texts are longer than the four bytes an entry can hold, so they are found only if their
  // offsets are resolved against that base.
  walked w(t.build(12), 12);
  EXPECT_EQ(w.text(exifImageDescription), u"a description");
  EXPECT_EQ(w.info.dateTime, cnvFields2RwTime(2021, 3, 4, 5, 6, 7));
  EXPECT_EQ(w.info.captureDate.year, 2021);
  EXPECT_EQ(w.info.fNumber.num, 56);
}

TEST_P(Walk, ANextPointerBackwardsEndsTheChain) {
  tiffBuilder t(be());
  int ifd0 = t.dir(), exif = t.dir();
  t.add(ifd0, 271, tiffAscii, tiffBuilder::ascii("first"));
  t.addPointer(ifd0, tiffTagExifIfd, exif);
  // The chain may only move forward. Following this pointer would read entry bytes as a directory,
  // so the walk drops it, yet keeps the EXIF pointer it has already met.
  t.nextRaw(ifd0, 10);  // into its own entries
  t.add(exif, 272, tiffAscii, tiffBuilder::ascii("exif"));
  walked w(t.build());
  EXPECT_EQ(w.text(exifMaker), u"first");
  EXPECT_EQ(w.text(exifModel), u"exif");  // the chain ended, the EXIF directory still came
}

TEST_P(Walk, GpsDirectionsDistancesAndTilt) {
  // Directions above 360 lose a full turn: 370 becomes 10. In the second row 30825/25600 is
  // 0x7869/0x6400; with the bytes of both numbers exchanged it is 27000/100 = 270. Distances
  // become whole metres: 2.5 K is 2500, 1 M is 1609.344 cut to 1609, 1 N is 1852, and an unknown
  // letter counts as kilometres. The tilt is a number behind "tilt:" in either case; a missing
  // number or prefix gives 0.
  struct row {
    std::pair<uint32_t, uint32_t> direction;
    const char* ref;
    std::pair<uint32_t, uint32_t> distance;
    const char* satellites;
    float wantDirection;
    uint32_t wantDistance;
    double wantTilt;
  } rows[] = {
      {{370, 1}, "K", {25, 10}, "TILT:35.5", 10, 2500, 35.5},
      {{30825, 25600}, "M", {1, 1}, "tilt:", 270, 1609, 0},  // the swapped pair
      {{90, 1}, "N", {1, 1}, "07", 90, 1852, 0},
      {{0, 1}, "X", {3, 1}, "tilt:-4", 0, 3000, -4},
  };
  for (const row& r : rows) {
    tiffBuilder t(be());
    int ifd0 = t.dir(), gps = t.dir();
    t.addPointer(ifd0, tiffTagGpsIfd, gps);
    t.add(gps, 8, tiffAscii, tiffBuilder::ascii(r.satellites));
    t.add(gps, 17, tiffRational, t.rationals({r.direction}));
    t.add(gps, 25, tiffAscii, r.ref, 2);
    t.add(gps, 26, tiffRational, t.rationals({r.distance}));
    walked w(t.build());
    EXPECT_FLOAT_EQ(w.info.direction, r.wantDirection) << r.satellites;
    EXPECT_EQ(w.info.distance, r.wantDistance) << r.ref;
    EXPECT_DOUBLE_EQ(w.info.tilt, r.wantTilt) << r.satellites;
    EXPECT_EQ(w.info.gpsVersion, 1u);  // GPS data without a version tag
    EXPECT_EQ(w.info.version, 0u);     // and no EXIF tags
  }
}

TEST_P(Walk, DatesBeforeTheCalendarAndWithoutAMonth) {
  tiffBuilder t(be());
  int ifd0 = t.dir(), exif = t.dir();
  t.add(ifd0, 306, tiffAscii, tiffBuilder::ascii("2003:00:00 00:00:00"));
  t.addPointer(ifd0, tiffTagExifIfd, exif);
  // rwTime has no value for this year, but packedDate stores plain fields and can hold it, so one
  // text gives 0 in dateTimeOriginal and a full captureDate.
  t.add(exif, 36867, tiffAscii, tiffBuilder::ascii("1955:06:01 12:00:00"));
  // Second 61 is not a reason to reject the date; it is cut to 59.
  t.add(exif, 36868, tiffAscii, tiffBuilder::ascii("2010:01:02 03:04:61"));
  walked w(t.build());
  EXPECT_EQ(w.info.dateTime, 0u);
  EXPECT_EQ(w.info.dateTimeOriginal, 0u);  // before 1960
  EXPECT_EQ(w.info.dateTimeDigitized, cnvFields2RwTime(2010, 1, 2, 3, 4, 59));
  const packedDate& p = w.info.captureDate;  // DateTimeOriginal's, kept against the later one
  EXPECT_EQ(p.year, 1955);
  EXPECT_EQ(p.month, 6);
  EXPECT_EQ(p.day, 1);
  EXPECT_EQ(p.hour, 12);
  EXPECT_EQ(p.minute, 0);
}

TEST_P(Walk, UserCommentCodes) {
  // Wraps one value in a fresh image with only that entry in its EXIF directory. The returned text
  // is a copy, which matters because w frees the record when the lambda ends.
  auto comment = [&](const std::string& value, uint16_t type = tiffUndefined) {
    tiffBuilder t(be());
    int ifd0 = t.dir(), exif = t.dir();
    t.addPointer(ifd0, tiffTagExifIfd, exif);
    t.add(exif, 37510, type, value);
    walked w(t.build());
    return w.text(exifUserComment);
  };
  // Encodes by hand so that the order can differ from the image's. The mark is inserted before the
  // encoding and is therefore written in the same order as the text.
  auto utf16 = [&](std::u16string s, bool bigEndian, bool bom) {
    std::string b;
    if (bom) s.insert(s.begin(), u'\uFEFF');
    for (char16_t c : s) b += bigEndian ? std::string{char(c >> 8), char(c)} : std::string{char(c), char(c >> 8)};
    return b;
  };
  // The value starts with an 8-byte code. Its length is passed explicitly, or the string would end
  // at the first padding zero and the text would move into the code field.
  EXPECT_EQ(comment(std::string("ASCII\0\0\0", 8) + "hello"), u"hello");
  EXPECT_EQ(comment(std::string(8, '\0') + "undefined code"), u"undefined code");
  EXPECT_EQ(comment(std::string("JIS\0\0\0\0\0", 8) + "xyz"), u"");
  // With the ASCII type there is no code in front, and the whole value is text.
  EXPECT_EQ(comment("plain ascii", tiffAscii), u"plain ascii");
  // UNICODE comments are in the file's byte order, unless a mark says otherwise.
  EXPECT_EQ(comment(std::string("UNICODE\0", 8) + utf16(u"Grüße", be(), false)), u"Grüße");
  EXPECT_EQ(comment(std::string("UNICODE\0", 8) + utf16(u"Grüße", !be(), true)), u"Grüße");
  EXPECT_EQ(comment("ASCII"), u"");  // too short for its code
}

TEST_P(Walk, EntriesOfTheWrongTypeOnlyMarkTheRecord) {
  tiffBuilder t(be());
  int ifd0 = t.dir();
  t.add(ifd0, 271, tiffShort, t.shorts({5}));
  t.add(ifd0, 33434, tiffShort, t.shorts({5}));
  t.add(ifd0, 316, tiffAscii, tiffBuilder::ascii("host"));
  walked w(t.build());
  EXPECT_EQ(w.info.version, 1u);
  EXPECT_EQ(strLength(w.info.texts[exifMaker]), 0u);
  // A denominator of 0 means that the record has no value for this fraction.
  EXPECT_EQ(w.info.exposureTime.den, 0);
}

TEST_P(Walk, HostileStructuresEnd) {
  {  // an EXIF directory that points to itself, and a GPS directory that points to IFD0
    tiffBuilder t(be());
    int ifd0 = t.dir(), exif = t.dir(), gps = t.dir();
    // Pointers and the chain lead back to directories already visited. Reaching the expectation at
    // all shows that the walk ends; the text shows that it still read the EXIF directory.
    t.addPointer(ifd0, tiffTagExifIfd, exif);
    t.addPointer(exif, tiffTagExifIfd, exif);
    t.addPointer(exif, tiffTagGpsIfd, gps);
    t.addPointer(gps, tiffTagExifIfd, ifd0);
    t.next(gps, ifd0);
    t.add(exif, 271, tiffAscii, tiffBuilder::ascii("looped"));
    walked w(t.build());
    EXPECT_EQ(w.text(exifMaker), u"looped");
  }
  {  // a chain of 10,000 directories
    tiffBuilder t(be());
    int prev = t.dir();
    t.add(prev, 271, tiffAscii, tiffBuilder::ascii("chain"));
    for (int i = 1; i < 10000; ++i) {
      int d = t.dir();
      // Each later directory overwrites the text of the one before, so the surviving number tells
      // where the walk stopped: the first directory plus s1 to s1023 are 1024 directories.
      t.add(d, 305, tiffAscii, tiffBuilder::ascii("s" + std::to_string(i)));
      t.next(prev, d);
      prev = d;
    }
    walked w(t.build());
    EXPECT_EQ(w.text(exifMaker), u"chain");
    EXPECT_EQ(w.text(exifSoftware), u"s" + std::u16string(u"1023"));  // stopped by the directory limit
  }
  {  // a text of 4 GB, offsets that wrap, a count of entries beyond the file
    tiffBuilder t(be());
    int ifd0 = t.dir();
    t.addRaw(ifd0, 271, tiffAscii, 0xFFFFFFFFu, 20);
    // The end of this text is 0xFFFFFFF0 + 40, which wraps to 24 in 32 bits and would look as if
    // it lay inside the data. The date below wraps to 19 and the rational to 4 in the same way, so
    // the ends have to be computed in a wider type.
    t.addRaw(ifd0, 272, tiffAscii, 40, 0xFFFFFFF0u);
    t.addRaw(ifd0, 37510, tiffUndefined, 0xFFFFFFFFu, 8);
    t.addRaw(ifd0, 306, tiffAscii, 20, 0xFFFFFFFFu);
    t.addRaw(ifd0, 33434, tiffRational, 1, 0xFFFFFFFCu);
    walked w(t.build());
    EXPECT_EQ(strLength(w.info.texts[exifMaker]), 0u);
    EXPECT_EQ(strLength(w.info.texts[exifModel]), 0u);
    EXPECT_EQ(w.info.dateTime, 0u);
    EXPECT_EQ(w.info.exposureTime.den, 0);
  }
  {  // not TIFF, or the wrong magic
    walked none("JUNKJUNKJUNK");
    EXPECT_EQ(none.info.version, 0u);
    std::string bad = tiffBuilder(be()).build();
    // The magic number 42 fills bytes 2 and 3, with its low byte last in big-endian data. The byte
    // order is known before this check, so bigEndian is set although nothing else is read.
    bad[be() ? 3 : 2] = 43;
    walked magic(bad);
    EXPECT_EQ(magic.info.bigEndian, be());
    EXPECT_EQ(magic.info.version, 0u);
  }
}

TEST(WalkRational, SixteenBitScaling) {
  // Numbers too large for 16 bits are scaled together. 40000/100 is divided by 40000 / 32512 =
  // 1.23, giving 32512 and 81.28, cut to 81. 3000000000/1000000 is scaled to 65535 and 21. A part
  // that is not zero stays at least 1, as in 40000/1, while a zero denominator clears the whole
  // fraction.
  struct row {
    uint32_t num, den;
    bool isSigned;
    int wantNum, wantDen;  // signed numbers for the signed rows
  } rows[] = {
      {2, 1, false, 2, 1},
      {40000, 100, false, 32512, 81},
      {100, 0, false, 0, 0},
      {0, 7, false, 0, 7},
      {40000, 1, false, 32512, 1},           // the scaling keeps a denominator
      {1, 100000, false, 1, 65535},          // and a numerator
      {3000000000u, 1000000, false, 65535, 21},  // no signed 32512 rule for it
      {uint32_t(-2), 3, true, -2, 3},
      {uint32_t(-100000), 1000, true, -32767, 327},
  };
  for (const row& r : rows) {
    tiffBuilder t(false);
    byteReader reader(t.rationals({{r.num, r.den}}));
    exifRational16 v = exifReadRational16(reader.get(), 0, false, r.isSigned);
    // The fields hold bare 16-bit patterns; -2 is stored as 65534 and needs the cast to compare as
    // a signed number.
    int n = r.isSigned ? int16_t(v.num) : v.num, d = r.isSigned ? int16_t(v.den) : v.den;
    EXPECT_EQ(n, r.wantNum) << r.num << "/" << r.den;
    EXPECT_EQ(d, r.wantDen) << r.num << "/" << r.den;
  }
}

// Only times below one second are rewritten: 3/10 has the reciprocal 3.33 and becomes 1/3, a
// deliberate loss. From one second on the fraction stays as it is, so 13/10 is not reduced to 1/1.
TEST(WalkRational, ExposureTimeOneOverX) {
  struct row {
    uint32_t num, den, wantNum, wantDen;
  } rows[] = {{10, 2000, 1, 200}, {2, 1, 2, 1}, {1, 1, 1, 1}, {1, 250, 1, 250}, {3, 10, 1, 3}, {13, 10, 13, 10}};
  for (const row& r : rows) {
    tiffBuilder t(true);
    int ifd0 = t.dir();
    t.add(ifd0, 33434, tiffRational, t.rationals({{r.num, r.den}}));
    walked w(t.build());
    EXPECT_EQ(w.info.exposureTime.num, r.wantNum) << r.num << "/" << r.den;
    EXPECT_EQ(w.info.exposureTime.den, r.wantDen) << r.num << "/" << r.den;
  }
}

}  // namespace
