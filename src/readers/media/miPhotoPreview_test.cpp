#include "readers/media/miPhotoPreview.h"

#include <gtest/gtest.h>

#include "readers/media/previewStandIn_test.h"
#include "strBlocks.h"

namespace {

using previewtest::fakeMini;
using previewtest::g_badge;
using previewtest::g_pictures;
using previewtest::kPicture;

class photoPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    // 0xFFFF is neither 0 nor 846, so a badge id left over from another test cannot pass for the
    // one expected.
    g_badge = 0xFFFF, g_pictures = 0;
    miImagingHooks h{};
    h.miniPreview = fakeMini;
    setMiImagingHooks(&h);
  }
  void TearDown() override { setMiImagingHooks(nullptr); }
};

TEST_F(photoPreview, BitmapOfGivenBytes) {
  photoPreviewInfo info{};
  EXPECT_EQ(miBitmapFromPreview("P30x20", 6, 0, false, 846, 0, false, &info, false, false), kPicture);
  EXPECT_EQ(g_badge, 846);
  EXPECT_EQ(info.fullWidth, 30);
  EXPECT_EQ(info.blobSize, 6u);
  EXPECT_EQ(miBitmapFromPreview("xx", 2, 0, false, 0, 0, false, &info, false, false), nullptr);
  EXPECT_EQ(miBitmapFromPreview(nullptr, 0, 0, false, 0, 0, false, nullptr, false, false), nullptr);
}

TEST(rawSizeText, Description) {
  mediaInfoRecord r = miNewRecord(mtRAW);
  r.setSize(6000, 4000);
  EXPECT_EQ(ownedBlock(miRawSizeText(r)).text(), u"6000 x 4000  RAW");
  miPhotoPreviewInstallTexts();
  EXPECT_EQ(ownedBlock(miDescription(r, false)).text(), u"6000 x 4000  RAW");
  // The registration is process-wide, so it is taken back for the tests that follow.
  miClearTextRoutines();
}

}  // namespace
