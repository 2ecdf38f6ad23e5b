#include "generator/programStart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "catalogfiles/catalogfilesTestSupport.h"
#include "core/upcalls.h"
#include "database/dbCatChecks.h"
#include "database/dbCodes.h"
#include "database/dbExport.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbUnload.h"
#include "database/dbWalks.h"
#include "database/tokenEngine.h"
#include "generator/fnkOptions.h"
#include "readers/media/miPhotoPreview.h"
#include "testEnv.h"

namespace {

std::vector<uint32_t> g_events;
std::string g_report;

// The previews of the catalog's files (items 2 to 6), as ImageMagick made
// them: two JPEG files, bytes that are no picture, no preview, a third JPEG.
struct previewSet {
  std::vector<std::string> bytes;
};
const previewSet* jpegPreviews() {
  static const previewSet* made = []() -> previewSet* {
    const std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
    if (!testenv::haveTool(convert)) return nullptr;
    const std::string dir = testenv::freshDir("previews");
    auto* p = new previewSet;
    for (const char* size : {"160x120", "90x160", "", "", "200x50"}) {
      if (!*size) {
        p->bytes.push_back(p->bytes.size() == 2 ? "no picture in these bytes" : "");
        continue;
      }
      const std::string file = dir + "/" + size + ".jpg";
      if (testenv::run({convert, "-size", size, "gradient:red-blue", "-quality", "80", file}) != 0) return nullptr;
      p->bytes.push_back(testenv::readFile(file));
    }
    return p;
  }();
  return made;
}

std::string previewOf(uint32_t catId, uint32_t itemId) {
  uint32_t n = 0;
  uint8_t* bytes = miPhotoPreviewGet(tokenItem(catId, itemId), &n);
  if (!bytes) return "<none>";
  std::string s(reinterpret_cast<char*>(bytes), n);
  std::free(bytes);
  return s;
}

class ProgramStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { programRegister(programKind::orvisto); }
  static void TearDownTestSuite() { fnkOptionsRelease(); }  // read by the picture layer's start
  void SetUp() override {
    g_events.clear();
    g_report.clear();
    shellUpcalls s{};
    s.postMessage = [](uint32_t event, void* payload, int64_t) -> uint16_t {
      g_events.push_back(event);
      if (event == appEventPreviewReport) g_report = dbTestUtf8(*static_cast<strBlock*>(payload));
      return 0;
    };
    setShellUpcalls(&s);
  }
  void TearDown() override {
    setShellUpcalls(nullptr);
    optReleaseRecord();
  }
  dbTestStorage storage_;
};

// Written through the catalog writer's BLOB writer and read back from the
// file: the preview check decodes each flagged preview, and the export
// copies every preview as the source holds it.
TEST_F(ProgramStart, StoredJpegPreviewsAreCheckedAndExported) {
  const previewSet* p = jpegPreviews();
  if (!p) GTEST_SKIP() << "ImageMagick missing";
  const uint32_t id = cftest::savedCatalogWith(true, p->bytes);
  ASSERT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);  // read from the file from here on

  ASSERT_EQ(dbCheckCatBlobs(id, false, 0, true), stOk);
  EXPECT_NE(g_report.find("found 4 previews (checked 3 [1 false flags, 0 empty prv]), between 160 and 200 px in "
                          "size (avg 173)"),
            std::string::npos)
      << g_report;
  EXPECT_NE(g_report.find("found 4 images and 0 audios in BLOBs"), std::string::npos) << g_report;

  photoPreviewInfo info{};
  gdiPicture* picture = miPhotoPreviewImage(tokenItem(id, 2), 80, false, 0, false, &info);
  ASSERT_NE(picture, nullptr);
  miImaging().deletePicture(picture);
  EXPECT_EQ(info.fullWidth, 160);
  EXPECT_EQ(info.fullHeight, 120);
  EXPECT_EQ(info.blobSize, p->bytes[0].size());
  EXPECT_EQ(info.width, 80);
  EXPECT_EQ(info.height, 60);
  EXPECT_EQ(miPhotoPreviewImage(tokenItem(id, 4), 0, false, 0, false, &info), nullptr);  // no picture

  ASSERT_EQ(dbExportFolder(id, 1, true, dbExportOnUiThread, 0), stOk);
  const uint32_t copy = dbCatSnapshot().back()->catalogId;
  ASSERT_NE(copy, id);
  ASSERT_EQ(dbUnloadCatalog(copy, false, false, nullptr), stOk);
  for (uint32_t item = 2; item <= 6; ++item) {
    const std::string& want = p->bytes[item - 2];
    EXPECT_EQ(previewOf(copy, item), want.empty() ? "<none>" : want) << "item " << item;
  }
}

TEST_F(ProgramStart, PreviewReferencesOfOtherKindsAndItemsWithout) {
  const uint32_t id = cftest::savedCatalogWith(false, {"a preview", "", ""});
  EXPECT_EQ(previewOf(id, 2), "a preview");
  EXPECT_EQ(miPhotoPreviewSize(tokenItem(id, 2)), 9u);
  EXPECT_EQ(miPhotoPreviewSize(tokenItem(id, 3)), 0xFFFFFFFFu);
  // Item 4 shows the preview of item 2 (its tagged value 30).
  const uint32_t two = 2;
  ASSERT_EQ(memSetFDATLV(&dbGetCatPtr(id)->itemData, 4, ieTagged, tvPreviewItem, 4, &two), stOk);
  EXPECT_EQ(previewOf(id, 4), "a preview");
  const Token folder{tokenKindCatFolder, 0, dbNoCatalog, dbNoItem, 0};
  EXPECT_EQ(miPhotoPreviewSize(folder), 0u);
  uint32_t untouched = 7;
  EXPECT_EQ(miPhotoPreviewGet(folder, &untouched), nullptr);
  EXPECT_EQ(untouched, 7u);
}

// A catalog's load is followed by the catalog database's verification: the
// file of a version whose catalogs are repaired comes into memory repaired.
TEST_F(ProgramStart, ALoadedCatalogIsVerified) {
  catVerifyForgetRepairs();
  const uint32_t id = cftest::savedCatalogWith(false, {""});
  std::string tags(40, '\0');
  tags[36] = 0x08;  // 2048 read big-endian: its bytes were stored the wrong way round
  CatHeader* h = dbGetCatPtr(id);
  ASSERT_EQ(memAFDae(&h->itemData, 2, ieAudioTags, static_cast<uint32_t>(tags.size()), tags.data()), stOk);
  dbCatMarkChanged(id, catChangedItemData);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
  ASSERT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
  h->createdBy = h->modifiedBy = 0x57030000;

  ASSERT_EQ(lsLoadCatData(id, true, true), stOk);
  uint8_t* repaired = nullptr;
  uint32_t n = 0;
  ASSERT_EQ(dbItemData(id, 2, ieAudioTags, &repaired, &n), stOk);
  ASSERT_EQ(n, 40u);
  EXPECT_EQ(repaired[36], 0);
  EXPECT_EQ(repaired[37], 8);
  std::free(repaired);
  EXPECT_TRUE(dbCatChangedFlags(id) & catChangedItemData);
}

}  // namespace
