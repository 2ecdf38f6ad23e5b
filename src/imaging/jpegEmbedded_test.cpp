#include "imaging/jpegEmbedded.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/graphicsEngine.h"
#include "imagingFixtures_test.h"
#include "testEnv.h"

using namespace imgtest;

namespace {

std::string jpegOf(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return encoded(image, "jpeg", 90);
}

void put16(std::string* s, uint16_t v, bool little) {
  if (little) *s += char(v & 0xFF), *s += char(v >> 8);
  else *s += char(v >> 8), *s += char(v & 0xFF);
}
void put32(std::string* s, uint32_t v, bool little) {
  put16(s, uint16_t(little ? v & 0xFFFF : v >> 16), little);
  put16(s, uint16_t(little ? v >> 16 : v & 0xFFFF), little);
}
std::string tiffHeader(bool little) {
  std::string s = little ? "II" : "MM";
  put16(&s, 42, little);
  put32(&s, 8, little);
  return s;
}
// A segment of the marker holding the bytes.
std::string segment(uint8_t marker, const std::string& body) {
  std::string s = "\xFF";
  s += char(marker);
  put16(&s, uint16_t(body.size() + 2), false);
  return s + body;
}

// The main JPEG with an APP1 "Exif" whose IFD1 points to the thumbnail
// (IFD0 empty), right after the start of the file.
std::string withExifThumbnail(const std::string& main, const std::string& thumb, bool little) {
  std::string t = tiffHeader(little);
  put16(&t, 0, little);   // IFD0: no entries
  put32(&t, 14, little);  // IFD1 follows
  put16(&t, 2, little);
  put16(&t, 0x0201, little), put16(&t, 4, little), put32(&t, 1, little), put32(&t, 44, little);
  put16(&t, 0x0202, little), put16(&t, 4, little), put32(&t, 1, little), put32(&t, uint32_t(thumb.size()), little);
  put32(&t, 0, little);
  return main.substr(0, 2) + segment(0xE1, std::string("Exif\0\0", 6) + t + thumb) + main.substr(2);
}

struct mpfPicture {
  uint32_t type;
  std::string bytes;
};
// The main JPEG with an APP2 "MPF" listing itself and the pictures, which
// follow the main picture's end.
std::string withMpf(const std::string& main, const std::vector<mpfPicture>& pictures, bool little = false) {
  const uint32_t n = uint32_t(pictures.size() + 1);
  const size_t segmentSize = 4 + 4 + 8 + 2 + 12 + 4 + 16 * n;
  const uint64_t tiffStart = 2 + 4 + 4;
  uint64_t at = main.size() + segmentSize;
  std::string t = tiffHeader(little);
  put16(&t, 1, little);
  put16(&t, 0xB002, little), put16(&t, 7, little), put32(&t, 16 * n, little), put32(&t, 26, little);
  put32(&t, 0, little);
  put32(&t, 0x030000, little), put32(&t, uint32_t(main.size()), little), put32(&t, 0, little), put32(&t, 0, little);
  std::string tail;
  for (const mpfPicture& p : pictures) {
    put32(&t, p.type, little), put32(&t, uint32_t(p.bytes.size()), little);
    put32(&t, uint32_t(at - tiffStart), little), put32(&t, 0, little);
    at += p.bytes.size();
    tail += p.bytes;
  }
  std::string s = main.substr(0, 2) + segment(0xE2, std::string("MPF\0", 4) + t) + main.substr(2) + tail;
  EXPECT_EQ(s.size(), at);
  return s;
}

std::vector<gdiEmbeddedJpeg> found(const std::string& file, size_t head = SIZE_MAX) {
  return gdiJpegEmbeddedPictures(reinterpret_cast<const uint8_t*>(file.data()), std::min(head, file.size()),
                                 file.size());
}

std::string at(const std::string& file, const gdiEmbeddedJpeg& e) { return file.substr(e.offset, e.length); }

// The mean colour of a picture's pixels.
QRgb meanColour(const QImage& image) {
  uint64_t r = 0, g = 0, b = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      r += qRed(p), g += qGreen(p), b += qBlue(p);
    }
  const uint64_t n = uint64_t(image.width()) * image.height();
  return qRgb(int(r / n), int(g / n), int(b / n));
}

}  // namespace

