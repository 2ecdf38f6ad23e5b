#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/graphicsFiles.h"
#include "imagingFixtures_test.h"
#include "platform/heifImage.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsHelpers.h"
#include "system/fileEngine.h"
#include "testEnv.h"

using namespace imgtest;
namespace fs = std::filesystem;

namespace {

// The names in a folder (recursively).
std::set<std::string> listing(const std::string& folder) {
  std::set<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) names.insert(e.path().string());
  return names;
}

strBlock marked(const std::string& name) {
  strBlock s = strFromFileName(name);
  strSetTempMark(&s);
  return s;
}

std::string tempFolder() {
  strBlock t = feGtp(false);
  std::string s = strToFileName(t);
  memFreeDA(&t);
  return s;
}

// The viewer as the options find it, with PATH as it is or without any
// ImageMagick on it; prfDisarmIFW as given. Restored afterwards.
class viewerSetting {
 public:
  explicit viewerSetting(bool present, bool disarmed = false) : path_(std::getenv("PATH")) {
    if (!present) ::setenv("PATH", testenv::freshDir("emptybin").c_str(), 1);
    optRecord()->viewersFound = 0;
    optFindViewers(optRecord());
    ::setenv("PATH", path_.c_str(), 1);
    optSetBool(prfDisarmIFW, disarmed ? 1 : 0);
  }
  ~viewerSetting() {
    optRecord()->viewersFound = 0;
    optSetBool(prfDisarmIFW, 0);
  }
  bool found() const { return optGetInt(rtViewersFound) & 0x200; }

 private:
  std::string path_;
};

// The generator's stand-in: records each path and answers with a 40 x 30
// JPEG (or, when asked, with bytes that are no picture).
struct generatorRecorder {
  generatorRecorder() {
    std::lock_guard<std::mutex> g(lock());
    calls().clear();
    garbage() = false;
    gdiGeneratorHooks h{};
    h.preview = [](const strBlock& path, int16_t edge, uint64_t* length, imgSizeReport* report) -> uint8_t* {
      std::lock_guard<std::mutex> g(lock());
      calls().push_back(strToFileName(path) + "@" + std::to_string(edge));
      const std::string bytes = garbage() ? std::string("no picture") : encoded(QImage(40, 30, QImage::Format_RGB32), "jpeg");
      if (report) report->sourceWidth = 4000, report->sourceHeight = 3000, report->width = 40, report->height = 30;
      auto* out = static_cast<uint8_t*>(std::malloc(bytes.size()));
      std::memcpy(out, bytes.data(), bytes.size());
      *length = bytes.size();
      return out;
    };
    setGdiGeneratorHooks(&h);
  }
  ~generatorRecorder() { setGdiGeneratorHooks(nullptr); }
  static std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
  }
  static bool& garbage() {
    static bool g = false;
    return g;
  }
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
};

// A picture file made by ImageMagick: a 64 x 48 gradient.
std::string made(const std::string& folder, const std::string& name) {
  const std::string file = folder + "/" + name;
  const std::string coder = fs::path(name).extension().string().substr(1);
  if (!convert({"-size", "64x48", "gradient:red-blue", coder + ":" + file})) return "";
  return file;
}

QSize bitmapSize(const std::string& file, int16_t edge = 0, imgSizeReport* report = nullptr) {
  path p(file);
  ownedPicture picture(gdiLoadBitmapForFile(p.s, scaleIfLarger, edge, report));
  if (!picture.get()) return QSize();
  return QSize(int(picture->width()), int(picture->height()));
}

// ---- the roads of the dispatchers ----

