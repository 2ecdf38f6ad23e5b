#include "prefs/optionsEditing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "prefs/optionsCatFolder.h"
#include "prefs/prefsEnv_test.h"

namespace {

std::map<uint32_t, int> g_released;
void countRelease(uint32_t id) { ++g_released[id]; }

class Editing : public prefsTest {
 public:
  void SetUp() override {
    prefsTest::SetUp();
    g_released.clear();
    optSetCopyReleaseWatch(countRelease);
    // Every owned string and list of the live record holds something.
    for (uint32_t id : {uint32_t(RootCatFolder), uint32_t(prfLogFilePath), uint32_t(prfScnXpdfPath),
                        uint32_t(prfScnFFmpegPath), uint32_t(prfSevenZipPath), uint32_t(prfCustomTempPath)}) {
      strBlock s = strFromView(u"/data/folder" + u16(std::to_string(id)));
      optSetString(id, s, 0);
      memFreeDA(&s);
    }
    optionsRecord* live = optRecord();
    for (FDA* f : {&live->prfRecentRCFs, &live->labels, &live->textEntries}) {
      if (!f->data) memInitFDA(f, 256, false);
      memAFDae(f, 0, optRecentCatFolderType, 4, "text");
    }
    for (DA* a : {&live->prfLvColsCF, &live->prfLvColsCat, &live->prfLvColsAudio, &live->prfLvColsFind,
                  &live->prfFreedbSites}) {
      if (!a->data) {
        memInitDA(a, 4, 4, false);
        uint32_t v = 7;
        memAppendDA(a, &v);
      }
    }
  }
  void TearDown() override {
    optSetCopyReleaseWatch(nullptr);
    prefsTest::TearDown();
  }
};

// The owned members have buffers of their own with the live contents; the
// others are the live record's; editing the copy leaves the live record.
TEST_F(Editing, TheCopyOwnsWhatThePagesChange) {
  const optionsRecord* live = optRecord();
  optionsRecord* copy = optCopyForEditing();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->RootCatFolder.data, live->RootCatFolder.data);
  EXPECT_EQ(strView(copy->RootCatFolder), strView(live->RootCatFolder));
  for (auto [mine, theirs] : {std::pair{&copy->prfRecentRCFs, &live->prfRecentRCFs}, {&copy->labels, &live->labels},
                              {&copy->textEntries, &live->textEntries}}) {
    EXPECT_NE(mine->data, theirs->data);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(mine->data), mine->used),
              std::string(reinterpret_cast<char*>(theirs->data), theirs->used));
  }
  for (auto [mine, theirs] : {std::pair{&copy->prfLvColsCF, &live->prfLvColsCF}, {&copy->prfLvColsFind, &live->prfLvColsFind},
                              {&copy->prfFreedbSites, &live->prfFreedbSites}}) {
    EXPECT_NE(mine->data, theirs->data);
    EXPECT_EQ(mine->count, theirs->count);
  }
  EXPECT_NE(copy->prfSevenZipPath.data, live->prfSevenZipPath.data);
  // Read through the copy, never changed in it.
  EXPECT_EQ(copy->prfCustomTempPath.data, live->prfCustomTempPath.data);

  const std::u16string before(strView(live->RootCatFolder));
  const std::string chosen = testenv::freshDir("chosen");
  strBlock p = strFromFileName(chosen);
  ASSERT_EQ(optSetCatFolder(nullptr, copy, p), stOk);
  memFreeDA(&p);
  EXPECT_EQ(std::u16string(strView(live->RootCatFolder)), before);
  copy->prfUseQlc = !live->prfUseQlc;
  EXPECT_NE(copy->prfUseQlc, live->prfUseQlc);

  optFreeCopy(copy);
  // Each owned member once, also the folder replaced meanwhile.
  EXPECT_EQ(g_released.size(), std::size(optEditingOwned));
  for (uint32_t id : optEditingOwned) EXPECT_EQ(g_released[id], 1) << id;
  optFreeCopy(nullptr);
  EXPECT_EQ(g_released.size(), std::size(optEditingOwned));
  // The live record is whole: its members can still be read and freed.
  EXPECT_EQ(std::u16string(strView(live->RootCatFolder)), before);
}

// Before any load the copy loads the options first.
TEST_F(Editing, TheFirstCopyLoadsTheOptions) {
  optReleaseRecord();
  optionsRecord* copy = optCopyForEditing();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(optRecordExists());
  EXPECT_EQ(copy->prfDspImgThumbnailSize, optGetInt(prfDspImgThumbnailSize));
  optFreeCopy(copy);
}

}  // namespace
