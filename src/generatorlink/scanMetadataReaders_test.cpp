// The readers registered for the reading dispatch, over the real image
// engine, exiftool, the PDF tools and 7-Zip: the fallback reader on one file
// of each group of its table (made here by ImageMagick, exiftool and 7-Zip,
// or written here), compared with what exiftool, pdfinfo and the archives'
// contents say; the corpus's files of its kinds against exiftool; hostile
// embedded pictures; and the dispatch's way to it.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archives/archiveFixtures_test.h"
#include "archives/sevenZipEngine.h"
#include "core/conversion.h"
#include "core/stringStores.h"
#include "database/dbItemData.h"
#include "generatorlink/scanMetadata.h"
#include "imaging/imagingFixtures_test.h"
#include "prefs/options.h"
#include "readers/image/exifReader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/archivesHooks.h"
#include "readers/media/miOtherPreview.h"
#include "readers/media/miXpdf.h"
#include "readers/media/pdfBuilder_test.h"
#include "readers/media/readerResult_test.h"
#include "readers/media/toolsHooks.h"
#include "system/fileTypeEngine.h"
#include "tools/exiftoolEngine.h"

namespace {

using archivetest::makeArchive;

// The statistics switch (83) as the archives read it.
bool& statsSwitch() {
  // The flag sits in a function-local static so that the captureless preference callback in SetUp
  // can read it. A test turns it on by assigning through the returned reference.
  static bool on = false;
  return on;
}

// The engine (started by the imaging environment), the tools and the
// archives registered as the program registers them.
class stack : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag outlives each test object, so it is cleared here. Otherwise the comic test that
    // turns it on would change what later tests read.
    statsSwitch() = false;
    // The record is static because its address is registered and must still be valid after SetUp
    // returns, while the test body runs.
    static prefsUpcalls p{};
    // Apart from the logging level, every integer preference answers -1, which smdTimeout, for
    // one, takes as no setting for its frame wait.
    p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? 1 : -1; };
    p.getBool = [](uint32_t id) { return id == prfScnShowPerformanceStats && statsSwitch(); };
    p.getString = [](strBlock* out, uint32_t, bool) -> statusCode {
      *out = strFromView(u"");
      return stOk;
    };
    setPrefsUpcalls(&p);
    REQUIRE_MAGICK();
    // A skip in SetUp keeps the test body from running, but GoogleTest still calls TearDown.
    // TearDown must therefore cope with hooks that were not registered yet, and it does so by only
    // setting pointers to null.
    if (!xftAvailable()) GTEST_SKIP() << "exiftool absent";
    xftRegisterHooks();
    szeRegisterHooks();
    const smdReaders readers = smdMediaReaders();
    setSmdReaders(&readers);
  }
  void TearDown() override {
    // Everything SetUp registered is process-wide, so it is taken back here and the next test
    // starts from nothing.
    setPrefsUpcalls(nullptr);
    setSmdReaders(nullptr);
    setMiToolsHooks(nullptr);
    setMiArchivesHooks(nullptr);
  }
  // GoogleTest builds a new fixture object for each test, so this initialiser runs once per test
  // and before SetUp.
  std::string dir = testenv::freshDir("kinds");
  // ImageMagick picks the output format from the name's extension. An empty result means the
  // conversion failed, so callers can drop or reject the file instead of reading a path that does
  // not exist.
  std::string make(const std::string& name, const std::vector<std::string>& convertArgs) {
    std::vector<std::string> a = convertArgs;
    a.push_back(dir + "/" + name);
    return imgtest::convert(a) ? dir + "/" + name : "";
  }
  // The content is a std::string with its own length, so binary bytes, zeros included, can be
  // passed.
  std::string write(const std::string& name, const std::string& bytes) { return testenv::writeFile(dir + "/" + name, bytes); }
};

