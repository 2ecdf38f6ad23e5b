/*
 * Checks the texts, numbers and coordinates read from stored EXIF blocks against literal
 * expectations. Most cases fill a record, pack it into a block and ask for one field after
 * another, so packing and reading are tested as a pair. Border cases also use a header or a GPS
 * group written byte by byte. Texts are blocks owned by hand, so the helpers copy them into
 * standard strings and free them. A change to a record shows in the fields only after it has been
 * packed again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/byteOrder.h"
#include "logCapture.h"
#include "readers/image/exifReader.h"
#include "strBlocks.h"

namespace {

// Takes over the block: the characters are copied first, since the view points into the memory
// that is then freed. The caller must not use or free its own copy afterwards.
std::u16string taken(strBlock s) {
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

// A stored block made from a record that the test fills.
struct block {
  block() = default;
  // Both the packed bytes and the texts of the record are owned here, so a copy of this struct
  // would free them twice.
  ~block() {
    memFreeDA(&bytes);
    exifFreeInfo(&info);
  }
  // Frees the slot's earlier text, so a slot can be set repeatedly; pack has to follow before
  // field sees the change.
  void text(uint32_t slot, std::u16string_view t) {
    memFreeDA(&info.texts[slot]);
    info.texts[slot] = strFromView(t);
  }
  void pack() {
    memFreeDA(&bytes);
    bytes = exifPackRecord(info);
  }
  // The field's text, or "-1" when there is none (and the out string was
  // left as it was).
  std::u16string field(uint32_t n, int32_t format = -1) {
    // out starts as a second handle on the placeholder's data. A failed read must leave that
    // pointer as it was, and after a successful one taken frees only the new text.
    ownedBlock placeholder(strFromView(u"(untouched)"));
    strBlock out = placeholder.s;
    if (exifFieldText(bytes.data, uint32_t(bytes.count), n, &out, format) != 0) {
      EXPECT_EQ(out.data, placeholder.s.data) << n;
      return u"-1";
    }
    return taken(out);
  }
  exifInfoRecord info{};
  DA bytes{};
};

TEST(ExifText, EveryFieldOfAFullRecord) {
  block b;
  exifInfoRecord& i = b.info;
  // The four characters "0231", which show as 2.3.1 because the leading zero is dropped.
  i.version = 0x30323331;
  i.flashFired = 1;
  i.focalLength = 35;
  i.iso = 3200;
  i.dateTime = cnvFields2RwTime(2020, 5, 6, 7, 8, 0);
  // The three dates differ, so the best date reveals which one was chosen: 23:59 is the original,
  // 23:58 the digitized one.
  i.dateTimeOriginal = cnvFields2RwTime(2019, 12, 31, 23, 59, 0);
  i.dateTimeDigitized = cnvFields2RwTime(2019, 12, 31, 23, 58, 0);
  i.exposureTime = {1, 250};
  i.fNumber = {28, 10};
  i.gpsVersion = 0x02020000;
  exifDegreesToDms(48.125, &i.latitude);
  // The reference is set by hand because exifDegreesToDms writes only the six numbers.
  i.latitude.ref = 'N';
  exifDegreesToDms(11.5, &i.longitude);
  i.longitude.ref = 'W';
  i.altitudeBelowSea = 1;
  i.altitude = {1234, 10};
  i.direction = 271;
  i.tilt = 12;
  b.text(exifImageDescription, u"line one\r\nline two\nthree");
  b.text(exifMaker, u"Maker");
  b.text(exifUniqueImageID, u"0123456789abcdef");
  b.pack();
  struct row {
    uint32_t field;
    int32_t format;
    std::u16string want;
  } rows[] = {
      {exifImageDescription, -1, u"line one\r\nline two\nthree"},
      {exifMaker, -1, u"Maker"},
      {exifModel, -1, u"-1"},
      {exifUniqueImageID, -1, u"0123456789abcdef"},
      {exifLens, -1, u"-1"},
      {exifFieldFStop, -1, u"f2.8"},
      {exifFieldExposureTime, -1, u"1 / 250 sec."},
      {exifFieldFocalLength, -1, u"35 mm"},
      {exifFieldIso, -1, u"3200"},
      {exifFieldVersion, -1, u"2.3.1"},
      {exifFieldDateTime, cnvDateDotsTime, u"06.05.2020 07:08"},
      {exifFieldDateTimeOriginal, -1, u"31.12.2019 23:59"},
      {exifFieldDateTimeDigitized, cnvDateDigitsYmd, u"20191231"},
      {exifFieldBestDate, cnvDateIsoUtc, u"2019-12-31T23:59:00Z"},
      {exifFieldFlash, -1, u"did fire"},
      {exifFieldGpsPosition, -1, u"N 48° 7' 30.000\" , W 11° 30' 0.000\""},
      {exifFieldGpsAltitude, -1, u"-123.4 m"},
      {exifFieldGpsDecimal, -1, u"48.125000 -11.500000"},
      {exifFieldGpsAzimuth, -1, u"271°"},
      {exifFieldGpsTilt, -1, u"12°"},
      {exifFieldDescriptionLine, -1, u"line one line two three"},
  };
  // A format of -1 asks for the field's default, and a wanted "-1" stands for a field without
  // text.
  for (const row& r : rows) EXPECT_EQ(b.field(r.field, r.format), r.want) << r.field;
  // The locale forms are those of the date texts.
  EXPECT_EQ(b.field(exifFieldDateTime), taken(strFromRwTime(i.dateTime, cnvDateShortTime, false)));
  EXPECT_EQ(b.field(exifFieldBestDay), taken(strFromRwTime(i.dateTimeOriginal, cnvDateDayMonth, false)));
  // The ISO format passed here must have no effect, as the day fields use their own.
  EXPECT_EQ(b.field(exifFieldOriginalDay, cnvDateIsoUtc), taken(strFromRwTime(i.dateTimeOriginal, 0, false)));

  // This call bypasses the field helper, which expects out to be unchanged on failure.
  strBlock out{};
  EXPECT_EQ(exifFieldText(b.bytes.data, uint32_t(b.bytes.count), 55, &out, -1), -1);
  EXPECT_EQ(strIsEmpty(out), 1);  // a number outside the table writes an empty string
  memFreeDA(&out);
  // A null out pointer is a caller's error and is logged once, unlike a field that is merely
  // missing.
  logCapture log(1);
  EXPECT_EQ(exifFieldText(b.bytes.data, uint32_t(b.bytes.count), exifMaker, nullptr, -1), -1);
  EXPECT_EQ(log.all().size(), 1u);

  uint32_t v = 0;
  EXPECT_EQ(exifNumber(b.bytes.data, uint32_t(b.bytes.count), exifFieldFocalLength, &v), 0);
  EXPECT_EQ(v, 35u);
  EXPECT_EQ(exifNumber(b.bytes.data, uint32_t(b.bytes.count), exifFieldBestDay, &v), 0);
  EXPECT_EQ(v, i.dateTimeOriginal);
}

TEST(ExifText, MissingAndBorderValues) {
  {  // only a text: no other field has a text, the numbers give 0
    block b;
    b.text(exifSoftware, u"soft");
    b.pack();
    EXPECT_EQ(b.field(exifSoftware), u"soft");
    for (uint32_t f = 100; f <= 113; ++f) {
      // Flash is left out of the loop because it has a text for any block with data.
      if (f == exifFieldFlash) continue;
      EXPECT_EQ(b.field(f), u"-1") << f;
    }
    EXPECT_EQ(b.field(exifFieldBestDate), u"-1");
    // Starting from 7 shows that the 0 was written by the call and not left over.
    uint32_t v = 7;
    EXPECT_EQ(exifNumber(b.bytes.data, uint32_t(b.bytes.count), exifFieldBestDay, &v), 0);
    EXPECT_EQ(v, 0u);
    v = 7;
    EXPECT_EQ(exifNumber(b.bytes.data, uint32_t(b.bytes.count), exifFieldVersion, &v), 0);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(exifNumber(b.bytes.data, uint32_t(b.bytes.count), exifFieldIso, &v), -1);
    EXPECT_EQ(b.field(exifFieldFlash), u"did not fire");
  }
  struct exposure {
    exifRational16 t;
    std::u16string want;
  } exposures[] = {{{1, 250}, u"1 / 250 sec."}, {{2, 1}, u"2 sec."},  {{25, 10}, u"2.5 sec."},
                   {{10, 10}, u"1.0 sec."},     {{0, 10}, u"-1"},      {{5, 0}, u"-1"}};
  for (const exposure& e : exposures) {
    block b;
    // Version 1 makes the block count as filled without having a version text.
    b.info.version = 1;
    b.info.exposureTime = e.t;
    // The f-number gets the same pair, so a zero numerator or denominator is checked for both
    // fields.
    b.info.fNumber = {e.t.num, e.t.den};
    b.pack();
    EXPECT_EQ(b.field(exifFieldExposureTime), e.want) << e.t.num << "/" << e.t.den;
    if (!e.t.num || !e.t.den) {
      EXPECT_EQ(b.field(exifFieldFStop), u"-1");
    }
  }
  struct version {
    uint32_t v;
    std::u16string want;
  } versions[] = {{1, u"-1"},           {0x31323334, u"1.2.3.4"}, {0x30323130, u"2.1"},
                  {0x30323330, u"2.3"}, {0x30323231, u"2.2.1"},   {0x30313030, u"1.0"},
                  {0x31320000, u"1.2.0"}};
  for (const version& v : versions) {
    block b;
    b.info.version = v.v;
    b.text(exifMaker, u"m");  // a record with data even for version 0
    b.pack();
    EXPECT_EQ(b.field(exifFieldVersion), v.want) << std::hex << v.v;
  }
  {  // a direction of 0 with a tilt still shows both
    block b;
    b.info.gpsVersion = 1;
    // The longitude is complete and the latitude is left zero, so the missing position is due to
    // the latitude alone.
    b.info.longitude = {{10, 1, 0, 1, 0, 1}, 'E'};
    b.info.tilt = 10;
    b.pack();
    EXPECT_EQ(b.field(exifFieldGpsAzimuth), u"0°");
    EXPECT_EQ(b.field(exifFieldGpsTilt), u"10°");
    EXPECT_EQ(b.field(exifFieldGpsPosition), u"-1");  // no latitude minutes denominator
    EXPECT_EQ(b.field(exifFieldGpsAltitude), u"-1");
  }
  // A record with nothing set has neither a version nor a text, so the read ends at the check for
  // data.
  block empty;
  empty.pack();
  EXPECT_EQ(empty.field(exifMaker), u"-1");
  uint8_t header[exiHeaderSize] = {};
  putBE32(header + exiVersion, 1);
  uint32_t v;
  // One byte less than a header is turned down before a field is read, so v needs no starting
  // value.
  EXPECT_EQ(exifNumber(header, exiHeaderSize - 1, exifFieldIso, &v), -1);
}

TEST(ExifText, CoordinatesAndTheirTexts) {
  struct row {
    double lat, lon;
    std::u16string full, brief;
  } rows[] = {
      {48.125, -11.5, u"N 48° 7' 30.000\" , W 11° 30' 0.000\"", u"N 48° 7', W 11° 30'"},
      {48.1333, 0, u"N 48° 7' 59.879\" , E 0° 0' 0.000\"", u"N 48° 7', E 0° 0'"},  // cut, not rounded
      {0, 5, u"N 0° 0' 0.000\" , E 5° 0' 0.000\"", u"N 0° 0', E 5° 0'"},
      {-33.8688, 151.2093, u"S 33° 52' 7.680\" , E 151° 12' 33.480\"", u"S 33° 52', E 151° 12'"},
      {0, 0, u"", u""},
  };
  // 48.1333 leaves 7.998 minutes and then 59.88 seconds, which lands just below that in binary and
  // is cut to 59.879. The brief form drops the seconds without rounding the minutes up.
  for (const row& r : rows) {
    ownedBlock full(strBlock{}), brief(strBlock{});
    exifLatLongText(&full.s, r.lat, r.lon, false);
    exifLatLongText(&brief.s, r.lat, r.lon, true);
    EXPECT_EQ(full.text(), r.full) << r.lat;
    EXPECT_EQ(brief.text(), r.brief) << r.lat;
  }
  exifCoordinate c{};
  exifDegreesToDms(-33.8688, &c);
  // The string serves as a list of six 16-bit units that compares in one step. 0.8688 degrees are
  // 52.128 minutes, and 0.128 minutes are 7.680 seconds.
  EXPECT_EQ(std::u16string({c.dms[0], c.dms[1], c.dms[2], c.dms[3], c.dms[4], c.dms[5]}),
            std::u16string({330, 10, 520, 10, 7680, 1000}));
  EXPECT_EQ(c.ref, 0);
  c.ref = 'S';
  // A tolerance is needed because seconds are cut to thousandths and the quotients are taken in
  // single precision.
  EXPECT_NEAR(exifGpsDegreesD(c), -33.8688, 1e-6);
  exifDegreesToDms(1e9, &c);  // far out of range: saturates
  EXPECT_EQ(c.dms[0], 65535);
  // A value that is not finite is stored as 0 degrees.
  exifDegreesToDms(std::nan(""), &c);
  EXPECT_EQ(c.dms[0], 0);
  EXPECT_EQ(c.dms[4], 0);

  uint8_t stored[13];
  const uint16_t values[6] = {480, 10, 70, 10, 30000, 1000};
  for (int i = 0; i < 6; ++i) putBE16(stored + 2 * i, values[i]);
  stored[12] = 'W';
  EXPECT_FLOAT_EQ(exifGpsDegrees(stored), -48.125f);
  // Bytes 6 and 7 hold the denominator of the minutes, so the 7 minutes drop out and 48 degrees 30
  // seconds remain.
  putBE16(stored + 6, 0);  // a zero denominator counts 0
  stored[12] = 'N';
  EXPECT_FLOAT_EQ(exifGpsDegrees(stored), 48.0f + 30.0f / 3600);
}

}  // namespace
