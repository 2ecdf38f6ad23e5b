// The photo export without widgets: naming, kinds, the one-file conversion
// of fixtures ImageMagick, exiftool and ffmpeg made (read back with
// identify and exiftool), the metadata copy, the dates, and the single
// export's "File Exists" answers through scripted UI services.
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/dbMove.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/scanRun.h"
#include "startup/programStart.h"
#include "generator/fnkOptions.h"
#include "generatorlink/scanMetadata.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "tools/toolsFixtures_test.h"
#include "uiservices/photoConvert.h"

namespace fs = std::filesystem;

namespace {

using toolsTest::owned;
using toolsTest::tool;

// Command-line tools end their output with a line break, which would spoil comparisons with plain
// text. Line ends are cut from the back and nothing else, so spaces inside or after a value stay.
std::string trimmed(std::string v) {
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}
// Asks for format, width, height and quality in one line, such as "JPEG 800 600 75", which the
// callers cut at the spaces. The "[0]" picks the first frame, so a file with several images still
// yields a single record.
std::string identify(const std::string& file) {
  return trimmed(tool("identify", {"-quiet", "-format", "%m %w %h %Q", file + "[0]"}).out);
}
// With -s3 exiftool prints the bare value, with -n unconverted numbers. A tag the file lacks
// prints nothing, so an empty result stands for "absent" in the tests below.
std::string tagOf(const std::string& file, const std::string& tag) {
  return trimmed(tool("exiftool", {"-s3", "-n", "-" + tag, file}).out);
}

bool haveTools() {
  return testenv::haveTool("convert") && testenv::haveTool("identify") && testenv::haveTool("exiftool") &&
         testenv::haveTool("ffmpeg");
}

// The fixtures, made once: a 4,000 x 3,000 JPEG with EXIF, IPTC, XMP and
// GPS, a PNG, a TIFF and a short MP4.
struct fixtures {
  std::string dir, jpeg, png, tiff, mp4;
  // Stays false when a step fails; the tests assert it before they use the paths.
  bool ok = false;
  fixtures() {
    dir = testenv::freshDir("sources");
    jpeg = dir + "/IMG_0042.jpg";
    png = dir + "/drawing.png";
    tiff = dir + "/scan.tif";
    mp4 = dir + "/clip.mp4";
    // The && chain stops at the first tool that fails. The tags have to come after the JPEG is
    // made, because exiftool writes them into that existing file.
    ok = tool("convert", {"-size", "4000x3000", "gradient:red-blue", "-quality", "90", jpeg}).ok() &&
         tool("exiftool", {"-q", "-overwrite_original", "-Make=Kestrel", "-DateTimeOriginal=2021:06:05 10:20:30",
                           "-Keywords=harbour", "-XMP:Subject=harbour", "-GPSLatitude=48.5", "-GPSLatitudeRef=N",
                           "-GPSLongitude=2.25", "-GPSLongitudeRef=E", jpeg})
             .ok() &&
         tool("convert", {"-size", "1200x900", "gradient:green-white", png}).ok() &&
         tool("convert", {"-size", "900x1200", "gradient:yellow-black", tiff}).ok() &&
         tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=1280x720:rate=10:duration=1", "-c:v",
                         "mpeg4", mp4})
             .ok();
  }
};
// The static is built on the first call, so the tests call haveTools() first and skip before a
// tool is run. Later tests get the same files and must leave them unchanged; the date test
// therefore works on a copy.
const fixtures& sources() {
  static const fixtures f;
  return f;
}

class photoConvert : public ::testing::Test {
 protected:
  // Runs once for the suite, before the first conversion: the program kind is registered and the
  // metadata generator's path set to the one the build supplies.
  static void SetUpTestSuite() {
    programRegister(programKind::orvisto);
    smdSetGeneratorPathForTest(ORV_FENNICK_PATH);
  }
  // Undoes the shared state the conversions leave behind: the metadata instances, the generator
  // path and the options.
  static void TearDownTestSuite() {
    smdFreeInstances();
    smdSetGeneratorPathForTest("");
    fnkOptionsRelease();  // read by the picture layer's start
  }
};

// Runs one export the way the tests need it: the type code decides whether the source counts as a
// picture, and that decides what size 0 turns into. A picture keeps 0, while a movie gets 16000.
// Quality is fixed at 75, the figure the JPEG check expects. Pass st to learn the reason of a
// refusal.
bool convert(const std::string& source, const std::string& output, uint32_t format, int32_t size,
             bool meta = false, bool dates = false, statusCode* st = nullptr) {
  owned s(source), o(output);
  uint32_t code = 0;
  ftTypeCodeOfPath(s.s, &code);
  return dspCnvPhoto(s.s, o.s, format, piCnvSizeFor(piCnvIsPictureKind(code, &s.s), size, false), 75, meta, dates,
                     false, false, 0, nullptr, st);
}