// One reader call.
struct reading : readerResult {
  // The previews asked for have an edge of 320, below the threshold of 388. Tests that need
  // another relation between the two set the request fields after construction.
  reading() {
    wantPictures(320);
    req.hqThreshold = 388;
  }
  // The results land in store, preview and req of this object. Nothing here clears them before a
  // second call, so the tests create a new object for each file they read.
  bool read(const std::string& file) {
    imgtest::path p(file);
    return miOtherPreview(p.s, 0, &store, &preview, &req);
  }
  // Reads the file and checks its record: the type, count, size word and
  // version word, and the preview as a JFIF picture.
  void check(const std::string& file, uint16_t type, uint16_t count, uint32_t sizeWord, uint32_t version,
             bool withPreview) {
    // A failed ASSERT returns from this helper only. The calling test goes on with its own
    // expectations, so those must not rely on a successful read.
    ASSERT_TRUE(read(file));
    const mediaInfoRecord m = record();
    EXPECT_EQ(m.type(), type);
    EXPECT_EQ(req.mediaType, type);
    EXPECT_EQ(m.word2(), count);
    // The size word packs the width into the upper 16 bits and the height into the lower 16. A
    // picture of 400 x 300 gives 400 * 65536 + 300 = 26214700. The PDF record uses the same layout
    // with the page's measures.
    EXPECT_EQ(m.word4(), sizeWord);
    EXPECT_EQ(m.word8(), version);
    EXPECT_EQ(m.word12(), 0u);
    EXPECT_EQ(req.gotMediaInfo, 1);
    // The preview flag and the preview bytes are checked separately, so a flag without a picture,
    // or a picture without its flag, fails.
    EXPECT_EQ(req.gotPreview, withPreview);
    EXPECT_EQ(imgtest::startsJfif(previewBytes()), withPreview);
  }
};

// exiftool's pixel sizes of the files (-j -n), by path; 0 where it gives none.
std::map<std::string, uint32_t> exiftoolSizes(const std::vector<std::string>& files) {
  std::vector<std::string> argv = {"exiftool", "-j", "-n", "-ImageWidth", "-ImageHeight"};
  argv.insert(argv.end(), files.begin(), files.end());
  std::string out;
  // The exit status is not looked at, because exiftool reports an error when one file fails and
  // still prints the entries of the others.
  testenv::run(argv, &out);
  std::map<std::string, uint32_t> sizes;
  for (const auto& v : QJsonDocument::fromJson(QByteArray::fromStdString(out)).array()) {
    const QJsonObject o = v.toObject();
    // A missing field, or one that is not a number, gives 0. The shift binds tighter than the OR
    // below, so the SVG of 120 x 80 becomes 120 * 65536 + 80 = 7864400.
    const auto side = [&](const char* k) { return o.value(k).isDouble() ? uint32_t(o.value(k).toDouble()) : 0u; };
    // The key is the path as exiftool was given it. The tests look it up with at(), which throws
    // and so fails the test when exiftool returned no entry for a file.
    sizes[o.value("SourceFile").toString().toStdString()] = side("ImageWidth") << 16 | side("ImageHeight");
  }
  return sizes;
}