TEST(FileDispatch, GeneratorKindsTakeTheGeneratorRoad) {
  generatorRecorder recorder;
  viewerSetting viewer(true);
  const std::string dir = testenv::freshDir("kinds");
  for (const char* name : {"a.CR2", "b.nef", "c.psd", "d.PSD", "e.mp3", "f.pdf", "g.mov", "h.flac", "i.epub"}) {
    testenv::writeFile(dir + "/" + name, "x");
    imgSizeReport report{};
    EXPECT_EQ(bitmapSize(dir + "/" + name, 160, &report), QSize(40, 30)) << name;
    EXPECT_EQ(report.sourceWidth, 4000u) << name;
  }
  ASSERT_EQ(generatorRecorder::calls().size(), 9u);
  EXPECT_EQ(generatorRecorder::calls()[0], dir + "/a.CR2@160");

  // The thumbnail dispatcher sends only RAW and Photoshop files there; audio
  // and documents go to the engine's decoder, which gives none.
  generatorRecorder::calls().clear();
  for (const char* name : {"a.CR2", "c.psd", "e.mp3", "f.pdf"}) {
    path p(dir + "/" + name);
    ownedBytes b;
    b.p = gdiThumbBlobByType(p.s, scaleIfLarger, 160, &b.n, nullptr);
    EXPECT_EQ(b.p != nullptr, name[0] == 'a' || name[0] == 'c') << name;
  }
  EXPECT_EQ(generatorRecorder::calls().size(), 2u);

  // Preview bytes that are no picture give no bitmap.
  generatorRecorder::garbage() = true;
  EXPECT_EQ(bitmapSize(dir + "/a.CR2"), QSize());
}

TEST(FileDispatch, EnginePicturesAndThePpmReader) {
  generatorRecorder recorder;
  viewerSetting viewer(false);
  const std::string dir = testenv::freshDir("engine");
  testenv::writeFile(dir + "/a.png", encoded(QImage(200, 100, QImage::Format_RGB32), "png"));
  EXPECT_EQ(bitmapSize(dir + "/a.png", 50), QSize(50, 25));
  EXPECT_EQ(bitmapSize(dir + "/a.png", 0), QSize(200, 100));

  // An ending ".PPM" in capitals is read by the PPM reader, scaled only
  // with a rule.
  std::string ppm = "P6\n20 10\n255\n" + std::string(20 * 10 * 3, '\x40');
  testenv::writeFile(dir + "/B.PPM", ppm);
  path p(dir + "/B.PPM");
  for (auto [rule, size] : {std::pair{uint8_t(scaleAlways), QSize(10, 5)}, std::pair{uint8_t(0), QSize(20, 10)}}) {
    ownedBytes b;
    b.p = gdiThumbBlobByType(p.s, rule, 10, &b.n, nullptr);
    EXPECT_EQ(previewSize(b.bytes()), size) << int(rule);
  }
  EXPECT_TRUE(generatorRecorder::calls().empty());
}

// ---- the viewer ----

TEST(FileViewer, WebpAvifAndHeicThroughImageMagick) {
  REQUIRE_MAGICK();
  const std::string dir = testenv::freshDir("viewer");
  std::vector<std::string> files;
  for (const char* name : {"a.webp", "b.avif", "c.heic"})
    if (std::string f = made(dir, name); !f.empty()) files.push_back(f);
  ASSERT_GE(files.size(), 1u);
  const std::string corpus = testenv::corpusDir();
  const std::string heic = corpus.empty() ? "" : corpus + "/exif-samples/heic/IMG_5195.HEIC";
  if (!heic.empty() && fs::exists(heic)) files.push_back(heic);

  const std::set<std::string> temp = listing(tempFolder());
  {
    viewerSetting viewer(true);
    ASSERT_TRUE(viewer.found());
    for (const std::string& f : files) {
      imgSizeReport report{};
      const QSize s = bitmapSize(f, 32, &report);
      if (f == heic) {
        EXPECT_EQ(std::max(s.width(), s.height()), 32) << f;
        continue;
      }
      EXPECT_EQ(s, QSize(32, 24)) << f;
      EXPECT_EQ(report.sourceWidth, 64u) << f;
      path p(f);
      ownedBytes b;
      b.p = gdiThumbBlobByType(p.s, scaleIfLarger, 16, &b.n, nullptr);
      EXPECT_EQ(previewSize(b.bytes()), QSize(16, 12)) << f;
    }
  }
  {
    // Switched off, or not found: nothing, and the bytes report 22101.
    viewerSetting disarmed(true, true);
    for (const std::string& f : files) EXPECT_EQ(bitmapSize(f), QSize()) << f;
  }
  {
    viewerSetting absent(false);
    EXPECT_FALSE(absent.found());
    for (const std::string& f : files) EXPECT_EQ(bitmapSize(f), QSize()) << f;
    path p(files[0]);
    imgSizeReport report{};
    uint64_t n = 99;
    EXPECT_EQ(gdiViewerThumbBytes(p.s, scaleIfLarger, 16, &n, &report), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(report.status, 22101);
  }
  EXPECT_EQ(listing(tempFolder()), temp);  // every viewer output was deleted
}

// The mean difference of two pictures of one size per colour byte (0-255);
// -1 for pictures of different sizes.
double meanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return -1;
  const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width() * 3; ++c) sum += std::abs(int(x.constScanLine(r)[c]) - int(y.constScanLine(r)[c]));
  return sum / (double(x.width()) * x.height() * 3);
}

