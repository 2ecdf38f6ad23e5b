/*
 * Encodes generated pictures to GIF, decodes them again and compares the pixels with the source.
 * Qt is the decoder throughout, and ImageMagick gives a second opinion where it is installed, so a
 * mistake that one decoder tolerates can still show. Pictures of few colours must match exactly,
 * while those of many colours are held to an error bound that follows from the encoder's binning.
 * Transparency and refused sizes have tests of their own.
 */
#include "imaging/gifEncoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <cmath>
#include <random>
#include <set>

#include "imagingFixtures_test.h"
#include "testEnv.h"

using namespace imgtest;

namespace {

// A GIF that can't be read gives a null picture, which the callers notice by its size.
QImage decodeQt(const QByteArray& gif) {
  QBuffer b;
  b.setData(gif);
  b.open(QIODevice::ReadOnly);
  QImageReader r(&b, "gif");
  return r.read().convertToFormat(QImage::Format_ARGB32);
}

// The picture as ImageMagick decodes it (through a PNG it writes).
QImage decodeMagick(const QByteArray& gif) {
  std::string dir = testenv::freshDir();
  testenv::writeFile(dir + "/x.gif", std::string(gif.constData(), size_t(gif.size())));
  // The PNG32 prefix makes ImageMagick write full RGBA, whatever the picture holds.
  if (!convert({dir + "/x.gif", "PNG32:" + dir + "/x.png"})) return QImage();
  return QImage(QString::fromStdString(dir + "/x.png")).convertToFormat(QImage::Format_ARGB32);
}

// The first pixel at which two pictures differ, or "" when they are equal.
std::string firstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "size";
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a.pixel(x, y)) + " vs " +
               std::to_string(b.pixel(x, y));
  return "";
}

// Noise in a fixed set of colours: long runs are rare, so the coder goes
// through all its code sizes and several clear codes.
QImage fewColours(int w, int h, int colours) {
  // The fixed seed makes the same picture on each run, so a reported difference can be reproduced.
  std::mt19937 rng(7);
  std::vector<QRgb> set;
  for (int i = 0; i < colours; ++i) set.push_back(qRgb(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF));
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, set[(x / 3 + y * 7 + rng() % 3) % colours]);
  return image;
}

TEST(Gif, FewColoursKeptExactly) {
  for (QSize size : {QSize(1, 1), QSize(2, 3), QSize(300, 200)}) {
    // 1 and 2 colours use the smallest table, 17 just misses one of 16 entries, and 256 is the
    // most that is kept exactly.
    for (int colours : {1, 2, 17, 256}) {
      QImage source = fewColours(size.width(), size.height(), colours);
      QByteArray gif;
      ASSERT_TRUE(gifEncode(source, &gif));
      QImage qt = decodeQt(gif);
      ASSERT_EQ(qt.size(), source.size());
      EXPECT_EQ(firstDifference(qt, source), "") << colours << " colours";
      // The two tiny sizes are checked with Qt alone.
      if (!magick().empty() && size.width() > 2) {
        EXPECT_EQ(firstDifference(decodeMagick(gif), source), "") << colours << " colours";
      }
    }
  }
}

// A picture of many colours decodes to the colours of its palette: each
// pixel within the distance of the nearest palette colour, plus the 15-bit
// histogram's rounding.
TEST(Gif, ManyColoursWithinThePalettesError) {
  QImage source(256, 160, QImage::Format_RGB32);
  std::mt19937 rng(3);
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x)
      source.setPixel(x, y, qRgb(x, (y * 255) / 159, int(128 + 60 * std::sin(x * 0.1)) + int(rng() % 8)));
  QByteArray gif;
  ASSERT_TRUE(gifEncode(source, &gif));
  // Without ImageMagick the Qt result simply goes through the checks twice.
  for (const QImage& decoded : {decodeQt(gif), magick().empty() ? decodeQt(gif) : decodeMagick(gif)}) {
    ASSERT_EQ(decoded.size(), source.size());
    std::set<QRgb> palette;
    for (int y = 0; y < decoded.height(); ++y)
      for (int x = 0; x < decoded.width(); ++x) palette.insert(decoded.pixel(x, y));
    EXPECT_LE(palette.size(), 256u);
    // A lower bound too, so that an encoder wasting much of the palette fails.
    EXPECT_GT(palette.size(), 200u);
    double sum = 0;
    for (int y = 0; y < source.height(); ++y)
      for (int x = 0; x < source.width(); ++x) {
        QRgb s = source.pixel(x, y), d = decoded.pixel(x, y);
        auto dist = [](QRgb a, QRgb b) {
          double dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
          return std::sqrt(dr * dr + dg * dg + db * db);
        };
        double best = 1e9;
        for (QRgb c : palette) best = std::min(best, dist(s, c));
        double err = dist(s, d);
        // The encoder picks the colour nearest to the centre of the pixel's bin, which is at most
        // 4 away per channel, or 4 * sqrt(3) in all. That distance can count twice, once to the
        // centre and once back, hence 8 * sqrt(3), about 13.9.
        ASSERT_LE(err, best + 8 * std::sqrt(3.0)) << x << "," << y;
        sum += err;
      }
    EXPECT_LT(sum / (source.width() * source.height()), 16.0);
  }
}

TEST(Gif, Transparency) {
  QImage source(40, 20, QImage::Format_ARGB32);
  source.fill(qRgba(200, 10, 10, 255));
  // Columns 0 to 9 get alpha 0 and 10 to 19 alpha 100. Both lie below 128, so both must decode as
  // fully transparent, while the right half stays opaque.
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 20; ++y) source.setPixel(x, y, qRgba(0, 0, 0, x < 10 ? 0 : 100));
  QByteArray gif;
  ASSERT_TRUE(gifEncode(source, &gif));
  QImage qt = decodeQt(gif);
  EXPECT_EQ(qAlpha(qt.pixel(5, 5)), 0);
  EXPECT_EQ(qAlpha(qt.pixel(15, 5)), 0);  // alpha below 128
  EXPECT_EQ(qt.pixel(30, 5), qRgba(200, 10, 10, 255));
}

TEST(Gif, Refused) {
  QByteArray gif;
  EXPECT_FALSE(gifEncode(QImage(), &gif));
  // 65536 is the first width that the file's 16-bit size fields can't hold.
  EXPECT_FALSE(gifEncode(QImage(65536, 1, QImage::Format_RGB32), &gif));
  // A refusal comes before the first append, so the output is untouched.
  EXPECT_TRUE(gif.isEmpty());
}

}  // namespace
