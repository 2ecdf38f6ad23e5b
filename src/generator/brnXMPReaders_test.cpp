// The XMP reading as the readers reach it through their registered hook:
// the JPEG, TIFF and fallback (PNG) readers store the IPTC texts, rating,
// date and GPS position of XMP that exiftool wrote into the file or into a
// sidecar, and they agree with exiftool's own reading; an IIM and an XMP
// caption together follow prfPreferXMP; prfDisarmXMP reads nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "generator/xmpFixtures_test.h"
#include "imaging/graphicsEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/media/miJPEG.h"
#include "readers/media/miOtherPreview.h"
#include "readers/media/miTIFF.h"
#include "readers/media/readerResult_test.h"
#include "tools/exiftoolEngine.h"

using namespace xmptest;

namespace {

struct registered {
  registered() {
    brnXMPRegisterReaders();
    // The keywords as the file has them (the stored record sorts them when
    // the option says so).
    optSetBool(prfSortTags, 0);
  }
  ~registered() { setMiXmpHooks(nullptr); }
};

// What a reader stored for the file, read back from the item's entries.
struct stored {
  stored(const std::string& file, uint8_t prefer = 0, uint8_t disarm = 0, uint8_t withExiftool = 0) {
    r.req.scnImgInfos = 1;
    r.req.prfPreferXMP = prefer;
    r.req.prfDisarmXMP = disarm;
    r.req.prfDisarmXFT = !withExiftool;
    if (withExiftool) {
      r.req.scnImgPreviews = 1;
      r.req.imgPreviewSize = 160;
    }
    path p(file);
    const std::string ext = std::filesystem::path(file).extension().string();
    if (ext == ".jpg") result = miGetJPEGInfo(p.s, &r.store, nullptr, &r.req);
    else if (ext == ".tif") result = miGetTIFFInfo(p.s, &r.store, nullptr, &r.req);
    else result = miOtherPreview(p.s, 0, &r.store, withExiftool ? &r.preview : nullptr, &r.req) ? 1 : 0;
    const std::string block = r.entry(iptcEntryType);
    iptcGetHeader(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size()), &iptc);
    const std::string e = r.entry(exifEntryType);
    exifUnpackRecord(reinterpret_cast<const uint8_t*>(e.data()), uint32_t(e.size()), &exif);
  }
  ~stored() {
    for (strBlock& t : iptc.texts) memFreeDA(&t);
    exifFreeInfo(&exif);
  }
  std::string text(uint32_t slot) const { return utf8(iptc.texts[slot]); }
  readerResult r;
  uint8_t result = 0;
  iptcStrings iptc{};
  exifInfoRecord exif{};
};

double degrees(const exifCoordinate& c) {
  double d = exifGpsDegreesD(c);
  return (c.ref == 'S' || c.ref == 'W') && d > 0 ? -d : d;
}

const std::vector<std::string> kTags = {
    "-XMP-dc:Title=Zürich – 東京", "-XMP-dc:Description=A caption", "-XMP-dc:Subject=Tree",
    "-XMP-dc:Subject=Sky",         "-XMP-photoshop:City=Paris",     "-XMP-xmp:Rating=4",
    "-XMP-photoshop:DateCreated=2021:03:04 05:06:07",               "-XMP-exif:GPSLatitude=48.858222",
    "-XMP-exif:GPSLongitude=-2.2945",
};