// The converter's own picture of the file at exactly the size.
QImage convertedAt(const std::string& file, QSize size) {
  const std::string out = testenv::freshDir("converted") + "/c.png";
  const std::string geometry = std::to_string(size.width()) + "x" + std::to_string(size.height()) + "!";
  if (!convert({"heic:" + file + "[0]", "-resize", geometry, "png:" + out})) return QImage();
  return QImage(QString::fromStdString(out));
}

// A viewer that fails every conversion: what still comes back came from a
// thumbnail the file stores.
void failingViewer() {
  memFreeDA(&optRecord()->irfanViewCommand);
  optRecord()->irfanViewCommand = strFromFileName("/bin/false");
}

// The decode limit for a while (megabytes); restored afterwards.
class allocationLimit {
 public:
  explicit allocationLimit(int mb) : was_(gdiAllocationLimit()) { gdiSetAllocationLimit(mb); }
  ~allocationLimit() { gdiSetAllocationLimit(was_); }

 private:
  int was_;
};

QSize sizeOf(const ownedPicture& p) { return p.get() ? QSize(int(p->width()), int(p->height())) : QSize(); }

TEST(FileViewer, HeifPreviewsComeFromTheirThumbnailOnlyWhereItServes) {
  REQUIRE_MAGICK();
  if (!testenv::haveTool("heif-enc")) GTEST_SKIP() << "heif-enc absent";
  const std::string dir = testenv::freshDir("heifthumb");
  ASSERT_TRUE(convert({"-size", "640x480", "gradient:red-blue", "png:" + dir + "/g.png"}));
  const std::string heic = dir + "/t.heic";
  ASSERT_EQ(testenv::run({"heif-enc", "-t", "200", "-q", "90", "-o", heic, dir + "/g.png"}), 0);

  viewerSetting viewer(true);
  ASSERT_TRUE(viewer.found());
  // From the thumbnail (200 x 150) and from the converter: equal sizes and
  // nearly equal pixels.
  imgSizeReport report{};
  path p(heic);
  ownedPicture small(gdiViewerThumbImage(p.s, scaleIfLarger, 128, &report));
  ASSERT_TRUE(small.get());
  EXPECT_EQ(sizeOf(small), QSize(128, 96));
  EXPECT_EQ(report.sourceWidth, 640u);
  EXPECT_EQ(report.sourceHeight, 480u);
  EXPECT_EQ(report.width, 128u);
  const double d = meanDifference(*small->pixels(), convertedAt(heic, QSize(128, 96)));
  EXPECT_GE(d, 0);
  EXPECT_LT(d, 6.0);
  EXPECT_EQ(bitmapSize(heic, 300), QSize(300, 225));

  failingViewer();
  // Beyond the thumbnail the whole picture is decoded here, and equals the
  // converter's reduction; its full size is the converter's alone.
  report = imgSizeReport{};
  ownedPicture whole(gdiViewerThumbImage(p.s, scaleIfLarger, 300, &report));
  ASSERT_EQ(sizeOf(whole), QSize(300, 225));
  EXPECT_EQ(report.sourceWidth, 640u);
  EXPECT_EQ(report.width, 300u);
  const double w = meanDifference(*whole->pixels(), convertedAt(heic, QSize(300, 225)));
  EXPECT_GE(w, 0);
  EXPECT_LT(w, 2.0);
  ownedPicture full(gdiViewerThumbImage(p.s, scaleIfLarger, 0, nullptr));
  EXPECT_FALSE(full.get());
  {
    // Where the whole picture exceeds the decode limit (640 x 480 at four
    // bytes a pixel is more than a megabyte), only the thumbnail can serve.
    allocationLimit limit(1);
    struct row {
      int16_t edge;
      uint8_t rule;
      QSize size;  // empty: the thumbnail does not serve
    } rows[] = {
        {128, scaleIfLarger, QSize(128, 96)}, {200, scaleIfLarger, QSize(200, 150)},
        {201, scaleIfLarger, QSize()},        {300, scaleIfLarger, QSize()},
        {0, scaleIfLarger, QSize()},          {1000, scaleIfLarger, QSize()},
        {100, scaleAlways, QSize(100, 75)},
    };
    for (const row& r : rows) {
      ownedPicture picture(gdiViewerThumbImage(p.s, r.rule, r.edge, nullptr));
      EXPECT_EQ(sizeOf(picture), r.size) << r.edge;
    }
  }
  ownedBytes b;
  b.p = gdiThumbBlobByType(p.s, scaleIfLarger, 160, &b.n, nullptr);
  EXPECT_EQ(previewSize(b.bytes()), QSize(160, 120));

  // Switched off, the file is not read either.
  optSetBool(prfDisarmIFW, 1);
  EXPECT_EQ(bitmapSize(heic, 128), QSize());
  EXPECT_EQ(bitmapSize(heic, 300), QSize());
}

