#include "imaging/picture.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QImageWriter>
#include <string>
#include <vector>

#include "imaging/jpegEmbedded.h"
#include "imagingFixtures_test.h"
#include "system/fileEngine.h"
#include "testEnv.h"

using namespace imgtest;

namespace {

// The picture of a file opened through the file layer.
gdiPicture* pictureOf(const std::string& file) {
  path p(file);
  pf::fileHandle fd = pf::noFile;
  if (feOpen(p.s, &fd, false, 0, false) != stOk) return nullptr;
  return gdiPicture::fromFile(fd);
}

// What Qt's own reader gives for the file at the size.
QImage readerRead(const std::string& file, QSize size) {
  QImageReader r(QString::fromStdString(file));
  r.setAutoTransform(false);
  if (size.isValid()) r.setScaledSize(size);
  return r.read();
}

// True when the file carries smaller pictures of its own (which scaled reads
// may come from instead).
bool carriesPictures(const std::string& file) {
  const std::string bytes = testenv::readFile(file);
  return !gdiJpegEmbeddedPictures(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), bytes.size()).empty();
}

// The scaled read of the picture layer equals the reader's: pixels, format,
// resolution, texts and colour profile (what the preview's encoding keeps).
void expectReadAsTheReader(const std::string& file, QSize size) {
  SCOPED_TRACE(file + " at " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
  ASSERT_FALSE(carriesPictures(file));
  ownedPicture picture(pictureOf(file));
  const QImage expected = readerRead(file, size);
  const QImage got = picture.get() ? picture->scaledRead(size) : QImage();
  ASSERT_EQ(got.isNull(), expected.isNull());
  if (got.isNull()) return;
  EXPECT_EQ(got.format(), expected.format());
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
  EXPECT_EQ(got.dotsPerMeterX(), expected.dotsPerMeterX());
  EXPECT_EQ(got.dotsPerMeterY(), expected.dotsPerMeterY());
  EXPECT_EQ(got.textKeys(), expected.textKeys());
  for (const QString& k : expected.textKeys()) EXPECT_EQ(got.text(k), expected.text(k)) << k.toStdString();
  EXPECT_EQ(got.colorSpace(), expected.colorSpace());
}

// The sizes a picture's DCT reduces to exactly, and one it does not.
std::vector<QSize> sizesOf(const std::string& file) {
  const QSize s = QImageReader(QString::fromStdString(file)).size();
  std::vector<QSize> out;
  for (int k : {1, 2, 4, 8}) out.emplace_back((s.width() + k - 1) / k, (s.height() + k - 1) / k);
  out.emplace_back(s.width() / 3, s.height() / 3);
  return out;
}

std::string writeJpeg(const std::string& file, const QImage& image, int quality, bool progressive = false) {
  QImageWriter w(QString::fromStdString(file), "jpeg");
  w.setQuality(quality);
  w.setProgressiveScanWrite(progressive);
  return w.write(image) ? file : std::string();
}

QImage gradient(int w, int h, QImage::Format format) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * y) % 251));
  return image.convertToFormat(format);
}

}  // namespace

// JPEG files of every layout the picture layer decodes itself, and some it
// leaves to the reader (CMYK, sizes no DCT reduction gives): every scaled
// read equals the reader's own, so previews keep their bytes.
TEST(PictureJpeg, ScaledReadsEqualTheReaders) {
  const std::string dir = testenv::freshDir("jpegs");
  std::vector<std::string> files;
  QImage texted = gradient(333, 251, QImage::Format_RGB32);
  texted.setText("Title", "a key and its value");
  texted.setText("Description", "no key here");
  texted.setDotsPerMeterX(11811);
  texted.setDotsPerMeterY(5906);
  files.push_back(writeJpeg(dir + "/texted.jpg", texted, 90));
  QImage profiled = gradient(640, 480, QImage::Format_RGB32);
  profiled.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
  files.push_back(writeJpeg(dir + "/profiled.jpg", profiled, 75, true));
  files.push_back(writeJpeg(dir + "/grey.jpg", gradient(201, 99, QImage::Format_Grayscale8), 80));
  if (!magick().empty()) {
    for (const char* sampling : {"1x1", "2x1", "2x2"}) {
      const std::string f = dir + "/plasma" + sampling + ".jpg";
      ASSERT_TRUE(convert({"-seed", "5", "-size", "1024x768", "plasma:fractal", "-sampling-factor", sampling, "-quality",
                           "90", f}));
      files.push_back(f);
    }
    ASSERT_TRUE(convert({"-size", "120x90", "gradient:red-blue", "-colorspace", "CMYK", dir + "/cmyk.jpg"}));
    files.push_back(dir + "/cmyk.jpg");
  }
  for (const std::string& f : files) {
    ASSERT_FALSE(f.empty());
    for (QSize s : sizesOf(f)) expectReadAsTheReader(f, s);
  }
  // A picture of the bytes reads the same as one of the file.
  const std::string bytes = testenv::readFile(dir + "/texted.jpg");
  ownedPicture fromBytes(gdiPicture::fromBytes(bytes.data(), bytes.size()));
  ASSERT_TRUE(fromBytes.get());
  EXPECT_EQ(fromBytes->format(), QByteArray("jpeg"));
  EXPECT_TRUE(fromBytes->scaledRead(QSize(84, 63)) == readerRead(dir + "/texted.jpg", QSize(84, 63)));
}

// Files cut short or damaged in their scan data read as the reader reads
// them (what data there is, the rest grey), and a cut header gives no
// picture at all.
TEST(PictureJpeg, CutAndDamagedFilesReadAsTheReaders) {
  const std::string dir = testenv::freshDir("cut");
  const std::string whole = testenv::readFile(writeJpeg(dir + "/whole.jpg", gradient(320, 240, QImage::Format_RGB32), 85));
  ASSERT_GT(whole.size(), 1000u);
  for (size_t cut : {size_t(20), size_t(200), whole.size() / 3, whole.size() / 2, whole.size() - 2}) {
    const std::string f = testenv::writeFile(dir + "/cut" + std::to_string(cut) + ".jpg", whole.substr(0, cut));
    expectReadAsTheReader(f, QSize(80, 60));
    expectReadAsTheReader(f, QSize(160, 120));
  }
  std::string damaged = whole;
  for (size_t i = whole.size() / 2; i < whole.size() / 2 + 40; ++i) damaged[i] = char(i * 37);
  expectReadAsTheReader(testenv::writeFile(dir + "/damaged.jpg", damaged), QSize(40, 30));
}

// The corpus's JPEGs (cameras, phones, damaged samples) at each DCT
// reduction and at sizes between read as the reader reads them (those that
// carry smaller pictures of their own are left out: their previews may come
// from those).
TEST(PictureJpeg, CorpusReadsEqualTheReaders) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  int read = 0;
  QDirIterator it(QString::fromStdString(corpus), {"*.jpg", "*.JPG", "*.jpeg"}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const std::string f = it.next().toStdString();
    const QSize s = QImageReader(QString::fromStdString(f)).size();
    if (!s.isValid() || qint64(s.width()) * s.height() > 40'000'000 || carriesPictures(f)) continue;
    for (int k : {2, 4, 8}) expectReadAsTheReader(f, QSize((s.width() + k - 1) / k, (s.height() + k - 1) / k));
    expectReadAsTheReader(f, QSize(std::max(1, s.width() / 3), std::max(1, s.height() / 3)));
    ++read;
  }
  if (read == 0) GTEST_SKIP() << "no JPEG files in the corpus";
  RecordProperty("filesCompared", read);
}
