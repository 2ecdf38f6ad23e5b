/*
 * Checks the RAW paths in three stages: the conversion of facts filled in by hand, the reader and
 * the preview dispatch on a small DNG built here and tagged by exiftool, and the fall-through when
 * LibRaw cannot be loaded. The DNG tests skip themselves when a tool is missing. The LibRaw
 * decision, the time zone, the XMP hooks and the reader table hold for the whole process, so a
 * test that changes one resets it at its end. The last test runs the reader over real RAW files
 * when a corpus is there.
 */
#include "generator/miRawPreview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/conversion.h"
#include "generator/brnXMP.h"
#include "generator/dngBuilder_test.h"
#include "generator/movieFixtures_test.h"
#include "generatorlink/scanMetadata.h"
#include "readers/image/exifReader.h"
#include "readers/image/mediaInfo.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

using movietest::owned;

namespace {

// A DNG with a 60 × 40 JPEG preview and a 96 × 64 raw image, tagged by
// exiftool with the arguments; empty when a tool is missing.
std::string taggedDng(const std::vector<std::string>& tags) {
  if (!testenv::haveTool("convert") || !testenv::haveTool("exiftool")) return {};
  std::string dir = testenv::freshDir("dng");
  if (!movietest::tool("convert", {"-size", "60x40", "gradient:red-blue", "-quality", "90", dir + "/p.jpg"})) return {};
  // The preview (60 × 40) and the raw image (96 × 64) differ in size, so a check can tell which of
  // the two a reported size came from.
  std::string path = testenv::writeFile(dir + "/shot.dng", dngtest::build(testenv::readFile(dir + "/p.jpg"), 60, 40, 96, 64));
  // With -n exiftool takes the values as plain numbers, so Orientation=6 and Flash=25 are stored
  // as given; -overwrite_original leaves no backup copy in the folder.
  std::vector<std::string> args = {"-q", "-overwrite_original", "-n"};
  args.insert(args.end(), tags.begin(), tags.end());
  args.push_back(path);
  // Without tags exiftool is not run and the DNG stays as built. A failed tagging gives the empty
  // string, which the callers treat as a reason to skip.
  return tags.empty() || movietest::tool("exiftool", args) ? path : std::string();
}

// Orientation 6 is a quarter turn, so the expected sizes swap: 60 × 40 becomes 40 × 60 and 96 × 64
// becomes 64 × 96. Flash 25 has its lowest bit set, which means fired. The 45 seconds of the date
// are expected to be dropped.
const std::vector<std::string> kTags = {
    "-Orientation=6",        "-ExposureTime=0.004",      "-FNumber=5.6",          "-ISO=400",
    "-GPSLatitude=48.8577",  "-GPSLatitudeRef=N",        "-GPSLongitude=2.2950",  "-GPSLongitudeRef=E",
    "-GPSAltitude=35",       "-GPSAltitudeRef=0",        "-DateTimeOriginal=2024:07:14 15:30:45",
    "-ExifIFD:Flash=25",     "-XMP-dc:Title=Over the roofs"};

// The preview size of 640 lies above both raw sides, so the 60 × 40 thumbnail is expected back
// unscaled.
miReadOptions rawOptions() {
  miReadOptions o{};
  o.scnImgRaws = 1;
  o.scnImgInfos = 1;
  o.scnImgPreviews = 1;
  o.imgPreviewSize = 640;
  return o;
}

// The EXIF block the reader stored (entry 0x10006), unpacked.
exifInfoRecord storedExif(FDA* store) {
  // Without a stored entry the record stays all zero. The caller releases the result with
  // exifFreeInfo.
  exifInfoRecord e{};
  uint32_t length = 0;
  uint8_t* data = nullptr;
  if (memGetFDA(store, 0, exifEntryType, &length, &data) == stOk) exifUnpackRecord(data, length, &e);
  return e;
}

// Switches the C library's time zone for one scope. tzset makes the library take up the changed
// variable; at the end TZ is removed, so the system's default zone applies.
struct tzScope {
  explicit tzScope(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  ~tzScope() {
    unsetenv("TZ");
    tzset();
  }
};

TEST(RawFacts, ConversionCases) {
  // 1 / 0.004 gives 250; 1 / 0.3 is 3.33 and rounds to 3. Exactly one second is no longer below a
  // second, hence 10/10 and not 1/1. A time of 0 leaves both numbers 0.
  struct {
    float shutter;
    exifRational16 want;
  } times[] = {{0.004f, {1, 250}}, {0.3f, {1, 3}}, {2.5f, {25, 10}}, {1.0f, {10, 10}}, {0, {0, 0}}};
  for (auto t : times) {
    pf::rawFacts f{};
    f.shutter = t.shutter;
    exifInfoRecord e{};
    rawExifFromFacts(f, &e);
    EXPECT_EQ(e.exposureTime.num, t.want.num) << t.shutter;
    EXPECT_EQ(e.exposureTime.den, t.want.den) << t.shutter;
    exifFreeInfo(&e);
  }
  pf::rawFacts f{};
  // 5.6f lies slightly below 5.6, yet must give 56 tenths. 23.9 and 6400.7 would become 24 and
  // 6401 if they were rounded instead of truncated.
  f.aperture = 5.6f;
  f.focalLength = 23.9f;
  f.iso = 6400.7f;
  f.flip = 5;
  exifInfoRecord e{};
  EXPECT_FALSE(rawExifFromFacts(f, &e));
  EXPECT_EQ(e.fNumber.num, 56);
  EXPECT_EQ(e.fNumber.den, 10);
  EXPECT_EQ(e.focalLength, 23u);
  EXPECT_EQ(e.iso, 6400);
  EXPECT_EQ(e.orientation, 8);
  EXPECT_EQ(e.dateTimeOriginal, 0u) << "a timestamp of 0 leaves the date empty";
  EXPECT_EQ(e.version, 1u);
  exifFreeInfo(&e);
  // The texts were just freed, so the record starts again from zero before it is filled anew.
  e = exifInfoRecord{};
  f.aperture = 0;
  rawExifFromFacts(f, &e);
  EXPECT_EQ(e.fNumber.den, 0) << "an aperture of 0 is left out";
  exifFreeInfo(&e);
  e = exifInfoRecord{};

  // GPS words: whole minutes keep their form, fractional ones become whole
  // minutes with seconds in thousandths.
  pf::rawFacts g{};
  // Pairs of numerator and denominator: latitude 48/1, 51/1 and 2772/100 (27.72 seconds), then
  // longitude 2/1 and 177/10 minutes with empty seconds. 17.7 minutes become 17 minutes and 0.7 ×
  // 60 = 42 seconds, stored as 42000/1000.
  const uint32_t words[] = {48, 1, 51, 1, 2772, 100, 2, 1, 177, 10, 0, 0};
  std::memcpy(g.gps, words, sizeof words);
  // Words 18 and 19 are the altitude, 35.5 truncated to 35; words 29 and 30 hold the reference
  // letters, and a 1 in word 31 means below sea level.
  g.gps[18] = 355, g.gps[19] = 10, g.gps[29] = 'N', g.gps[30] = 'W', g.gps[31] = 1;
  ASSERT_TRUE(rawExifFromFacts(g, &e));
  EXPECT_EQ(e.latitude.ref, 'N');
  EXPECT_NEAR(exifGpsDegreesD(e.latitude), 48 + 51 / 60.0 + 27.72 / 3600, 1e-6);
  EXPECT_EQ(e.longitude.dms[2], 17);
  EXPECT_EQ(e.longitude.dms[3], 1);
  EXPECT_EQ(e.longitude.dms[4], 42000);  // 0.7 minutes as 42.000 seconds
  EXPECT_EQ(e.longitude.dms[5], 1000);
  EXPECT_EQ(e.longitude.ref, 'W');
  EXPECT_EQ(e.altitude.num, 35);
  EXPECT_EQ(e.altitudeBelowSea, 1);
  EXPECT_EQ(e.gpsVersion, 0x02020000u);
  exifFreeInfo(&e);

  struct {
    // The input is LibRaw's flip, not an EXIF orientation: 1 and 7 would be valid orientations but
    // give 0 here.
    int32_t flip;
    uint16_t orientation;
  } flips[] = {{0, 1}, {3, 3}, {5, 8}, {6, 6}, {1, 0}, {7, 0}, {-1, 0}};
  for (auto r : flips) EXPECT_EQ(rawOrientation(r.flip), r.orientation) << r.flip;
}

TEST(RawFacts, FlashTextsOfExiftool) {
  struct {
    const char16_t* text;
    int32_t fired;
  } rows[] = {
      {u"Fired", 1},
      {u"On, Fired", 1},
      {u"Auto, Fired, Red-eye reduction, Return detected", 1},
      {u"Fired, Return not detected", 1},
      {u"No Flash", 0},
      {u"No flash function", 0},
      {u"On, Did not fire", 0},
      {u"Off, Did not fire", 0},
      {u"Auto, Did not fire, Red-eye reduction", 0},
      {u"Off, Did not fire, Return not detected", 0},
      {u"FIRED", 1},
      {u"off, did not fire", 0},
      {u"Off", -1},
      {u"", -1},
  };
  for (auto r : rows) {
    owned t(strFromView(r.text));
    EXPECT_EQ(rawFlashFromText(t.s), r.fired) << strToFileName(t.s);
  }
}

TEST(RawReader, TaggedDngUnderBerlinTime) {
  // Berlin is two hours ahead of UTC in July, so a capture date that went through a UTC conversion
  // unbalanced would miss the expected 15:30.
  tzScope berlin("Europe/Berlin");
  // The XMP reading as both programs register it.
  brnXMPRegisterReaders();
  std::string path = taggedDng(kTags);
  if (path.empty()) GTEST_SKIP() << "ImageMagick and exiftool are needed";
  ASSERT_TRUE(rawLoadLibRaw(true));
  owned p(path);
  uint32_t code = 0;
  ftTypeCodeOfPath(p.s, &code);

  miReadOptions o = rawOptions();
  FDA store{};
  DA preview{};
  ASSERT_TRUE(rawReadPreview(&o, &preview, p.s, code, &store));
  EXPECT_EQ(o.mediaType, 1007);
  EXPECT_EQ(o.gotMediaInfo, 1);
  EXPECT_EQ(o.gotPreview, 1);
  EXPECT_EQ(o.previewRotated, 1);
  EXPECT_EQ(movietest::jpegSize(preview.data, preview.count), std::make_pair(40, 60)) << "a quarter turn";
  EXPECT_EQ(o.previewWidth, 40);
  EXPECT_EQ(o.previewHeight, 60);
  EXPECT_EQ(o.pictureWidth, 64u);
  EXPECT_EQ(o.pictureHeight, 96u);
  uint32_t length = 0;
  uint8_t* data = nullptr;
  ASSERT_EQ(memGetFDA(&store, 0, 0x10002, &length, &data), stOk);
  mediaInfoRecord mi{};
  std::memcpy(mi.bytes, data, miRecordSize);
  EXPECT_EQ(mi.type(), 1007);
  EXPECT_EQ(mi.width(), 64);
  EXPECT_EQ(mi.height(), 96);
  EXPECT_EQ(mi.word2(), 12) << "the white level 4095 as 12 bits";

  // Against exiftool's own reading of the file.
  std::string json;
  // -s3 prints bare values, one a line in the order asked for, so texts[0] is the exposure time
  // and texts[7] the model. A missing tag would shift the indices, which the count of 8 rules out.
  ASSERT_TRUE(movietest::tool("exiftool", {"-n", "-s3", "-ExposureTime", "-FNumber", "-ISO", "-GPSLatitude",
                                           "-GPSLongitude", "-GPSAltitude", "-Make", "-Model", path},
                              &json));
  std::vector<double> want;
  std::istringstream lines(json);
  std::vector<std::string> texts;
  for (std::string l; std::getline(lines, l);) texts.push_back(l);
  ASSERT_EQ(texts.size(), 8u) << json;
  exifInfoRecord e = storedExif(&store);
  EXPECT_EQ(o.gotExif, 1);
  EXPECT_NEAR(double(e.exposureTime.num) / e.exposureTime.den, std::stod(texts[0]), 1e-9);
  EXPECT_NEAR(double(e.fNumber.num) / e.fNumber.den, std::stod(texts[1]), 1e-9);
  EXPECT_EQ(e.iso, std::stoi(texts[2]));
  EXPECT_NEAR(exifGpsDegreesD(e.latitude), std::stod(texts[3]), 1e-4);
  EXPECT_NEAR(exifGpsDegreesD(e.longitude), std::stod(texts[4]), 1e-4);
  EXPECT_EQ(e.latitude.ref, 'N');
  EXPECT_EQ(e.longitude.ref, 'E');
  EXPECT_EQ(double(e.altitude.num), std::floor(std::stod(texts[5])));
  EXPECT_EQ(strToFileName(e.texts[exifMaker]), texts[6]);
  EXPECT_EQ(strToFileName(e.texts[exifModel]), texts[7]);
  // The camera's wall-clock time, whatever the zone.
  EXPECT_EQ(e.dateTimeOriginal, cnvFields2RwTime(2024, 7, 14, 15, 30, 0));
  exifFreeInfo(&e);
  TLVBuffer tags{};
  ASSERT_EQ(memGetTLVList(&tags, &store, 0), stOk);
  EXPECT_EQ(o.gotTaggedValues, 1);
  EXPECT_EQ(o.gotIptc, 1) << "the title of the file's XMP";
  std::free(tags.data);
  memFreeFDA(&store);
  memFreeDA(&preview);

  // The same without turning.
  o = rawOptions();
  // With the orientation ignored, preview and picture keep their stored sides, 60 × 40 and a width
  // of 96.
  o.scnIgnoreEXIForientation = 1;
  ASSERT_TRUE(rawReadPreview(&o, &preview, p.s, code, &store));
  EXPECT_EQ(movietest::jpegSize(preview.data, preview.count), std::make_pair(60, 40));
  EXPECT_EQ(o.previewRotated, 0);
  EXPECT_EQ(o.pictureWidth, 96u);
  memFreeFDA(&store);
  memFreeDA(&preview);
  setMiXmpHooks(nullptr);
}

TEST(RawReader, ExiftoolFillsTheFlash) {
  std::string path = taggedDng(kTags);
  if (path.empty()) GTEST_SKIP() << "ImageMagick and exiftool are needed";
  owned p(path);
  miReadOptions o = rawOptions();
  o.scnReadRAWwithXFT = 1;
  FDA store{};
  DA preview{};
  // The type code is given directly here instead of being worked out from the path.
  ASSERT_TRUE(rawReadPreview(&o, &preview, p.s, ftCode(".DNG"), &store));
  exifInfoRecord e = storedExif(&store);
  EXPECT_EQ(e.flashFired, 1) << "exiftool's \"Auto, Fired\"";
  exifFreeInfo(&e);
  memFreeFDA(&store);
  memFreeDA(&preview);
}

TEST(RawPreviews, DispatchByExtension) {
  std::string dng = taggedDng({});
  if (dng.empty()) GTEST_SKIP() << "ImageMagick and exiftool are needed";
  std::string dir = std::filesystem::path(dng).parent_path();
  ASSERT_TRUE(movietest::tool("convert", {"-size", "200x100", "gradient:red-blue", dir + "/plain.tif"}));
  ASSERT_TRUE(movietest::tool("convert", {"-size", "200x100", "gradient:red-blue", dir + "/layers.psd"}));
  struct {
    std::string path;
    int16_t size;
    std::pair<int, int> want;
  } rows[] = {{dng, 30, {30, 20}}, {dir + "/plain.tif", 50, {50, 25}}, {dir + "/layers.psd", 100, {100, 50}}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.path);
    uint64_t n = 0;
    imgSizeReport report{};
    uint8_t* jpeg = gdiThumbBlobWithRaw(owned(r.path).s, scaleAlways, r.size, &n, &report);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(movietest::jpegSize(jpeg, n), r.want);
    std::free(jpeg);
  }
  uint32_t w = 0, h = 0;
  uint64_t n = 0;
  uint8_t* jpeg = rawThumbnailBlob(&w, &h, owned(dng).s, 200, &n);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(movietest::jpegSize(jpeg, n), std::make_pair(60, 40)) << "no scaling above both raw sides";
  EXPECT_EQ(w, 96u);
  EXPECT_EQ(h, 64u);
  std::free(jpeg);
}

// Leaves a media type that shows the test which table entry got the file; the 1 reports it as
// taken.
uint8_t markerReader(const strBlock&, FDA*, DA*, miReadOptions* o) {
  o->mediaType = 4242;
  return 1;
}

TEST(RawReader, UnloadableLibRawLetsTheDispatchGoOn) {
  std::string dng = taggedDng({});
  if (dng.empty()) GTEST_SKIP() << "ImageMagick and exiftool are needed";
  // The first check's result is kept, so an earlier successful load has to be forgotten before the
  // wrong name can take effect.
  rawResetForTest("libraw-not-here.so.0");
  EXPECT_FALSE(rawLoadLibRaw(true));
  owned p(dng);
  miReadOptions o = rawOptions();
  FDA store{};
  DA preview{};
  EXPECT_FALSE(rawReadPreview(&o, &preview, p.s, ftCode(".DNG"), &store));
  uint64_t n = 0;
  // A camera RAW file has no decoder to fall back on, so without LibRaw there is no preview.
  EXPECT_EQ(gdiThumbBlobWithRaw(p.s, scaleAlways, 100, &n, nullptr), nullptr);

  smdReaders readers{};
  readers.raw = rawReadEntry;
  readers.otherPreview = markerReader;
  setSmdReaders(&readers);
  smdTasks t{};
  t.scnImgRaws = 1;
  t.scnImgInfos = 1;
  smdResult r = smdReadInProcess(p.s, t, ftCode(".DNG"));
  EXPECT_EQ(r.facts.mediaType, 4242u) << "the next reader took the file";
  smdFreeResult(&r);
  setSmdReaders(nullptr);
  // Forgets the failure as well, so that later tests get the real library; the check below proves
  // that it loads again.
  rawResetForTest(nullptr);
  EXPECT_TRUE(rawLoadLibRaw(true));
}

TEST(RawReader, CorpusRawFilesWithoutACrash) {
  std::string corpus = testenv::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  size_t read = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!e.is_regular_file()) continue;
    owned p(e.path().string());
    uint32_t code = 0;
    ftTypeCodeOfPath(p.s, &code);
    if (!ftIsRaw(code, &p.s)) continue;
    SCOPED_TRACE(e.path().string());
    miReadOptions o = rawOptions();
    FDA store{};
    DA preview{};
    if (rawReadPreview(&o, &preview, p.s, code, &store)) {
      ++read;
      EXPECT_EQ(o.mediaType, 1007);
    }
    // Freed whether or not the reader took the file, since a new pair is set up for each one.
    memFreeFDA(&store);
    memFreeDA(&preview);
  }
  // Files that LibRaw cannot open are passed over, so without this count a reader that refused
  // everything would pass.
  EXPECT_GT(read, 0u);
}

}  // namespace