TEST(JpegEmbedded, ExifThumbnailAndMpfPreviewsFound) {
  const std::string main = jpegOf(64, 48, qRgb(255, 0, 0));
  const std::string thumb = jpegOf(32, 24, qRgb(0, 0, 255)), large = jpegOf(40, 30, qRgb(0, 255, 0));
  for (bool little : {true, false}) {
    const std::string f = withExifThumbnail(main, thumb, little);
    const auto e = found(f);
    ASSERT_EQ(e.size(), 1u) << little;
    EXPECT_EQ(at(f, e[0]), thumb);
  }
  // Large thumbnails only: not the file's own picture, a gain map (type 0)
  // or a disparity picture.
  const std::string m = withMpf(main, {{0x000000, thumb}, {0x010002, large}, {0x020002, thumb}, {0x010001, thumb}});
  const auto e = found(m);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(at(m, e[0]), large);
  EXPECT_EQ(at(m, e[1]), thumb);
  // Both: the EXIF thumbnail first.
  const std::string both = withExifThumbnail(withMpf(main, {{0x010002, large}}), thumb, true);
  const auto b = found(both);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(at(both, b[0]), thumb);
  EXPECT_TRUE(found(main).empty());
}

TEST(JpegEmbedded, HostileAndCutBytesListOnlyWhatLiesWithin) {
  const std::string main = jpegOf(64, 48, qRgb(255, 0, 0)), thumb = jpegOf(32, 24, qRgb(0, 0, 255));
  const std::string f = withExifThumbnail(withMpf(main, {{0x010002, thumb}}), thumb, false);
  // Every head and every file cut: what is listed lies within the file.
  for (size_t n = 0; n <= f.size(); n += 7) {
    const std::string cut = f.substr(0, n);
    for (const auto& e : found(cut)) EXPECT_LE(e.offset + e.length, cut.size()) << n;
    for (const auto& e : found(f, n)) EXPECT_LE(e.offset + e.length, f.size()) << n;
  }
  // The MPF pictures lie beyond the head; a head that ends inside a segment
  // lists nothing of it.
  EXPECT_EQ(found(f, 40).size(), 0u);
  // Offsets and counts that point outside their segment or the file.
  std::string badOffset = withExifThumbnail(main, thumb, true);
  badOffset[2 + 4 + 6 + 8 + 2 + 4 + 2 + 8] = char(0xF0);  // IFD1's offset word
  EXPECT_TRUE(found(badOffset).empty());
  std::string badCount = withExifThumbnail(main, thumb, true);
  badCount[2 + 4 + 6 + 8 + 2 + 4] = char(0xFF);  // IFD1's entry count
  EXPECT_TRUE(found(badCount).empty());
  std::string loop = withExifThumbnail(main, thumb, true);
  loop[2 + 4 + 6 + 8 + 2] = char(8);  // IFD1 is IFD0
  EXPECT_TRUE(found(loop).empty());
  // Not a JPEG file at all.
  EXPECT_TRUE(found("").empty());
  EXPECT_TRUE(found(std::string(100, '\xFF')).empty());
  EXPECT_TRUE(gdiJpegEmbeddedPictures(nullptr, 0, 0).empty());
}

// The quick scaled read of a JPEG takes the smallest embedded picture that is
// at least of the preview's size and of the picture's aspect; told apart by
// their colours.
TEST(JpegEmbedded, PreviewsComeFromAnEmbeddedPictureOnlyWhereItServes) {
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0);
  const std::string main = jpegOf(640, 480, red);
  struct row {
    const char* what;
    std::string file;
    int32_t threshold;
    QRgb colour;
  } rows[] = {
      {"thumbnail large enough", withExifThumbnail(main, jpegOf(320, 240, blue), true), 300, blue},
      {"thumbnail smaller than the preview", withExifThumbnail(main, jpegOf(160, 120, blue), true), 300, red},
      {"thumbnail of another aspect", withExifThumbnail(main, jpegOf(320, 200, blue), true), 300, red},
      {"high-quality scaling", withExifThumbnail(main, jpegOf(320, 240, blue), true), 0, red},
      {"MPF preview, gain map left out", withMpf(main, {{0x000000, jpegOf(320, 240, green)}, {0x010002, jpegOf(400, 300, blue)}}), 300, blue},
      {"the smallest that serves", withExifThumbnail(withMpf(main, {{0x010002, jpegOf(480, 360, blue)}}), jpegOf(320, 240, green), false), 300, green},
      {"broken thumbnail", withExifThumbnail(main, "\xFF\xD8\xFF\xC0nothing", true), 300, red},
  };
  const std::string dir = testenv::freshDir("embedded");
  for (const row& r : rows) {
    engineOptions opt(r.threshold);
    // From a file and from bytes.
    path p(testenv::writeFile(dir + "/a.jpg", r.file));
    imgSizeReport report{};
    ownedBytes fromFile;
    fromFile.p = gdiThumbnail(p.s, scaleIfLarger, 256, &fromFile.n, &report);
    ownedBytes fromBytes;
    fromBytes.p = gdiThumbFromBytes(r.file.data(), r.file.size(), scaleIfLarger, 256, &fromBytes.n, nullptr);
    for (const ownedBytes* b : {&fromFile, &fromBytes}) {
      const QImage shown = QImage::fromData(QByteArray(reinterpret_cast<const char*>(b->p), qsizetype(b->n)));
      ASSERT_EQ(shown.size(), QSize(256, 192)) << r.what;
      const QRgb c = meanColour(shown);
      EXPECT_LT(std::abs(qRed(c) - qRed(r.colour)) + std::abs(qGreen(c) - qGreen(r.colour)) +
                    std::abs(qBlue(c) - qBlue(r.colour)),
                40)
          << r.what;
    }
    EXPECT_EQ(report.sourceWidth, 640u) << r.what;
    EXPECT_EQ(report.width, 256u) << r.what;
  }
}