TEST(photoNaming, OutputPathsFormatsAndKinds) {
  struct row {
    const char* source;
    const char* destination;
    uint32_t format;
    const char* expected;
  };
  // The rows pin these rules: the last extension alone is replaced ("a.b.jpg" gives "a.b.GIF"), a
  // slash at the end of the destination is not doubled, a source ending in a slash is named after
  // its folder, the unknown format 99 falls back to PNG, and an empty source gives an empty path.
  const row rows[] = {
      {"/Volumes/card/DCIM/IMG_0042.CR2", "/out", piFmtJpeg, "/out/IMG_0042.JPEG"},
      {"/media/clip.mov", "/out/", piFmtPng, "/out/clip.PNG"},
      {"/media/clip.mov", "/out", piFmtPng, "/out/clip.PNG"},
      {"/media/scan.tif", "/out", piFmtTiff, "/out/scan.TIFF"},
      {"/media/a.b.jpg", "/out", piFmtGif, "/out/a.b.GIF"},
      {"/media/folder/", "/out", piFmtBmp, "/out/folder.BMP"},
      {"name.jpg", "/out", 99, "/out/name.PNG"},
      {"", "/out", piFmtJpeg, ""},
  };
  for (const row& r : rows) {
    owned s{std::string(r.source)}, d{std::string(r.destination)};
    owned out(piCnvOutputPath(s.s, d.s, r.format, nullptr));
    EXPECT_EQ(out.text(), r.expected) << r.source;
  }
  EXPECT_EQ(piCnvFormatRow(99).encoder, piCnvFormatRow(piFmtPng).encoder);
  // Items of the format list are identified by string ids, not by format numbers. An id that
  // belongs to no format, such as 8679, gives 0, which callers can test for.
  EXPECT_EQ(piCnvFormatOfItem(16150), piFmtJpeg);
  EXPECT_EQ(piCnvFormatOfItem(16154), piFmtBmp);
  EXPECT_EQ(piCnvFormatOfItem(8679), 0u);

  // The type table is loaded before the lookups below and released after the last of them.
  ftInitTypeTable();
  auto kind = [](const char* name) {
    // The braces matter: with round brackets this line would declare a function named p instead of
    // a variable.
    owned p{std::string(name)};
    uint32_t code = 0;
    ftTypeCodeOfPath(p.s, &code);
    return std::pair(piCnvIsPictureKind(code, &p.s), piCnvIsExportable(code, &p.s));
  };
  // The first value tells whether the file is a picture, the second whether it can be exported.
  // Movies, audio and PDF files are exportable without being pictures; a text file and a name
  // without extension are neither.
  EXPECT_EQ(kind("/a/IMG_1.CR2"), std::pair(true, true));
  EXPECT_EQ(kind("/a/b.heic"), std::pair(true, true));
  EXPECT_EQ(kind("/a/b.ps"), std::pair(true, true));
  EXPECT_EQ(kind("/a/b.mp4"), std::pair(false, true));
  EXPECT_EQ(kind("/a/b.flac"), std::pair(false, true));
  EXPECT_EQ(kind("/a/b.pdf"), std::pair(false, true));
  EXPECT_EQ(kind("/a/notes.txt"), std::pair(false, false));
  EXPECT_EQ(kind("/a/noextension"), std::pair(false, false));
  ftRelease();

  // Size 0 means "original" and stays 0 for a picture. For other kinds it becomes 16000, unless
  // the last argument is set; a size given explicitly, such as 800, passes unchanged.
  EXPECT_EQ(piCnvSizeFor(true, 0, false), 0);
  EXPECT_EQ(piCnvSizeFor(false, 0, false), 16000);
  EXPECT_EQ(piCnvSizeFor(false, 0, true), 0);
  EXPECT_EQ(piCnvSizeFor(false, 800, false), 800);

  // The fields not set here are zero, which is why the last two switches of the line read NO.
  piCnvParams p{};
  p.format = piFmtJpeg;
  p.size = 800;
  p.quality = 75;
  p.copyMetadata = 1;
  EXPECT_EQ(piCnvOptionsLine(p), "piCnv: export options: fmt 9 ; sz 800 | q 75 | meta YES | std NO | pd NO");
}

