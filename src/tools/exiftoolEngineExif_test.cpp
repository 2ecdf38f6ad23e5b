/*
 * Checks how exiftool's XML turns into an EXIF record and how coordinate text is parsed. Most
 * record cases build the XML from a list of tags, convert it into a zeroed record and compare
 * single fields, so they run without exiftool. The last test goes the whole way: ffmpeg makes a
 * picture, exiftool tags it, and the XML read back from it passes through the same conversion.
 * That test skips itself if either program is absent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "readers/image/gpsInfos.h"
#include "testEnv.h"
#include "tools/exiftoolEngine.h"

namespace fs = std::filesystem;

namespace {

using tags = std::vector<std::pair<std::string, std::string>>;

// An exiftool XML text holding the tags (values given as exiftool prints
// them, entities encoded here).
strBlock doc(const tags& t) {
  // The caller owns the returned text and has to free it. Names go in as they are, so a tag name
  // must already be valid XML.
  std::string x = "<?xml version='1.0' encoding='UTF-8'?>\n<rdf:RDF>\n<rdf:Description rdf:about='a'>\n";
  for (const auto& [name, value] : t) {
    std::string v;
    // Encoding goes character by character in one pass, so the "&" of a fresh "&lt;" is not
    // encoded again. A value "C &amp; D" is stored as "C &amp;amp; D", which lets a test notice a
    // second decoding.
    for (char c : value) v += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    x += " <" + name + ">" + v + "</" + name + ">\n";
  }
  x += "</rdf:Description>\n</rdf:RDF>\n";
  return strFromUtf8(x);
}

// Holds one record from zeroed fields to release, so that a failing assertion still frees its
// texts. read() frees the XML itself, since the conversion leaves it with the caller.
struct record {
  exifInfoRecord r{};
  ~record() { exifFreeInfo(&r); }
  statusCode read(const tags& t, bool overwrite = true) {
    strBlock d = doc(t);
    statusCode st = xftExifFromXml(d, &r, overwrite);
    memFreeDA(&d);
    return st;
  }
  std::string text(uint32_t slot) const { return strToFileName(r.texts[slot]); }
  void set(uint32_t slot, const char* v) {
    // The old text goes first, and the new one is a block of its own, because the destructor frees
    // whatever the slot holds.
    memFreeDA(&r.texts[slot]);
    r.texts[slot] = strFromUtf8(v);
  }
};

// The six numbers are three pairs of numerator and denominator: degrees, minutes, seconds.
std::vector<uint16_t> dms(const exifCoordinate& c) { return {c.dms, c.dms + 6}; }

// Either missing input is refused with stFail: an empty text with a valid record, then a valid
// text with a null record.
TEST(ExifFromXml, EmptyDocumentOrNoRecord) {
  exifInfoRecord r{};
  EXPECT_EQ(xftExifFromXml(strBlock{}, &r, true), stFail);
  strBlock d = doc({{"IFD0:Make", "Acme"}});
  EXPECT_EQ(xftExifFromXml(d, nullptr, true), stFail);
  memFreeDA(&d);
}

TEST(ExifFromXml, ExposureFractionsFlashAndChains) {
  struct row {
    tags t;
    exifRational16 exposure;
    float bias;
    uint8_t flash;
  };
  // The rows cover a fraction, decimals below and above one, a whole number and a fallback tag for
  // the exposure. The bias comes as a signed fraction, a decimal with a plus sign, a zero or a
  // fraction from the Canon tag. The last row has no bias tag, so the zero of the fresh record
  // remains.
  const row rows[] = {
      {{{"ExifIFD:ExposureTime", "1/250"}, {"ExifIFD:ExposureBias", "-1/3"}, {"ExifIFD:Flash", "On, Did not fire"}},
       {1, 250}, -1.0f / 3, 0},
      {{{"ExifIFD:ExposureTime", "0.5"}, {"ExifIFD:ExposureBias", "+0.7"}, {"ExifIFD:Flash", "Fired, Return not detected"}},
       {5, 10}, 0.7f, 1},
      {{{"ExifIFD:ExposureTime", "1.3"}, {"ExifIFD:ExposureCompensation", "0"}, {"ExifIFD:Flash", "No flash function"}},
       {13, 10}, 0, 0},
      {{{"ExifIFD:ExposureTime", "30"}, {"Canon:ExposureCompensation", "2/3"}, {"ExifIFD:Flash", "Auto, Fired"}},
       {30, 1}, 2.0f / 3, 1},
      {{{"Canon:ExposureTime", "4"}, {"ExifIFD:Flash", "Unknown text"}}, {4, 1}, 0, 7},
  };
  for (const row& w : rows) {
    record x;
    x.r.flashFired = 7;  // a text that matches no rule leaves the field
    ASSERT_EQ(x.read(w.t), stOk);
    EXPECT_EQ(x.r.exposureTime.num, w.exposure.num) << w.t[0].second;
    EXPECT_EQ(x.r.exposureTime.den, w.exposure.den) << w.t[0].second;
    EXPECT_NEAR(x.r.exposureBias, w.bias, 1e-6) << w.t[0].second;
    EXPECT_EQ(x.r.flashFired, w.flash) << w.t[0].second;
  }

  record f;
  // The aperture tag stands first in the document, yet FNumber wins with 28/10, because the order
  // of the chain decides and not that of the XML.
  f.read({{"Composite:Aperture", "4.0"}, {"ExifIFD:FNumber", "2.8"}, {"ExifIFD:FocalLength", "50.0 mm"},
          {"Composite:ISO", "102400"}, {"ExifIFD:ExifVersion", "0232"}});
  EXPECT_EQ(f.r.fNumber.num, 28);
  EXPECT_EQ(f.r.fNumber.den, 10);
  EXPECT_EQ(f.r.focalLength, 50u);
  EXPECT_EQ(f.r.iso, 65535);  // saturates rather than keeping the low 16 bits (36,864)
  EXPECT_EQ(f.r.version, 0x30323332u);
  record a;
  // Without FNumber the chain falls through to the aperture, and "4.0" gives 40/10.
  a.read({{"Composite:Aperture", "4.0"}});
  EXPECT_EQ(a.r.fNumber.num, 40);
}

TEST(ExifFromXml, DatesAndTheCompletionRule) {
  record q;
  q.read({{"QuickTime:CreateDate", "2021:05:06 07:08:09"}});
  // The text says 07:08:09, but the expected time has 0 seconds: the time field keeps whole
  // minutes.
  EXPECT_EQ(q.r.dateTimeOriginal, cnvFields2RwTime(2021, 5, 6, 7, 8, 0));
  EXPECT_EQ(q.r.captureDate.year, 2021);
  EXPECT_EQ(q.r.captureDate.minute, 8);
  // Under the QuickTime group, CreateDate feeds the original time and leaves the digitized one
  // empty.
  EXPECT_EQ(q.r.dateTimeDigitized, 0u);
  EXPECT_FALSE(exifHasData(q.r));  // dates alone do not make data

  record d;
  d.read({{"ExifIFD:CreateDate", "2020:01:02 03:04:05"}, {"IFD0:ModifyDate", "2020:02:03 04:05:06"}});
  EXPECT_EQ(d.r.dateTimeDigitized, cnvFields2RwTime(2020, 1, 2, 3, 4, 0));
  EXPECT_EQ(d.r.captureDate.month, 1);  // from the digitized time while none was set
  EXPECT_EQ(d.r.dateTime, cnvFields2RwTime(2020, 2, 3, 4, 5, 0));

  record e;
  // Exposure data without a version tag sets the version to 1, and exifHasData() then accepts the
  // record.
  e.read({{"ExifIFD:ExposureTime", "1/60"}});
  EXPECT_EQ(e.r.version, 1u);
  EXPECT_TRUE(exifHasData(e.r));
  record iso;
  // ISO is not among the values that complete a record, so the version stays 0.
  iso.read({{"ExifIFD:ISO", "200"}});
  EXPECT_EQ(iso.r.version, 0u);
}

TEST(ExifFromXml, CameraLensAndTextSlots) {
  record red;
  // The make "Other" is stored first and then gives way to "RED", because the model came from the
  // Red tag.
  red.read({{"Red:Model", "EPIC-W"}, {"IFD0:Make", "Other"}});
  EXPECT_EQ(red.text(exifModel), "EPIC-W");
  EXPECT_EQ(red.text(exifMaker), "RED");
  record notRed;
  // With IFD0:Model present the Red tag is not consulted, so the maker stays as well.
  notRed.read({{"IFD0:Model", "X100"}, {"Red:Model", "EPIC-W"}, {"IFD0:Make", "Fuji"}});
  EXPECT_EQ(notRed.text(exifModel), "X100");
  EXPECT_EQ(notRed.text(exifMaker), "Fuji");

  struct lensRow {
    const char* make;
    const char* lensMake;
    const char* lens;
  };
  // A lens make equal to the camera maker is not prefixed, a different one is, and an empty one
  // means that the tag is left out.
  const lensRow lenses[] = {{"Canon", "Canon", "EF24-105mm f/4L IS USM"},
                            {"Canon", "Sigma", "Sigma EF24-105mm f/4L IS USM"},
                            {"Canon", "", "EF24-105mm f/4L IS USM"}};
  for (const lensRow& l : lenses) {
    record x;
    tags t = {{"IFD0:Make", l.make}, {"ExifIFD:LensModel", "EF24-105mm f/4L IS USM"}};
    if (*l.lensMake) t.push_back({"ExifIFD:LensMake", l.lensMake});
    x.read(t);
    EXPECT_EQ(x.text(exifLens), l.lens) << l.lensMake;
  }
  record later;
  later.read({{"ExifIFD:LensModel", "A"}, {"Nikon:LensModel", "B"}, {"Composite:LensID", "C &amp; D"}});
  EXPECT_EQ(later.text(exifLens), "C &amp; D");  // the last found wins with overwrite; entities decoded once

  record kept;
  kept.set(exifMaker, "Kept make");
  kept.set(exifModel, "Kept model");
  kept.set(exifLens, "Kept lens");
  kept.set(exifArtist, "Kept artist");
  kept.read({{"IFD0:Make", "New"}, {"IFD0:Model", "New"}, {"ExifIFD:LensModel", "New"}, {"IFD0:Artist", "New"},
             {"IFD0:Copyright", "(c) New"}, {"ExifIFD:ImageUniqueID", "abc"}},
            false);
  EXPECT_EQ(kept.text(exifMaker), "Kept make");
  EXPECT_EQ(kept.text(exifModel), "Kept model");
  EXPECT_EQ(kept.text(exifLens), "Kept lens");
  EXPECT_EQ(kept.text(exifArtist), "Kept artist");
  EXPECT_EQ(kept.text(exifCopyright), "(c) New");
  EXPECT_EQ(kept.text(exifUniqueImageID), "abc");
}

TEST(ExifFromXml, GpsGroup) {
  // Only the composite position: version 1, the numbers through the normal
  // form, the references from the signs.
  record pos;
  pos.read({{"Composite:GPSPosition", "33 deg 52' 7.68\" S, 151 deg 12' 33.48\" W"}});
  EXPECT_EQ(pos.r.gpsVersion, 1u);
  // The normal form: degrees and minutes over 10, seconds over 1000.
  EXPECT_EQ(dms(pos.r.latitude)[1], 10);
  EXPECT_EQ(dms(pos.r.latitude)[3], 10);
  EXPECT_EQ(dms(pos.r.latitude)[5], 1000);
  // The reference supplies the sign: 33 + 52/60 + 7.68/3600 is 33.8688, and S makes it negative.
  EXPECT_NEAR(exifGpsDegreesD(pos.r.latitude), -(33 + 52 / 60.0 + 7.68 / 3600), 1e-6);
  EXPECT_NEAR(exifGpsDegreesD(pos.r.longitude), -(151 + 12 / 60.0 + 33.48 / 3600), 1e-6);
  EXPECT_EQ(pos.r.latitude.ref, 'S');
  EXPECT_EQ(pos.r.longitude.ref, 'W');

  record tags2;
  // Both references are named, so the composite step is not reached and the coordinates keep the
  // denominators 1, 1 and 100 of the direct parser.
  tags2.read({{"GPS:GPSLatitude", "48 deg 51' 29.99\" N"}, {"GPS:GPSLongitude", "2 deg 17' 40.00\" E"},
              {"GPS:GPSLatitudeRef", "North"}, {"GPS:GPSLongitudeRef", "East"},
              {"GPS:GPSAltitude", "35.4 m"}, {"GPS:GPSAltitudeRef", "Below Sea Level"},
              {"GPS:GPSSatellites", "06 tilt:12.5 x"}, {"GPS:GPSImgDirection", "123.25"}});
  EXPECT_EQ(tags2.r.gpsVersion, 1u);
  EXPECT_EQ(dms(tags2.r.latitude), (std::vector<uint16_t>{48, 1, 51, 1, 2999, 100}));
  EXPECT_EQ(tags2.r.latitude.ref, 'N');
  EXPECT_EQ(tags2.r.longitude.ref, 'E');
  EXPECT_EQ(tags2.r.altitude.num, 35);
  EXPECT_EQ(tags2.r.altitude.den, 1);
  EXPECT_EQ(tags2.r.altitudeBelowSea, 1);
  EXPECT_DOUBLE_EQ(tags2.r.tilt, 12.5);
  EXPECT_FLOAT_EQ(tags2.r.direction, 123.25f);

  record version;
  // A version tag is stored as its first four characters, and the number 1 used for positions
  // without a version does not replace it.
  version.read({{"GPS:GPSVersionID", "2.2.0.0"}});
  EXPECT_EQ(version.r.gpsVersion, 0x322E322Eu);  // "2.2."

  record none;
  // Values set beforehand show that a document without GPS tags leaves these fields alone, where a
  // GPS group would rewrite both.
  none.r.altitude = {7, 1};
  none.r.direction = 9;
  none.read({{"IFD0:Make", "Acme"}});
  EXPECT_EQ(none.r.gpsVersion, 0u);
  EXPECT_EQ(none.r.altitude.num, 7);
  EXPECT_EQ(none.r.direction, 9.0f);

  exifCoordinate c{};
  // The text has no seconds, so they read as 0 over 100. The call also frees the text passed to
  // it.
  xftParseGpsDms(strFromUtf8("12 deg 3' "), &c);
  EXPECT_EQ(dms(c), (std::vector<uint16_t>{12, 1, 3, 1, 0, 100}));
}

TEST(CoordText, Table) {
  struct row {
    const char16_t* text;
    double lat, lon;
  };
  // 48 + 51/60 + 30/3600 is 48.858333. Comma, semicolon or a space after the hemisphere letter can
  // part the two values, and a comma can be the decimal sign. Letters in front need the comma:
  // without it the longitude stays 0. Lower-case letters and empty text give 0 for both.
  const row rows[] = {
      {u"48°51′30″N 2°17′40″E", 48.858333, 2.294444},
      {u"48°51'30\"N, 2°17'40\"E", 48.858333, 2.294444},
      {u"N 48° 51′ 30″, E 2° 17′ 40″", 48.858333, 2.294444},
      {u"N 48° 51′ 30″ E 2° 17′ 40″", 48.858333, 0},
      {u"33°52′7.68″S, 151°12′33.48″W", -33.8688, -151.2093},
      {u"48.8584, 2.2945", 48.8584, 2.2945},
      {u"48,8584; 2,2945", 48.8584, 2.2945},
      {u"48,8584, 2,2945", 48.8584, 2.2945},
      {u"-33.8688; 151.2093", -33.8688, 151.2093},
      {u"48°51′30″n 2°17′40″e", 0, 0},
      {u"", 0, 0},
  };
  for (const row& w : rows) {
    geoPosition p = gpsParseCoordText(strFromView(w.text, true));
    // The message carries the length of the text, as a narrow stream does not print UTF-16.
    EXPECT_NEAR(p.latitude, w.lat, 1e-5) << std::u16string_view(w.text).size();
    EXPECT_NEAR(p.longitude, w.lon, 1e-5) << std::u16string_view(w.text).size();
  }
}

// ---- pictures tagged with exiftool --------------------------------------------------------------

pf::runResult tool(const std::string& name, const std::vector<std::string>& args) {
  return pf::run({.program = pf::findProgram(name), .args = args, .timeoutMs = 60000});
}

// The parameter is the file extension, from which ffmpeg picks the picture format.
class taggedPicture : public ::testing::TestWithParam<const char*> {};

TEST_P(taggedPicture, RecordHoldsWhatExiftoolWrote) {
  if (!testenv::haveTool("exiftool") || !testenv::haveTool("ffmpeg")) GTEST_SKIP() << "exiftool or ffmpeg absent";
  std::string file = testenv::freshDir("tagged") + "/p." + GetParam();
  ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1",
                              file})
                  .ok());
  // The coordinates are given as positive numbers with S and W, so the negative results below
  // depend on the references being read back. The exposure of 0.5 s is printed as a decimal and
  // has to return as 5/10. "Zeiss" differs from the maker "Acme", so it is expected in front of
  // the lens model.
  pf::runResult w = tool("exiftool", {"-q", "-overwrite_original", "-Make=Acme", "-Model=Cam 1", "-LensModel=24-70mm",
                                      "-LensMake=Zeiss", "-ExposureTime=0.5", "-FNumber=2.8",
                                      "-ExposureCompensation=-1/3", "-EXIF:Flash=Fired", "-ISO=400",
                                      "-DateTimeOriginal=2021:05:06 07:08:09", "-GPSLatitude=33.8688",
                                      "-GPSLatitudeRef=S", "-GPSLongitude=151.2093", "-GPSLongitudeRef=W",
                                      "-GPSAltitude=12", "-GPSAltitudeRef=Below Sea Level", file});
  ASSERT_TRUE(w.ok()) << w.out;
  strBlock path = strFromFileName(file);
  // Both the path and the XML are owned here and freed after the conversion, which copies what it
  // keeps.
  strBlock xml = xftReadXml(path, true);
  record x;
  ASSERT_EQ(xftExifFromXml(xml, &x.r, true), stOk);
  memFreeDA(&xml);
  memFreeDA(&path);
  EXPECT_EQ(x.text(exifMaker), "Acme");
  EXPECT_EQ(x.text(exifModel), "Cam 1");
  EXPECT_EQ(x.text(exifLens), "Zeiss 24-70mm");
  EXPECT_EQ(x.r.exposureTime.num, 5);
  EXPECT_EQ(x.r.exposureTime.den, 10);
  EXPECT_EQ(x.r.fNumber.num, 28);
  EXPECT_NEAR(x.r.exposureBias, -1.0 / 3, 1e-6);
  EXPECT_EQ(x.r.flashFired, 1);
  EXPECT_EQ(x.r.iso, 400);
  EXPECT_EQ(x.r.dateTimeOriginal, cnvFields2RwTime(2021, 5, 6, 7, 8, 0));
  EXPECT_EQ(x.r.latitude.ref, 'S');
  EXPECT_EQ(x.r.longitude.ref, 'W');
  // The tolerance leaves room for the seconds being cut to hundredths.
  EXPECT_NEAR(exifGpsDegreesD(x.r.latitude), -33.8688, 1e-3);
  EXPECT_NEAR(exifGpsDegreesD(x.r.longitude), -151.2093, 1e-3);
  EXPECT_EQ(x.r.altitude.num, 12);
  EXPECT_EQ(x.r.altitudeBelowSea, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, taggedPicture, ::testing::Values("jpg", "tif"));

}  // namespace