// A photograph-like picture and its own reduction as the thumbnail: the
// preview from the thumbnail and the one from the picture differ little.
TEST(JpegEmbedded, ThumbnailPreviewMatchesTheScaledDecode) {
  REQUIRE_MAGICK();
  const std::string dir = testenv::freshDir("photo");
  ASSERT_TRUE(convert({"-seed", "7", "-size", "1024x768", "plasma:", dir + "/main.jpg"}));
  ASSERT_TRUE(convert({dir + "/main.jpg", "-resize", "320x240!", "-quality", "90", dir + "/thumb.jpg"}));
  const std::string file = withExifThumbnail(testenv::readFile(dir + "/main.jpg"), testenv::readFile(dir + "/thumb.jpg"), true);
  engineOptions opt(300);
  ownedBytes thumbed;
  thumbed.p = gdiThumbFromBytes(file.data(), file.size(), scaleIfLarger, 256, &thumbed.n, nullptr);
  const std::string plain = testenv::readFile(dir + "/main.jpg");
  ownedBytes decoded;
  decoded.p = gdiThumbFromBytes(plain.data(), plain.size(), scaleIfLarger, 256, &decoded.n, nullptr);
  const QImage a = QImage::fromData(QByteArray(reinterpret_cast<const char*>(thumbed.p), qsizetype(thumbed.n)));
  const QImage b = QImage::fromData(QByteArray(reinterpret_cast<const char*>(decoded.p), qsizetype(decoded.n)));
  ASSERT_EQ(a.size(), QSize(256, 192));
  ASSERT_EQ(b.size(), a.size());
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  EXPECT_LT(sum / (256.0 * 192 * 3), 6.0);
}

// The corpus's camera JPEGs: the thumbnail found is, byte for byte, the one
// exiftool extracts, and a file without one (and without MPF pictures)
// lists no JPEG.
TEST(JpegEmbedded, CorpusThumbnailsAsExiftoolExtractsThem) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "no corpus or exiftool";
  std::string out;
  testenv::run({"exiftool", "-j", "-b", "-q", "-q", "-r", "-ext", "jpg", "-ThumbnailImage", "-MPFVersion",
                corpus + "/exif-samples/jpg", corpus + "/exiftool-images"},
               &out);
  const QJsonArray files = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
  if (files.isEmpty()) GTEST_SKIP() << "no JPEG files in the corpus";
  int thumbnails = 0;
  for (const auto& v : files) {
    const QJsonObject o = v.toObject();
    const std::string file = o.value("SourceFile").toString().toStdString();
    SCOPED_TRACE(file);
    const std::string bytes = testenv::readFile(file);
    const auto listed = found(bytes, 256 * 1024);
    // exiftool gives bytes that are valid UTF-8 (such as its samples' short
    // stand-ins) as they are, others in Base64.
    const QString thumb = o.value("ThumbnailImage").toString();
    if (o.contains("ThumbnailImage")) {
      ASSERT_FALSE(listed.empty());
      EXPECT_EQ(at(bytes, listed[0]), thumb.startsWith("base64:")
                                          ? QByteArray::fromBase64(thumb.mid(7).toLatin1()).toStdString()
                                          : thumb.toStdString());
      ++thumbnails;
    } else if (!o.contains("MPFVersion")) {
      // What exiftool finds to be no JPEG (its samples' stand-ins) may be
      // listed: the picture layer does not decode it.
      for (const auto& e : listed) EXPECT_NE(at(bytes, e).substr(0, 2), "\xFF\xD8");
    }
  }
  EXPECT_GT(thumbnails, 10);
}