TEST_F(stack, PicturesOfEveryGroup) {
  const std::vector<std::string> gradient = {"-size", "400x300", "gradient:red-blue"};
  // Whether the webp, heic, jp2, psd and avif rows expect a preview depends on what the options
  // found on this machine. The sizes are expected either way.
  const bool viewer = optGetInt(rtViewersFound) & 0x200;
  struct kind {
    std::string file;
    uint16_t mediaType;
    bool preview;
    // Only the icon row sets this; for the other rows the record's count must be 0.
    uint16_t count = 0;
  };
  std::vector<kind> kinds = {
      {make("a.png", gradient), mtPNG, true},
      {make("a.gif", gradient), mtGIF, true},
      {make("a.ppm", gradient), mtPPM, true},
      {make("a.ico", {"-size", "256x256", "gradient:", "-define", "icon:auto-resize=256,48,32,16"}), mtICO, true, 32},
      // The outside viewer (ImageMagick, where the options found it)
      // decodes these; exiftool tells their size either way.
      {make("a.webp", gradient), mtWEBP, viewer},
      {make("a.heic", gradient), mtHEIC, viewer},
      {make("a.jp2", gradient), mtJPEG2000, viewer},
      {make("a.psd", gradient), mtPSD, viewer},
      {write("a.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\"><rect width=\"120\" "
                      "height=\"80\" fill=\"red\"/></svg>"),
       mtVectorDrawing, false},
      // ImageMagick's PostScript coders are refused by Debian's policy:
      // written here, and without an embedded preview.
      {write("a.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\nnewpath 0 0 moveto 200 100 lineto "
                      "stroke\nshowpage\n%%EOF\n"),
       mtEPS, false},
  };
  // Unlike the other rows, a failed conversion is accepted here. The row is then left out, so the
  // empty path never reaches the assertion below.
  const std::string avif = make("a.avif", gradient);
  if (!avif.empty()) kinds.push_back({avif, mtAVIF, viewer});  // where an AV1 encoder is installed
  // A DNG-like TIFF, read by its own row and through the ".X3F" row.
  const std::string tif = make("raw.tif", gradient);
  // The tag is written while the file still has its .tif name. With -overwrite_original exiftool
  // leaves no backup copy beside it.
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-DNGVersion=1.4.0.0", tif}), 0);
  const std::string dng = dir + "/raw.dng";
  // Only the name changes, the content stays a TIFF. The same file is read again at the end of the
  // test with the RAW switch set.
  ASSERT_EQ(std::rename(tif.c_str(), dng.c_str()), 0);
  kinds.push_back({dng, mtRAW, false});

  std::vector<std::string> files;
  for (const auto& k : kinds) {
    // An empty path means that a conversion failed. The test stops here, before the empty name
    // gets into exiftool's arguments.
    ASSERT_FALSE(k.file.empty());
    files.push_back(k.file);
  }
  // One exiftool run covers all files, which is why the paths are collected first.
  const auto sizes = exiftoolSizes(files);
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.file);
    // The icon's size is that of its image chosen for the edge.
    const uint32_t expected = k.mediaType == mtICO ? 256u << 16 | 256u : sizes.at(k.file);
    // Without this check a file that neither exiftool nor the reader can measure would pass, since
    // 0 equals 0.
    EXPECT_NE(expected, 0u);
    reading r;
    r.check(k.file, k.mediaType, k.count, expected, 0, k.preview);
    // The reader reports the size twice, in the stored record and in the request's own fields.
    // Both must agree.
    EXPECT_EQ(r.req.pictureWidth << 16 | r.req.pictureHeight, expected);
  }
  // The RAW row of exiftool: the same size, one step fewer.
  reading x3f;
  // The switch has to be set before the read, so this object cannot go through the loop above.
  x3f.req.scnReadRAWwithXFT = 1;
  ASSERT_TRUE(x3f.read(dng));
  EXPECT_EQ(x3f.record().type(), mtRAW);
  EXPECT_EQ(x3f.record().word4(), sizes.at(dng));
}