// Covers the product of four sources, five formats and two sizes, and compares each result's
// format and dimensions with values computed from the source.
TEST_F(photoConvert, EveryFormatAtEightHundredAndAtOriginal) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const fixtures& f = sources();
  ASSERT_TRUE(f.ok);
  struct source {
    std::string path;
    uint32_t width, height;
  };
  const source all[] = {{f.jpeg, 4000, 3000}, {f.png, 1200, 900}, {f.tiff, 900, 1200}, {f.mp4, 1280, 720}};
  const std::pair<uint32_t, const char*> formats[] = {
      {piFmtJpeg, "JPEG"}, {piFmtPng, "PNG"}, {piFmtTiff, "TIFF"}, {piFmtGif, "GIF"}, {piFmtBmp, "BMP"}};
  const std::string out = testenv::freshDir("formats");
  for (const source& s : all) {
    for (const auto& [format, magick] : formats) {
      for (int32_t size : {800, 0}) {
        // An output that exists is refused, so each format and size gets its own folder. Inside it
        // the four sources have different base names and cannot collide.
        const std::string dir = out + "/" + std::to_string(format) + "-" + std::to_string(size);
        fs::create_directories(dir);
        owned src(s.path), dest(dir);
        owned target(piCnvOutputPath(src.s, dest.s, format, nullptr));
        ASSERT_TRUE(convert(s.path, target.text(), format, size)) << s.path << " " << magick << " " << size;
        const std::string id = identify(target.text());
        // At size 0 the source's own longer side is expected. For the clip, convert() passes
        // 16000, yet 1280 x 720 must come out: the size is an upper limit and does not enlarge.
        const uint32_t longest = size ? 800u : std::max(s.width, s.height);
        // The longer side takes the limit and the other follows in proportion, with half the
        // divisor added to round to nearest. The 900 x 1200 TIFF at 800 gives (900 * 800 + 600) /
        // 1200 = 600 wide and 800 high.
        const uint32_t w = s.width >= s.height ? longest : (s.width * longest + s.height / 2) / s.height;
        const uint32_t h = s.width >= s.height ? (s.height * longest + s.width / 2) / s.width : longest;
        // identify names BMP files "BMP3".
        std::string shown = id.substr(0, id.find(' '));
        if (shown == "BMP3") shown = "BMP";
        // Takes the part from the first space up to the last, so "PNG 800 600 92" is compared as
        // "PNG 800 600". The quality at the end is left out, since it is checked for JPEG alone.
        EXPECT_EQ(shown + id.substr(id.find(' '), id.rfind(' ') - id.find(' ')),
                  std::string(magick) + " " + std::to_string(w) + " " + std::to_string(h))
            << s.path << " size " << size;
        if (format == piFmtJpeg) {
          EXPECT_EQ(id.substr(id.rfind(' ') + 1), "75") << s.path;
        }
      }
    }
  }
}

TEST_F(photoConvert, MetadataReachesJpegPngAndTiff) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const fixtures& f = sources();
  ASSERT_TRUE(f.ok);
  const std::string dir = testenv::freshDir("meta");
  // The three formats that are expected to carry metadata; GIF and BMP are not tested for it.
  for (uint32_t format : {piFmtJpeg, piFmtPng, piFmtTiff}) {
    owned src(f.jpeg), dest(dir);
    owned target(piCnvOutputPath(src.s, dest.s, format, nullptr));
    ASSERT_TRUE(convert(f.jpeg, target.text(), format, 800, true));
    // The -n switch makes the latitude a decimal number, so it can be found as 48.5 rather than in
    // degrees and minutes.
    const std::string json = tool("exiftool", {"-j", "-n", target.text()}).out;
    EXPECT_NE(json.find("\"Make\": \"Kestrel\""), std::string::npos) << format << json;
    EXPECT_NE(json.find("\"DateTimeOriginal\": \"2021:06:05 10:20:30\""), std::string::npos) << format;
    // The fixture holds this word both as IPTC keyword and as XMP subject; finding it in either
    // place is enough here.
    EXPECT_NE(json.find("harbour"), std::string::npos) << format;
    EXPECT_NE(json.find("\"GPSLatitude\": 48.5"), std::string::npos) << format;
  }
  // Without the flag the new file carries none of it.
  const std::string plain = dir + "/plain.JPEG";
  ASSERT_TRUE(convert(f.jpeg, plain, piFmtJpeg, 800, false));
  EXPECT_EQ(tagOf(plain, "Make"), "");
}

