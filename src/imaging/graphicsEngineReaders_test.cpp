// The image engine behind the readers' hooks: the JPEG reader's previews and
// turns by the EXIF orientation, and the cover previews of the reader frame,
// made by the real engine. Every preview is a JFIF file of quality 50 whose size
// follows the scaling rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/imagingFixtures_test.h"
#include "readers/media/jpegFixtures_test.h"
#include "readers/media/miConventions.h"
#include "readers/media/miJPEG.h"
#include "readers/image/exifReader.h"

namespace {

// One read's request, record store and preview buffer, with both buffers freed at scope end, also
// when an ASSERT leaves the test early. Each read takes a fresh one, so gotPreview and
// previewRotated cannot carry over from the read before.
struct readerRun {
  readerRun() { memInitFDA(&store, 256, false); }
  ~readerRun() {
    memFreeFDA(&store);
    memFreeDA(&preview);
  }
  uint8_t jpeg(const std::string& file, uint32_t edge) {
    req.scnImgInfos = 1;
    req.scnImgPreviews = 1;
    req.imgPreviewSize = edge;
    imgtest::path p(file);
    return miGetJPEGInfo(p.s, &store, &preview, &req);
  }
  std::string bytes() const { return std::string(reinterpret_cast<char*>(preview.data), preview.count); }
  mediaInfoRecord record() {
    mediaInfoRecord r{};
    uint32_t n = 0;
    uint8_t* d = nullptr;
    // The record is copied only when its length is exactly miRecordSize. Otherwise it stays all
    // zero, and the size checks fail instead of reading a short record.
    if (memGetFDA(&store, 0, fdaMediaInfo, &n, &d) == stOk && n == miRecordSize) std::memcpy(r.bytes, d, n);
    return r;
  }
  miReadOptions req{};
  FDA store{};
  DA preview{};
};

// The preview is JFIF of quality 50 and of the size given.
void checkPreview(const std::string& bytes, int width, int height) {
  // A failed ASSERT here leaves only this helper; the calling test goes on to its next line.
  ASSERT_TRUE(imgtest::startsJfif(bytes));
  const std::string file = testenv::writeFile(testenv::freshDir("preview") + "/p.jpg", bytes);
  EXPECT_EQ(imgtest::identify(file, "%Q %w %h"), std::to_string(50) + " " + std::to_string(width) + " " +
                                                     std::to_string(height));
}

TEST(ReaderPreviews, JpegPreviewsTurnedByTheOrientation) {
  REQUIRE_MAGICK();
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "no exiftool";
  imgtest::engineOptions options;
  const std::string dir = testenv::freshDir("jpeg");
  // Orientation 6 asks for a quarter turn, so the sides swap. The upright picture comes first, so
  // no turn has been logged yet when the absence of the log line is checked.
  for (int o : {1, 6}) {
    const std::string file = dir + "/o" + std::to_string(o) + ".jpg";
    ASSERT_TRUE(imgtest::convert({"-size", "400x300", "gradient:red-blue", file}));
    ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=" + std::to_string(o), file}),
              0);
    {
      readerRun r;
      ASSERT_EQ(r.jpeg(file, 160), 1);
      EXPECT_EQ(r.req.gotPreview, 1);
      EXPECT_EQ(r.req.previewRotated, o == 6 ? 1 : 0);
      // The long side goes from 400 to 160, so the short one is 300 * 160 / 400 = 120; after the
      // turn that is 120x160.
      checkPreview(r.bytes(), o == 6 ? 120 : 160, o == 6 ? 160 : 120);
      // The record holds the upright size.
      EXPECT_EQ(r.record().width(), o == 6 ? 300 : 400);
      EXPECT_EQ(r.record().height(), o == 6 ? 400 : 300);
      EXPECT_EQ(r.record().word2(), 24);
      EXPECT_EQ(options.logged("image rotated based on EXIF orientation."), o == 6);
    }
    {
      // Rule 2: a picture within the edge keeps its size.
      readerRun r;
      ASSERT_EQ(r.jpeg(file, 640), 1);
      checkPreview(r.bytes(), o == 6 ? 300 : 400, o == 6 ? 400 : 300);
    }
  }
}

TEST(ReaderPreviews, CoverPreviewsScaleByTheirRule) {
  REQUIRE_MAGICK();
  const std::string file = testenv::freshDir("cover") + "/cover.jpg";
  ASSERT_TRUE(imgtest::convert({"-size", "400x300", "gradient:red-blue", file}));
  std::ifstream in(file, std::ios::binary);
  const std::string cover((std::istreambuf_iterator<char>(in)), {});
  // Edge 0 gives 640x480, which enlarges this 400x300 picture. Edge 200 halves it, and 641 leaves
  // it at its own size.
  struct {
    uint32_t edge;
    int width, height;
  } cases[] = {{0, 640, 480}, {200, 200, 150}, {641, 400, 300}};
  for (const auto& c : cases) {
    miReadOptions req{};
    req.imgPreviewSize = c.edge;
    DA preview{};
    miCoverPreview(cover.data(), cover.size(), &preview, &req);
    EXPECT_EQ(req.gotPreview, 1) << c.edge;
    EXPECT_EQ(req.pictureWidth, 400u);
    EXPECT_EQ(req.previewWidth, c.width) << c.edge;
    checkPreview(std::string(reinterpret_cast<char*>(preview.data), preview.count), c.width, c.height);
    // There is no owner for this buffer, so it is freed by hand. The checks above cannot skip this
    // line, since checkPreview's ASSERT returns only from checkPreview.
    memFreeDA(&preview);
  }
}

TEST(ReaderPreviews, TheCorpusJpegs) {
  const std::string root = testenv::corpusDir();
  if (root.empty() || imgtest::magick().empty()) GTEST_SKIP() << "no corpus or no ImageMagick";
  const std::vector<std::string> files = jpegtest::jpegsBelow(root);
  ASSERT_FALSE(files.empty());
  size_t previews = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    readerRun r;
    const uint8_t result = r.jpeg(file, 320);
    // Corpus files may fail to read, so 0 passes as well as 1; any other status is an error.
    EXPECT_LE(result, 1);
    if (!r.req.gotPreview) continue;
    ++previews;
    // Rule 2: the longer side is the edge, or the picture's own when smaller.
    const uint32_t w = r.req.pictureWidth, h = r.req.pictureHeight;
    const uint32_t longer = std::max<uint32_t>(r.req.previewWidth, r.req.previewHeight);
    // A 4000x3000 picture must give 320, and a 200x100 one stays at 200.
    EXPECT_EQ(longer, std::min<uint32_t>(320, std::max(w, h)));
    checkPreview(r.bytes(), r.req.previewWidth, r.req.previewHeight);
  }
  // Files without a preview are skipped above, so this bound keeps the test from passing with
  // little or nothing checked.
  EXPECT_GT(previews, files.size() / 2);
}

}  // namespace
