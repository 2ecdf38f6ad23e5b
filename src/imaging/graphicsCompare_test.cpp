#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/graphicsCompare.h"
#include "imagingFixtures_test.h"
#include "testEnv.h"

using namespace imgtest;

namespace {

// A picture ImageMagick draws from the arguments (ending in a PNG).
gdiPicture* drawn(const std::vector<std::string>& args) {
  const std::string file = testenv::freshDir("compare") + "/p.png";
  std::vector<std::string> all = args;
  all.push_back("png24:" + file);
  if (!convert(all)) return nullptr;
  path p(file);
  return gdiLoadImageFile(p.s, 0, 0, nullptr);
}

gdiPicture* compareImageOf(gdiPicture* picture) {
  gdiPicture* out = nullptr;
  EXPECT_EQ(gdiCompareImage(picture, &out), stOk);
  return out;
}

TEST(CompareImage, IsAGreySquareOfTheWholePicture) {
  REQUIRE_MAGICK();
  // White on the left, black on the right.
  ownedPicture wide(drawn({"-size", "100x200", "gradient:black-white", "-rotate", "90"}));
  ownedPicture stretched(drawn({"-size", "100x100", "gradient:black-white", "-rotate", "90"}));
  ASSERT_TRUE(wide.get() && stretched.get());
  ASSERT_EQ(wide->width(), 200u);
  ownedPicture a(compareImageOf(wide.get())), b(compareImageOf(stretched.get()));
  ASSERT_TRUE(a.get() && b.get());
  EXPECT_EQ(a->width(), 64u);
  EXPECT_EQ(a->height(), 64u);
  // Squeezed, so the 2:1 copy gives the same compare image.
  EXPECT_EQ(gdiCompareCount(a.get(), b.get(), 4096), 0);
  // Grey: every channel alike, dark on one side and light on the other.
  const QImage* p = a->pixels();
  for (int x : {0, 31, 63}) {
    const QRgb c = p->pixel(x, 10);
    EXPECT_EQ(qRed(c), qGreen(c));
    EXPECT_EQ(qGreen(c), qBlue(c));
  }
  EXPECT_GT(qBlue(p->pixel(0, 10)), 240);
  EXPECT_LT(qBlue(p->pixel(63, 10)), 15);

  // The weights of the grey levels: pure red, green and blue.
  for (auto [colour, grey] : {std::pair{"rgb(200,0,0)", 60}, std::pair{"rgb(0,200,0)", 118},
                              std::pair{"rgb(0,0,200)", 22}}) {
    ownedPicture solidPicture(drawn({"-size", "10x10", std::string("xc:") + colour}));
    ownedPicture c(compareImageOf(solidPicture.get()));
    ASSERT_TRUE(c.get()) << colour;
    EXPECT_EQ(qBlue(c->pixels()->pixel(5, 5)), grey) << colour;
  }
}

TEST(CompareImage, ToleranceLimitAndSizes) {
  REQUIRE_MAGICK();
  auto grey = [](int level) {
    const std::string v = std::to_string(level);
    return drawn({"-size", "64x64", "xc:rgb(" + v + "," + v + "," + v + ")"});
  };
  ownedPicture base(grey(100)), shift20(grey(120)), shift21(grey(121));
  ownedPicture c100(compareImageOf(base.get())), c120(compareImageOf(shift20.get())),
      c121(compareImageOf(shift21.get()));
  ASSERT_TRUE(c100.get() && c120.get() && c121.get());
  EXPECT_EQ(gdiCompareCount(c100.get(), c120.get(), 5000), 0);     // exactly 20 is not counted
  EXPECT_EQ(gdiCompareCount(c100.get(), c121.get(), 5000), 4096);  // 21 is
  // The count stops once it passes the limit.
  EXPECT_EQ(gdiCompareCount(c100.get(), c121.get(), 10), 11);

  // With itself: similar for every limit above 0, never for 0.
  EXPECT_TRUE(gdiSimilarImages(c100.get(), c100.get(), 0.5f));
  EXPECT_TRUE(gdiSimilarImages(c100.get(), c100.get(), 1222));
  EXPECT_FALSE(gdiSimilarImages(c100.get(), c100.get(), 0));

  // 1221 and 1222 differing pixels against the command's limit of 1222:
  // 19 white columns and 5 or 6 pixels of the next.
  auto differing = [](int extra) {
    return drawn({"-size", "64x64", "xc:black", "-fill", "white", "-draw", "rectangle 0,0 18,63", "-draw",
                  "rectangle 19,0 19," + std::to_string(extra - 1)});
  };
  ownedPicture black(drawn({"-size", "64x64", "xc:black"})), d1221(differing(5)), d1222(differing(6));
  ownedPicture cb(compareImageOf(black.get())), c1221(compareImageOf(d1221.get())), c1222(compareImageOf(d1222.get()));
  ASSERT_TRUE(cb.get() && c1221.get() && c1222.get());
  EXPECT_EQ(gdiCompareCount(cb.get(), c1221.get(), 5000), 1221);
  EXPECT_TRUE(gdiSimilarImages(cb.get(), c1221.get(), gdiSimilarPhotoLimit));
  EXPECT_FALSE(gdiSimilarImages(cb.get(), c1222.get(), gdiSimilarPhotoLimit));

  // A 32 x 32 compare image made elsewhere is never similar to a 64 x 64 one.
  ownedPicture small(solid(32, 32, 0xFF646464, QImage::Format_RGB888));
  EXPECT_FALSE(gdiSimilarImages(small.get(), c100.get(), 5000));
  EXPECT_FALSE(gdiSimilarImages(nullptr, c100.get(), 5000));
}

TEST(CompareImage, NoPictureGivesNoCompareImage) {
  // Bytes that decode to nothing give a failure, never an all-black image.
  const std::string junk = "not a picture at all";
  gdiPicture* decoded = nullptr;
  ASSERT_EQ(gdiDecodeFromMemory(junk.data(), junk.size(), &decoded), stOk);
  ownedPicture undecodable(decoded);
  gdiPicture* out = reinterpret_cast<gdiPicture*>(1);
  EXPECT_EQ(gdiCompareImage(undecodable.get(), &out), stFail);
  EXPECT_EQ(out, nullptr);
  // A JPEG cut short after its header: a size, but no pixels.
  const std::string jpeg = encoded(QImage(300, 200, QImage::Format_RGB32), "jpeg");
  ASSERT_EQ(gdiDecodeFromMemory(jpeg.data(), 200, &decoded), stOk);
  ownedPicture cut(decoded);
  EXPECT_EQ(gdiCompareImage(cut.get(), &out), stFail);
  EXPECT_EQ(gdiCompareImage(nullptr, &out), stFail);
}

}  // namespace