// The stored values against exiftool's reading of the XMP (of the file, or
// of the sidecar that holds it).
void compare(const stored& s, const QJsonObject& j) {
  ASSERT_FALSE(j.isEmpty());
  EXPECT_EQ(s.text(iptcObjectName), jsonText(j["XMP-dc:Title"]));
  EXPECT_EQ(s.text(iptcCaption), jsonText(j["XMP-dc:Description"]));
  EXPECT_EQ(s.text(iptcKeywords), jsonText(j["XMP-dc:Subject"]));
  EXPECT_EQ(s.text(iptcCity), jsonText(j["XMP-photoshop:City"]));
  EXPECT_EQ(s.iptc.rating, j["XMP-xmp:Rating"].toInt());
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  std::sscanf(jsonText(j["XMP-photoshop:DateCreated"]).c_str(), "%d:%d:%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec);
  EXPECT_EQ(s.iptc.created, cnvFields2RwTime(y, mo, d, h, mi, sec));
  EXPECT_NEAR(degrees(s.exif.latitude), j["XMP-exif:GPSLatitude"].toDouble(), 1e-4);
  EXPECT_NEAR(degrees(s.exif.longitude), j["XMP-exif:GPSLongitude"].toDouble(), 1e-4);
  EXPECT_EQ(s.r.req.gotIptc, 1);
}

std::string picture(const std::string& file) {
  return testenv::run({"convert", "-size", "64x48", "xc:orange", file}) == 0 ? file : std::string();
}

TEST(brnXMPReaders, FilesAndSidecarsAgreeWithExiftool) {
  if (!haveExiftool() || !testenv::haveTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick missing";
  registered hook;
  const std::string dir = testenv::freshDir("readers");
  for (const char* name : {"a.jpg", "b.tif", "c.png"}) {
    SCOPED_TRACE(name);
    const std::string file = picture(dir + "/" + name);
    ASSERT_FALSE(file.empty());
    std::vector<std::string> args = {"-q", "-overwrite_original"};
    args.insert(args.end(), kTags.begin(), kTags.end());
    args.push_back(file);
    ASSERT_TRUE(exiftool(args));
    stored s(file);
    EXPECT_EQ(s.result, 1);
    compare(s, exiftoolJson(file));
    EXPECT_EQ(s.text(iptcKeywords), "Tree\rSky");
  }
  // Sidecars beside files without XMP: "name.ext.xmp" and "name.xmp".
  for (auto [name, sidecar] : {std::pair<std::string, std::string>{"d.jpg", "d.jpg.xmp"}, {"e.png", "e.xmp"},
                               {"f.tif", "f.tif.xmp"}}) {
    SCOPED_TRACE(sidecar);
    const std::string file = picture(dir + "/" + name);
    std::vector<std::string> args = {"-q", "-o", dir + "/" + sidecar};
    args.insert(args.end(), kTags.begin(), kTags.end());
    ASSERT_TRUE(exiftool(args));
    stored s(file);
    compare(s, exiftoolJson(dir + "/" + sidecar));
  }
}

TEST(brnXMPReaders, PreferenceAndSwitch) {
  if (!haveExiftool() || !testenv::haveTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick missing";
  registered hook;
  const std::string dir = testenv::freshDir("prefer");
  const std::string both = picture(dir + "/both.jpg");
  ASSERT_TRUE(exiftool({"-q", "-overwrite_original", "-IPTC:Caption-Abstract=IIM caption",
                        "-XMP-dc:Description=XMP caption", both}));
  EXPECT_EQ(stored(both, 0).text(iptcCaption), "IIM caption");
  EXPECT_EQ(stored(both, 1).text(iptcCaption), "XMP caption");

  const std::string only = picture(dir + "/only.jpg");
  ASSERT_TRUE(exiftool({"-q", "-overwrite_original", "-XMP-dc:Description=Only XMP", "-XMP-xmp:Rating=5", only}));
  stored on(only);
  EXPECT_EQ(on.text(iptcCaption), "Only XMP");
  EXPECT_EQ(on.iptc.rating, 5);
  stored off(only, 0, 1);
  EXPECT_EQ(off.result, 1);
  EXPECT_FALSE(off.r.has(iptcEntryType));
  EXPECT_EQ(off.r.req.gotIptc, 0);
}

// A JPEG's XMP packet in UTF-16 (either byte order, in the APP1 form) is
// read as exiftool reads it: with the XMP preferred its title and keywords
// replace those of the IIM record.
TEST(brnXMPReaders, Utf16PacketsOfAJpeg) {
  if (!haveExiftool() || !testenv::haveTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick missing";
  registered hook;
  const std::string dir = testenv::freshDir("utf16");
  const std::string base = picture(dir + "/base.jpg");
  ASSERT_TRUE(exiftool({"-q", "-overwrite_original", "-IPTC:ObjectName=IIM title", "-IPTC:Keywords=iim", base}));
  const std::u16string packet =
      u"<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      u"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      u"<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      u"<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">XMP title \u00E9</rdf:li></rdf:Alt></dc:title>\n"
      u"<dc:subject><rdf:Bag><rdf:li>xmp</rdf:li></rdf:Bag></dc:subject>\n"
      u"</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  const std::string jpeg = testenv::readFile(base);
  for (bool bigEndian : {true, false}) {
    SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
    std::string body = std::string("http://ns.adobe.com/xap/1.0/") + '\0';
    for (char16_t c : packet) {
      const char hi = char(c >> 8), lo = char(c & 0xFF);
      body += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    const size_t n = body.size() + 2;
    const std::string segment = std::string("\xFF\xE1") + char(n >> 8) + char(n & 0xFF) + body;
    const std::string file = testenv::writeFile(dir + (bigEndian ? "/be.jpg" : "/le.jpg"),
                                                jpeg.substr(0, 2) + segment + jpeg.substr(2));
    const QJsonObject j = exiftoolJson(file);
    ASSERT_EQ(jsonText(j["XMP-dc:Title"]), "XMP title \xC3\xA9") << "exiftool reads the packet";
    stored s(file, 1);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.text(iptcObjectName), jsonText(j["XMP-dc:Title"]));
    EXPECT_EQ(s.text(iptcKeywords), jsonText(j["XMP-dc:Subject"]));
    EXPECT_EQ(stored(file, 0).text(iptcObjectName), "IIM title");
  }
}

// An EPS file read with exiftool's step and the XMP: its IIM record (read
// through exiftool) and what the XMP reading gives (the toolkit takes the
// DSC title as the title) end in one record, by the XMP preference, against
// exiftool's values; neither replaces the other whole.
TEST(brnXMPReaders, PostScriptKeepsItsIimAndItsXmp) {
  if (!haveExiftool()) GTEST_SKIP() << "exiftool missing";
  registered hook;
  xftRegisterHooks();
  const std::string dir = testenv::freshDir("ps");
  const std::string dsc =
      "%!PS-Adobe-3.0 EPSF-3.0\n%%Title: DSC title\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
      "newpath 10 10 moveto 90 90 lineto stroke\nshowpage\n%%EOF\n";
  const std::string iim = testenv::writeFile(dir + "/iim.eps", dsc), both = testenv::writeFile(dir + "/both.eps", dsc);
  const std::vector<std::string> iimTags = {"-IPTC:Keywords=ikw", "-IPTC:By-line=IIM creator",
                                            "-IPTC:Caption-Abstract=IIM caption"};
  std::vector<std::string> a = {"-q", "-overwrite_original"};
  a.insert(a.end(), iimTags.begin(), iimTags.end());
  a.push_back(iim);
  ASSERT_TRUE(exiftool(a));
  a.back() = "-XMP-dc:Title=XMP title";
  a.insert(a.end(), {"-XMP-dc:Description=XMP caption", both});
  ASSERT_TRUE(exiftool(a));
  const QJsonObject j = exiftoolJson(iim, {"-PostScript:all", "-IPTC:all"});
  ASSERT_EQ(jsonText(j["PostScript:Title"]), "DSC title");
  for (uint8_t prefer : {0, 1}) {
    SCOPED_TRACE(int(prefer));
    stored s(iim, prefer, 0, 1);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.text(iptcObjectName), jsonText(j["PostScript:Title"]));
    EXPECT_EQ(s.text(iptcByline), jsonText(j["IPTC:By-line"]));
    EXPECT_EQ(s.text(iptcCaption), jsonText(j["IPTC:Caption-Abstract"]));
    EXPECT_EQ(s.text(iptcKeywords), jsonText(j["IPTC:Keywords"]));
    stored t(both, prefer, 0, 1);
    EXPECT_EQ(t.text(iptcObjectName), "XMP title");
    EXPECT_EQ(t.text(iptcCaption), prefer ? "XMP caption" : "IIM caption");
    EXPECT_EQ(t.text(iptcByline), "IIM creator");
    EXPECT_EQ(t.text(iptcKeywords), "ikw");
  }
}

// The JPEG reader reads the file's markers and its XMP beside the picture's
// load and turn: the item's bytes, preview and request are those of the
// reading in sequence, for XMP in the file, in a sidecar, with IIM and EXIF
// (turned by its orientation), and for a picture that cannot be decoded.
TEST(brnXMPReaders, JpegReadBesideThePictureAsInSequence) {
  if (!haveExiftool() || !testenv::haveTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick missing";
  gdiStart();
  registered hook;
  const std::string dir = testenv::freshDir("beside");
  // Large enough that the markers and the XMP are read while it loads.
  auto picture = [](const std::string& file) {
    return testenv::run({"convert", "-size", "1024x768", "gradient:red-blue", file}) == 0 ? file : std::string();
  };
  const std::string inFile = picture(dir + "/in.jpg");
  std::vector<std::string> args = {"-q", "-overwrite_original"};
  args.insert(args.end(), kTags.begin(), kTags.end());
  args.push_back(inFile);
  ASSERT_TRUE(exiftool(args));
  const std::string withSidecar = picture(dir + "/side.jpg");
  args = {"-q", "-o", dir + "/side.jpg.xmp"};
  args.insert(args.end(), kTags.begin(), kTags.end());
  ASSERT_TRUE(exiftool(args));
  const std::string records = picture(dir + "/records.jpg");
  ASSERT_TRUE(exiftool({"-q", "-overwrite_original", "-n", "-Orientation=6", "-Make=Maker", "-LensModel=Lens 50",
                        "-DateTimeOriginal=2020:05:06 07:08:09", "-IPTC:Caption-Abstract=IIM caption",
                        "-IPTC:Keywords=Tree", "-XMP-dc:Description=XMP caption", records}));
  // The frame header and the records are there, the picture's data are not.
  std::string cut = testenv::readFile(records);
  const size_t sos = cut.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  const std::string broken = testenv::writeFile(dir + "/cut.jpg", cut.substr(0, sos));
  for (const std::string& file : {inFile, withSidecar, records, broken}) {
    SCOPED_TRACE(file);
    readerResult roads[2];
    uint8_t results[2] = {};
    for (int beside : {0, 1}) {
      miJpegReadBeside(beside == 1);
      readerResult& r = roads[beside];
      r.wantPictures(160);
      r.req.prfPreferXMP = 1;
      r.req.prfDisarmXFT = 1;
      path p(file);
      results[beside] = miGetJPEGInfo(p.s, &r.store, &r.preview, &r.req);
    }
    miJpegReadBeside(true);
    readerResult &seq = roads[0], &side = roads[1];
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(side.store.data), side.store.used),
              std::string(reinterpret_cast<char*>(seq.store.data), seq.store.used));
    EXPECT_EQ(side.previewBytes(), seq.previewBytes());
    EXPECT_EQ(seq.hasPreview(), file != broken);
    EXPECT_TRUE(seq.has(iptcEntryType));
    const miReadOptions &a = side.req, &b = seq.req;
    EXPECT_EQ(std::vector<uint32_t>({a.gotMediaInfo, a.gotTags, a.gotPreview, a.gotIptc, a.gotExif, a.gotTaggedValues,
                                     a.gotXmp, a.gotComment, a.pictureWidth, a.pictureHeight, a.previewWidth,
                                     a.previewHeight, a.previewRotated}),
              std::vector<uint32_t>({b.gotMediaInfo, b.gotTags, b.gotPreview, b.gotIptc, b.gotExif, b.gotTaggedValues,
                                     b.gotXmp, b.gotComment, b.pictureWidth, b.pictureHeight, b.previewWidth,
                                     b.previewHeight, b.previewRotated}));
    if (file == records) {
      EXPECT_EQ(seq.req.previewRotated, 1);
    }
  }
}

}  // namespace