TEST_F(stack, PngMetadataIsStillReadThroughExiftool) {
  const std::string png = make("meta.png", {"-size", "64x48", "xc:teal"});
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-EXIF:Make=Orvisto", "-EXIF:Model=Test",
                          "-IPTC:Headline=Look", png}),
            0);
  reading r;
  ASSERT_TRUE(r.read(png));
  EXPECT_EQ(r.req.gotPreview, 1);  // decoded, so exiftool's picture is not asked for
  EXPECT_EQ(r.req.gotExif, 1);
  exifInfoRecord e{};
  // The entry is kept in a named string so that the pointer handed to the unpacking call stays
  // valid during it. An entry that was not stored comes back as an empty string, which the last
  // check of this test uses.
  const std::string block = r.entry(exifEntryType);
  exifUnpackRecord(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size()), &e);
  // Slots 1 and 2 hold the make and the model written with exiftool above.
  EXPECT_EQ(strViewToUtf8(strView(e.texts[1])), "Orvisto");
  EXPECT_EQ(strViewToUtf8(strView(e.texts[2])), "Test");
  // The texts belong to the unpacked record, so it is released only after they have been compared.
  exifFreeInfo(&e);
  // Without exiftool nothing of it.
  reading off;
  off.req.prfDisarmXFT = 1;
  // The read still succeeds with exiftool switched off; only the EXIF part is missing.
  ASSERT_TRUE(off.read(png));
  EXPECT_EQ(off.req.gotExif, 0);
  EXPECT_EQ(off.entry(exifEntryType), "");
}

// Random bytes around a PNG, as layered documents, 3-D scenes and GoPro RAW
// files keep their preview.
std::string around(const std::string& png, size_t before, size_t after, uint32_t seed) {
  // The seed is fixed and the generator's sequence is set by the C++ standard, so each run builds
  // the same bytes and a failure can be repeated.
  std::mt19937 rng(seed);
  std::string s;
  // All filler bytes are made first and the PNG is then inserted at the offset. With before = 3
  // and after = 2 the result is bytes 0 to 2, the PNG, then bytes 3 and 4. An empty PNG leaves
  // plain filler.
  for (size_t i = 0; i < before + after; ++i) s += char(rng());
  s.insert(before, png);
  return s;
}

TEST_F(stack, EmbeddedPicturesAndKindsWithNothingReadable) {
  const std::string png = testenv::readFile(make("inner.png", {"-size", "500x250", "gradient:green-yellow"}));
  ASSERT_FALSE(png.empty());
  struct kind {
    std::string name;
    std::string bytes;
    uint16_t mediaType;
    bool preview;
  } kinds[] = {
      {"layers.afphoto", around(png, 3000000, 20000, 1), mtAFPH, true},  // in the second window
      {"design.afdesign", around(png, 40000, 0, 2), mtAFDE, true},
      {"scene.blend", around(png, 1500, 900, 3), mt3DModel, true},
      {"clip.gpr", around(png, 70000, 5, 4), mtGPR, true},
      {"far.afpub", around(png, 10, 2100000, 5), mtAFPU, false},  // too far from the end
      {"layout.indd", around("", 5000, 0, 6), mtInDesign, false},
      {"art.ai", around("", 5000, 0, 7), mtVectorDrawing, false},
      {"scene.mtl", "newmtl red\nKd 1 0 0\n", mt3DModel, false},
  };
  // The rows differ in how far the PNG lies from either end of the file. Reading must succeed in
  // every row; only the preview flag tells whether a picture was found.
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    reading r;
    ASSERT_TRUE(r.read(write(k.name, k.bytes)));
    const mediaInfoRecord m = r.record();
    EXPECT_EQ(m.type(), k.mediaType);
    EXPECT_EQ(m.word2(), 0u);
    EXPECT_EQ(m.word4(), 0u);  // the embedded picture's size is not stored
    EXPECT_EQ(r.req.gotPreview, k.preview);
    if (k.preview) {
      // The picture is scaled to fit the edge of 320: 500 x 250 times 0.64 is 320 x 160. The
      // request's fields below keep the unscaled size.
      EXPECT_EQ(imgtest::previewSize(r.previewBytes()), QSize(320, 160));
      EXPECT_EQ(r.req.pictureWidth, 500u);
      EXPECT_EQ(r.req.pictureHeight, 250u);
    }
  }
}