TEST_F(photoConvert, KeepDatesOnlyOnTheFileItWrote) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const fixtures& f = sources();
  ASSERT_TRUE(f.ok);
  const std::string dir = testenv::freshDir("dates");
  const std::string source = dir + "/dated.jpg";
  // The time is changed below, so this works on a copy and spares the shared fixture.
  fs::copy_file(f.jpeg, source);
  // The access time comes first in this structure, the modification time second. The second is the
  // one checked on the outputs.
  struct utimbuf times{1500000000, 1234567890};
  ASSERT_EQ(::utime(source.c_str(), &times), 0);
  // Metadata and dates are both requested, and copying metadata changes the file after it was
  // made. The date must therefore be applied after the last write. Repeating the run gives an
  // order that depends on timing more chances to show.
  for (int i = 0; i < 20; ++i) {
    const std::string out = dir + "/run" + std::to_string(i) + ".JPEG";
    ASSERT_TRUE(convert(source, out, piFmtJpeg, 640, true, true)) << i;
    struct stat st{};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1234567890) << "run " << i;
  }
  // An output that exists is refused and keeps its own time.
  const std::string taken = dir + "/taken.JPEG";
  testenv::writeFile(taken, "mine");
  statusCode st = stOk;
  // Refusal has three signs: a false result, the status stFileExists, and the untouched content
  // "mine". The time check below adds that the source's date is not applied to a file the export
  // did not write.
  EXPECT_FALSE(convert(source, taken, piFmtJpeg, 640, true, true, &st));
  EXPECT_EQ(st, stFileExists);
  EXPECT_EQ(testenv::readFile(taken), "mine");
  struct stat after{};
  ASSERT_EQ(::stat(taken.c_str(), &after), 0);
  EXPECT_NE(after.st_mtime, 1234567890);
}

TEST_F(photoConvert, PercentInTheSourceNameCopiesNoDecoy) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string dir = testenv::freshDir("decoy");
  // In exiftool's file name patterns %f stands for the base name. If "x%fy.jpg" were expanded that
  // way, the base name "x%fy" would replace %f and give "xx%fyy.jpg", which is exactly the decoy's
  // name.
  const std::string source = dir + "/x%fy.jpg", decoy = dir + "/xx%fyy.jpg";
  ASSERT_TRUE(tool("convert", {"-size", "320x240", "xc:red", source}).ok());
  ASSERT_TRUE(tool("convert", {"-size", "32x24", "xc:red", decoy}).ok());
  ASSERT_TRUE(tool("exiftool", {"-q", "-overwrite_original", "-Make=Real", source}).ok());
  // The source has no Artist, so this tag in the output could only have come from the decoy.
  ASSERT_TRUE(tool("exiftool", {"-q", "-overwrite_original", "-Make=Decoy", "-Artist=Secret", decoy}).ok());
  const std::string out = testenv::freshDir("decoyOut");
  owned src(source), dest(out);
  owned target(piCnvOutputPath(src.s, dest.s, piFmtJpeg, nullptr));
  EXPECT_EQ(target.text(), out + "/x%fy.JPEG");
  ASSERT_TRUE(convert(source, target.text(), piFmtJpeg, 0, true));
  EXPECT_EQ(tagOf(target.text(), "Make"), "Real");
  EXPECT_EQ(tagOf(target.text(), "Artist"), "");
}

// Needs none of the external tools, since both sources have to be turned down before any output
// appears.
TEST_F(photoConvert, EmptySourceAndTextFileWriteNothing) {
  const std::string dir = testenv::freshDir("nothing");
  testenv::writeFile(dir + "/notes.txt", "text");
  EXPECT_FALSE(convert("", dir + "/a.JPEG", piFmtJpeg, 0));
  EXPECT_FALSE(convert(dir + "/notes.txt", dir + "/notes.JPEG", piFmtJpeg, 0));
  owned none(std::string{});
  // Called directly, with source and output both empty and no status pointer, which the
  // parameter's default allows.
  EXPECT_FALSE(dspCnvPhoto(none.s, none.s, piFmtJpeg, 0, 75, false, false, false, false, 0, nullptr));
  EXPECT_FALSE(fs::exists(dir + "/a.JPEG"));
  EXPECT_FALSE(fs::exists(dir + "/notes.JPEG"));
}

// A camera RAW file of the shared corpus as TIFF at full size, with its
// metadata copied by exiftool.
TEST_F(photoConvert, CorpusRawAsTiffAtFullSize) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  std::string raw;
  // The first of the two names that exists is taken; the second is a fallback for a corpus without
  // it.
  for (const char* name : {"exiftool-images/FujiFilm.raf", "exiftool-images/CanonRaw.cr3"})
    if (fs::exists(corpus + "/" + name)) {
      raw = corpus + "/" + name;
      break;
    }
  if (raw.empty()) GTEST_SKIP() << "no RAW file in the corpus";
  const std::string dir = testenv::freshDir("raw");
  owned src(raw), dest(dir);
  owned target(piCnvOutputPath(src.s, dest.s, piFmtTiff, nullptr));
  EXPECT_EQ(fs::path(target.text()).extension(), ".TIFF");
  ASSERT_TRUE(convert(raw, target.text(), piFmtTiff, 0, true)) << raw;
  const std::string id = identify(target.text());
  // The space is part of the comparison, so a longer format name beginning with TIFF would fail.
  // Dimensions are not checked, as they depend on which file was found.
  EXPECT_EQ(id.substr(0, 5), "TIFF ") << id;
  EXPECT_EQ(tagOf(target.text(), "Make"), tagOf(raw, "Make"));
}

}  // namespace