TEST(FileViewer, HeifPreviewsOfTheCorpus) {
  REQUIRE_MAGICK();
  const std::string corpus = testenv::corpusDir();
  const std::string iphone = corpus + "/exif-samples/heic/mobile/iphone_13_pro_max.HEIC";
  const std::string quick = corpus + "/exiftool-images/QuickTime.heic";
  const std::string tiled = corpus + "/exif-samples/heic/IMG_5195.HEIC";
  if (corpus.empty() || !fs::exists(iphone) || !fs::exists(quick) || !fs::exists(tiled)) GTEST_SKIP() << "no corpus";
  viewerSetting viewer(true);
  ASSERT_TRUE(viewer.found());
  failingViewer();
  // The phone's 240 x 320 thumbnail serves the scan's preview of 256, shown
  // upright as the converter shows the whole picture.
  path p(iphone);
  imgSizeReport report{};
  ownedPicture picture(gdiViewerThumbImage(p.s, scaleIfLarger, 256, &report));
  ASSERT_EQ(sizeOf(picture), QSize(192, 256));
  EXPECT_EQ(report.sourceWidth, 3024u);
  EXPECT_EQ(report.sourceHeight, 4032u);
  // The phone's thumbnail is a little lighter than its picture; the same
  // picture turned by a half differs several times more.
  const QImage converted = convertedAt(iphone, QSize(192, 256));
  const double d = meanDifference(*picture->pixels(), converted);
  EXPECT_GE(d, 0);
  EXPECT_LT(d, 14.0);
  EXPECT_GT(meanDifference(*picture->pixels(), converted.mirrored(true, true)), 2 * d);
  // Beyond the thumbnail, the whole picture (its tiles) decoded here.
  ownedPicture larger(gdiViewerThumbImage(p.s, scaleIfLarger, 400, nullptr));
  EXPECT_EQ(sizeOf(larger), QSize(300, 400));

  // A picture without a thumbnail, decoded whole: the converter's picture.
  path t(tiled);
  report = imgSizeReport{};
  ownedPicture whole(gdiViewerThumbImage(t.s, scaleIfLarger, 256, &report));
  ASSERT_EQ(sizeOf(whole), QSize(198, 256));
  EXPECT_EQ(report.sourceWidth, 2566u);
  EXPECT_EQ(report.sourceHeight, 3313u);
  const QImage reference = convertedAt(tiled, QSize(198, 256));
  const double w = meanDifference(*whole->pixels(), reference);
  EXPECT_GE(w, 0);
  EXPECT_LT(w, 3.0);
  EXPECT_GT(meanDifference(*whole->pixels(), reference.mirrored(true, true)), 4 * w);

  // A thumbnail of another aspect (320 x 240 beside 1596 x 1064) never
  // serves, and exiftool's sample holds no picture data to decode: the
  // viewer, which reads HEIF through the same library, is not run for it.
  const std::string ran = testenv::freshDir("viewerRuns") + "/ran";
  const std::string viewerScript =
      testenv::writeFile(testenv::freshDir("viewerScript") + "/viewer", "#!/bin/sh\ntouch '" + ran + "'\nexit 1\n");
  fs::permissions(viewerScript, fs::perms::owner_all);
  memFreeDA(&optRecord()->irfanViewCommand);
  optRecord()->irfanViewCommand = strFromFileName(viewerScript);
  path q(quick);
  ownedPicture other(gdiViewerThumbImage(q.s, scaleIfLarger, 128, nullptr));
  EXPECT_FALSE(other.get());
  EXPECT_FALSE(fs::exists(ran)) << "the viewer ran for a file libheif could not decode";
  // The full size is still the viewer's.
  ownedPicture full(gdiViewerThumbImage(q.s, scaleIfLarger, 0, nullptr));
  EXPECT_FALSE(full.get());
  EXPECT_TRUE(fs::exists(ran));
}