TEST_F(stack, APngClaimingAHugeSizeIsRefused) {
  // A valid PNG whose header claims 60000 × 60000 pixels (its CRC mended).
  std::string png = testenv::readFile(make("small.png", {"-size", "8x8", "xc:red"}));
  // A PNG starts with an 8-byte signature and the IHDR chunk of 4 + 4 + 13 + 4 bytes, 33 in all.
  // More than that must be present before the bytes up to index 32 are changed.
  ASSERT_GT(png.size(), 33u);
  auto* p = reinterpret_cast<uint8_t*>(png.data());
  // Width and height are big-endian 32-bit numbers at offsets 16 and 20. The bytes 00 00 EA 60 are
  // 60000.
  for (int at : {16, 20}) {
    p[at] = 0, p[at + 1] = 0, p[at + 2] = 0xEA, p[at + 3] = 0x60;
  }
  // A PNG chunk's CRC-32 covers its type and data but not its length field, here bytes 12 to 28.
  // With a stale checksum a decoder could refuse the picture for that reason, and the test would
  // say nothing about its size.
  uint32_t crc = 0xFFFFFFFFu;
  for (int i = 12; i < 29; ++i) {
    crc ^= p[i];
    // One pass per bit: 0 - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so
    // the polynomial is mixed in only for a set bit.
    for (int b = 0; b < 8; ++b) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc = ~crc;
  // PNG stores the checksum with its highest byte first, directly after the chunk's data.
  p[29] = uint8_t(crc >> 24), p[30] = uint8_t(crc >> 16), p[31] = uint8_t(crc >> 8), p[32] = uint8_t(crc);
  reading r;
  // The read as a whole still succeeds and the record keeps its type. Only the preview is
  // withheld.
  ASSERT_TRUE(r.read(write("huge.afphoto", around(png, 100, 100, 9))));
  EXPECT_EQ(r.req.gotPreview, 0);
  EXPECT_EQ(r.previewBytes(), "");
  EXPECT_EQ(r.record().type(), mtAFPH);
}

// ---- documents and archives ----

TEST_F(stack, PdfByTheScanAndThePdfTools) {
  // The skip comes before the options record is touched, so there is nothing to undo.
  if (!testenv::haveTool("pdftoppm") || !testenv::haveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils absent";
  xpdfRelease();
  optionsRecord* o = optRecord();
  o->xpdfFound = true;
  // The old path string is released before its pointer is replaced, otherwise it would be lost.
  memFreeDA(&o->prfScnXpdfPath);
  o->prfScnXpdfPath = strFromFileName("/usr/bin");
  imgtest::path bin("/usr/bin");
  xpdfFindTools(bin.s, true, true);
  pdftest::pdfSpec spec;
  spec.pages = 2;
  spec.header = "1.6";
  const std::string pdf = write("doc.pdf", pdftest::build(spec));
  std::string info;
  ASSERT_EQ(testenv::run({"pdfinfo", pdf}, &info), 0);
  // The six characters of "Pages:" are skipped below, and stoul passes over the blanks before the
  // number. This confirms independently that the built file has two pages.
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  ASSERT_EQ(std::stoul(info.substr(pages + 6)), 2u);
  // The preview edge of 640 lies above the threshold 0 and below 1024, so both sides of that
  // choice are run. The checks expect them to differ only in the resolution, 109 against 100.
  for (int32_t hq : {0, 1024}) {
    SCOPED_TRACE(hq);
    reading r;
    r.req.hqThreshold = hq;
    r.req.scnXpdfReadThumbnail = 1;
    r.req.imgPreviewSize = 640;
    ASSERT_TRUE(r.read(pdf));
    const mediaInfoRecord m = r.record();
    EXPECT_EQ(m.type(), mtPDF);
    EXPECT_EQ(m.word2(), 2u);
    EXPECT_EQ(m.word4(), 60u << 16 | 85u);  // A4 as the scan stores it, whichever fills it
    // The version word holds the header's version without its dot: "1.6" gives 16.
    EXPECT_EQ(m.word8(), 16u);
    EXPECT_EQ(r.req.gotPreview, 1);
    EXPECT_TRUE(imgtest::startsJfif(r.previewBytes()));
    EXPECT_EQ(r.req.resolutionDpi, hq == 0 ? 109 : 100);
  }
  // The tools' state and the options record outlive this test, so both are released and the path
  // set above does not reach later tests.
  xpdfRelease();
  optReleaseRecord();
}

TEST_F(stack, ArchivesWithCoversCountsAndDates) {
  // The cover and the page have different sizes on purpose. The size word then shows which picture
  // of an archive the reader chose.
  const std::string cover = testenv::readFile(make("cover.jpg", {"-size", "300x200", "gradient:red-blue"}));
  const std::string page = testenv::readFile(make("page.jpg", {"-size", "100x150", "gradient:"}));
  // The cover is reached in steps: container.xml names the OPF file, its cover entry names the
  // item "cov", and that item's href is relative to the OPF's folder, giving
  // OEBPS/images/cover.jpg.
  const std::string opf =
      "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
      "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Book</dc:title>"
      "<dc:date>2021-03-04</dc:date><meta name=\"cover\" content=\"cov\"/></metadata>"
      "<manifest><item id=\"cov\" href=\"images/cover.jpg\" media-type=\"image/jpeg\"/></manifest></package>";
  const std::string container =
      "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
      "media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
  // The slide number becomes the record's count, 7, and the version "16.0000" becomes 160.
  const std::string app = "<Properties><Slides>7</Slides><AppVersion>16.0000</AppVersion></Properties>";
  struct kind {
    std::string file;
    uint16_t mediaType, count;
    uint32_t sizeWord, version;
    std::string formats;  // tagged value 24
  } kinds[] = {
      {makeArchive({{"META-INF/container.xml", container}, {"OEBPS/content.opf", opf},
                    {"OEBPS/images/cover.jpg", cover}},
                   "zip", "book.epub"),
       mtEPUB, 0, 300u << 16 | 200u, 0, ""},
      {makeArchive({{"p/002.jpg", page}, {"p/001.jpg", cover}, {"p/003.jpg", page}}, "zip", "comic.cbz"), mtComicZIP,
       3, 300u << 16 | 200u, 0, "ZBC.GPJ." + std::string(4, '\0')},
      {makeArchive({{"b.jpg", page}, {"a.jpg", page}}, "7z", "comic.cb7"), mtComic7Z, 2, 100u << 16 | 150u, 0,
       "7BC.GPJ." + std::string(4, '\0')},
      {makeArchive({{"docProps/thumbnail.jpeg", cover}, {"docProps/app.xml", app}}, "zip", "deck.pptx"),
       mtPowerPoint, 7, 300u << 16 | 200u, 160, ""},
  };
  // The comic.cbz row lists p/002.jpg first but expects the 300 x 200 of p/001.jpg, so the first
  // page by name is the cover, whatever the order of the list.
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.file);
    reading r;
    r.check(k.file, k.mediaType, k.count, k.sizeWord, k.version, true);
    EXPECT_EQ(r.req.channels, k.count);
    // The tagged value is compared byte by byte, including its four closing zero bytes. These are
    // appended as a std::string because a plain literal would be cut at the first zero.
    EXPECT_EQ(r.tagged(tvFormats), k.formats);
    if (k.mediaType == mtEPUB) {
      // The expected value is built from the OPF's dc:date with the program's own conversions,
      // then compared as the raw bytes of the packed date.
      const rwTime day = cnvDateText2RwTime(strFromView(u"2021-03-04", true));
      const packedDate d = cnvRwTime2PackedDate(day, false);
      EXPECT_EQ(r.tagged(tvRecordingDate), std::string(reinterpret_cast<const char*>(&d), sizeof d));
      EXPECT_EQ(r.req.gotExif, 1);
      EXPECT_EQ(r.req.gotContent, 1);
      // Searching backwards from position 0 can only match at the start, so this is a prefix test.
      // Whatever follows the title is left open.
      EXPECT_EQ(r.entry(fdaRunningText).rfind("Title\nBook\n\n", 0), 0u);
    }
  }
}