TEST(FileViewer, TiffGoesToTheViewerOnlyWhenItIsUsable) {
  REQUIRE_MAGICK();
  const std::string dir = testenv::freshDir("tiff");
  // ".tif" is a camera RAW ending (the generator's); ".tiff" is not.
  const std::string tiff = made(dir, "a.tiff");
  ASSERT_FALSE(tiff.empty());
  {
    viewerSetting viewer(true);
    EXPECT_EQ(bitmapSize(tiff), QSize(64, 48));
  }
  viewerSetting absent(false);
  EXPECT_EQ(bitmapSize(tiff), QSize());
  // A kind without a coder is never handed to the viewer.
  viewerSetting viewer(true);
  testenv::writeFile(dir + "/b.xyz", "x");
  EXPECT_EQ(bitmapSize(dir + "/b.xyz"), QSize());
}

TEST(FileViewer, NamesChooseNoCoderAndNoOption) {
  REQUIRE_MAGICK();
  viewerSetting viewer(true);
  const std::string root = testenv::freshDir("hostile");
  const std::string dir = root + "/-a";
  fs::create_directories(dir);
  const std::string source = made(root, "src.webp");
  ASSERT_FALSE(source.empty());
  for (const char* name : {"x;y.webp", "msl:z.webp", "|w.webp", "@v.webp"}) fs::copy_file(source, dir + "/" + name);
  // An MSL script that, were it run, would write a file.
  testenv::writeFile(dir + "/z.webp", "<?xml version=\"1.0\"?><image><read filename=\"" + source +
                                          "\"/><write filename=\"" + root + "/msl-ran.png\"/></image>");
  const std::set<std::string> before = listing(root), temp = listing(tempFolder());
  for (const char* name : {"x;y.webp", "msl:z.webp", "|w.webp", "@v.webp"})
    EXPECT_EQ(bitmapSize(dir + "/" + name), QSize(64, 48)) << name;
  EXPECT_EQ(listing(root), before);
  EXPECT_EQ(listing(tempFolder()), temp);

  // A relative path is made absolute first, so that neither a prefix nor a
  // leading dash is read from it.
  const std::string here = fs::current_path().string();
  fs::current_path(dir);
  EXPECT_EQ(bitmapSize("msl:z.webp"), QSize(64, 48));
  fs::current_path(root);
  EXPECT_EQ(bitmapSize("-a/x;y.webp"), QSize(64, 48));
  fs::current_path(here);
  EXPECT_EQ(listing(root), before);
}

// ---- saving ----