TEST_F(stack, AComicWithOnlyAMetadataText) {
  statsSwitch() = true;
  const std::string comic = makeArchive({{"ComicInfo.xml", "<ComicInfo><Series>S</Series></ComicInfo>"}}, "zip",
                                        "text.cbz");
  reading r;
  // An archive without any picture is still a successful reading. The text is stored, and the
  // preview stays empty.
  ASSERT_TRUE(r.read(comic));
  EXPECT_EQ(r.req.gotPreview, 0);
  EXPECT_EQ(r.previewBytes(), "");
  EXPECT_EQ(r.entry(fdaRunningText), "<ComicInfo><Series>S</Series></ComicInfo>");
  EXPECT_EQ(r.req.gotContent, 1);
  EXPECT_EQ(r.record().type(), mtComicZIP);
}

// ---- the corpus ----

TEST_F(stack, CorpusFilesAgreeWithExiftoolOnTheirSize) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent";
  std::vector<std::string> files;
  for (const char* name : {"Photoshop.psd", "QuickTime.heic", "GIF.gif", "PPM.ppm", "DICOM.dcm", "OpenEXR.exr",
                           "JXL.jxl", "XMP.svg", "CanonRaw.cr3", "Sigma.x3f"}) {
    const std::string f = corpus + "/exiftool-images/" + name;
    // A file the corpus does not have reads as empty and is left out, so a partial corpus still
    // tests what it has.
    if (testenv::readFile(f).empty()) continue;
    files.push_back(f);
  }
  if (files.empty()) GTEST_SKIP() << "none of the files";
  const auto sizes = exiftoolSizes(files);
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    reading r;
    ASSERT_TRUE(r.read(f));
    // Zero is accepted here when exiftool gives no size either, because the point is agreement,
    // not that a size exists.
    EXPECT_EQ(r.record().word4(), sizes.at(f));
    EXPECT_EQ(r.req.gotMediaInfo, 1);
  }
}