TEST(FileSave, NewFilesOnlyAndNothingForNothing) {
  const std::string dir = testenv::freshDir("save");
  ownedPicture picture(solid(30, 20, 0xFF336699));
  for (auto [format, name, magic] : {std::tuple{picJpeg, "a.jpg", std::string("\xFF\xD8")},
                                     std::tuple{picPng, "a.png", std::string("\x89PNG")},
                                     std::tuple{picBmp, "a.bmp", std::string("BM")}}) {
    EXPECT_EQ(gdiSavePictureFile(picture.get(), marked(dir + "/" + name), format), stOk) << name;
    EXPECT_EQ(testenv::readFile(dir + "/" + name).substr(0, magic.size()), magic) << name;
  }
  // An existing target: 22100, and it stays byte for byte.
  const std::string taken = testenv::writeFile(dir + "/taken.jpg", "keep me");
  path p(taken);
  EXPECT_EQ(gdiSavePictureFile(picture.get(), p.s, picJpeg), stFileExists);
  imgBlob blob{};
  gdiBlobFromBytes(&blob, "new bytes", 9);
  EXPECT_EQ(gdiSaveBlobFile(blob, p.s), stFileExists);
  EXPECT_EQ(testenv::readFile(taken), "keep me");

  EXPECT_EQ(gdiSaveBlobFile(blob, marked(dir + "/blob.bin")), stOk);
  EXPECT_EQ(testenv::readFile(dir + "/blob.bin"), "new bytes");
  memFreeDA(&blob);
  EXPECT_EQ(gdiSaveBlobFile(blob, marked(dir + "/empty.bin")), stFail);
  EXPECT_EQ(gdiSavePictureFile(nullptr, marked(dir + "/none.png"), picPng), stFail);
  EXPECT_FALSE(fs::exists(dir + "/empty.bin"));
  EXPECT_FALSE(fs::exists(dir + "/none.png"));
  // A missing folder: the create's status.
  EXPECT_NE(gdiSaveBlobFile(DA{}, marked(dir + "/no/such.bin")), stOk);
}

TEST(FileBitmaps, PictureFilesAndTooLongPaths) {
  const std::string dir = testenv::freshDir("bitmaps");
  testenv::writeFile(dir + "/a.png", encoded(QImage(7, 5, QImage::Format_RGB32), "png"));
  path good(dir + "/a.png");
  ownedPicture picture(gdiHBitmapFromFile(good.s));
  ASSERT_NE(picture.get(), nullptr);
  EXPECT_EQ(picture->width(), 7u);
  path none(dir + "/missing.png");
  EXPECT_EQ(gdiHBitmapFromFile(none.s), nullptr);
  // A path past the file layer's buffer is not cut down to the name of
  // another file: here the first fePathUnits - 1 characters name a picture.
  std::string folder = dir;
  while (folder.size() + 1 + 200 + 6 < fePathUnits - 1) folder += "/" + std::string(200, 'd');
  const std::string cut = folder + "/" + std::string(fePathUnits - 1 - folder.size() - 1 - 4, 'p') + ".png";
  ASSERT_EQ(cut.size(), fePathUnits - 1);
  fs::create_directories(folder);
  fs::copy_file(dir + "/a.png", cut);
  path exact(cut), longer(cut + "x");
  ownedPicture fits(gdiHBitmapFromFile(exact.s));
  EXPECT_NE(fits.get(), nullptr);
  EXPECT_EQ(gdiHBitmapFromFile(longer.s), nullptr);
}

// ---- libheif comes with the first HEIF file, not with the program ----------------------------------

TEST(HeifLibraryChild, LoadsAtTheFirstOpen) {
  const char* file = std::getenv("ORV_HEIF_CHILD");
  if (!file) GTEST_SKIP() << "runs as the child of HeifLibrary.ComesWithTheFirstFile";
  EXPECT_FALSE(testenv::libraryMapped("libheif.so"));
  pf::heifFilePtr f = pf::heifOpen(file);
  ASSERT_TRUE(f);
  EXPECT_TRUE(testenv::libraryMapped("libheif.so"));
  EXPECT_EQ(pf::heifPrimarySize(f.get()).width, 64u);
}

TEST(HeifLibrary, ComesWithTheFirstFile) {
  REQUIRE_MAGICK();
  if (!testenv::haveTool("heif-enc")) GTEST_SKIP() << "heif-enc absent";
  const std::string dir = testenv::freshDir("heiflazy");
  ASSERT_TRUE(convert({"-size", "64x48", "gradient:red-blue", "png:" + dir + "/g.png"}));
  const std::string heic = dir + "/l.heic";
  ASSERT_EQ(testenv::run({"heif-enc", "-q", "90", "-o", heic, dir + "/g.png"}), 0);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  pf::runResult r = pf::run({.program = self,
                             .args = {"--gtest_filter=HeifLibraryChild.LoadsAtTheFirstOpen"},
                             .timeoutMs = 60000,
                             .envAdd = {"ORV_HEIF_CHILD=" + heic}});
  EXPECT_TRUE(r.ok()) << r.out;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

}  // namespace