// ---- the dispatch ----

TEST_F(stack, TheDispatchReadsOtherKindsThroughTheFallbackReader) {
  const std::string png = testenv::readFile(make("inner.png", {"-size", "64x64", "xc:blue"}));
  // The tasks start at zero, so only picture infos and previews are asked for.
  smdTasks t{};
  t.scnImgInfos = 1;
  t.scnImgPreviews = 1;
  t.imgPreviewSize = 160;
  imgtest::path doc(write("doc.afphoto", around(png, 1000, 1000, 11)));
  smdResult r = smdReadInProcess(doc.s, t, 0);
  EXPECT_EQ(r.fileType, ftCode("AFPH"));
  EXPECT_EQ(r.facts.mediaType, uint32_t(mtAFPH));
  EXPECT_EQ(r.facts.gotPreview, 1);
  EXPECT_EQ(r.facts.gotMediaInfo, 1);
  // The preview must be checked before the result is freed below.
  EXPECT_TRUE(r.preview.capacity && r.preview.count);
  smdFreeResult(&r);
  // A kind outside the table goes on to the generic reader (not registered
  // here: nothing is read).
  imgtest::path rar(write("a.rar", std::string("Rar!\x1A\x07\x01\x00", 8) + std::string(100, 'x')));
  // The signature was passed with its length of 8 because it ends in a zero byte, which would
  // otherwise end the string after 7. The result must stay empty: no media type and no metadata.
  smdResult none = smdReadInProcess(rar.s, t, 0);
  EXPECT_EQ(none.facts.mediaType, 0u);
  EXPECT_EQ(none.metadata.used, 0u);
  smdFreeResult(&none);
}

}  // namespace
