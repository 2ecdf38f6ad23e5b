#include "database/dbScanSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/dbCatNames.h"
#include "dbCatalogs.h"

namespace {

class ScanSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override { optReleaseRecord(); }
  static ScanSettings& global() { return optRecord()->scan; }
  dbTestStorage storage_;
};

std::string pairs(std::initializer_list<std::pair<uint16_t, uint16_t>> list) {
  std::string s;
  for (auto [k, v] : list) {
    s.append(reinterpret_cast<const char*>(&k), 2);
    s.append(reinterpret_cast<const char*>(&v), 2);
  }
  return s;
}

ScanSettings readBack(const ScanSettings& s, bool strict) {
  DA p = optScanSettingsToPairs(s);
  ScanSettings back = optScanSettingsFromPairs(p, strict);
  memFreeDA(&p);
  return back;
}

TEST_F(ScanSettingsTest, PairsInTheirOrderAndPreviewSizes) {
  ScanSettings s{};
  s.prfScnImgPreviews = 1;
  s.prfScnImgPrvSize = 1024;
  s.prfScnMoviePreviews = 0;
  s.prfScnMoviePrvSize = 320;
  s.folderDepth = 4;
  DA p = optScanSettingsToPairs(s);
  std::vector<uint16_t> keys;
  for (uint64_t i = 0; i < p.count; ++i) keys.push_back(static_cast<uint16_t*>(memAtDA(&p, i))[0]);
  EXPECT_EQ(keys, (std::vector<uint16_t>{1, 2, 3, 4, 5, 7, 27, 28, 29, 9, 11, 13, 14, 15, 17, 18, 30, 19, 21, 23, 24,
                                         25, 26, 32, 33}));
  EXPECT_EQ(static_cast<uint16_t*>(memAtDA(&p, 1))[1], 1024);
  EXPECT_EQ(static_cast<uint16_t*>(memAtDA(&p, 3))[1], 0);  // previews off: 0, not the size
  EXPECT_EQ(static_cast<uint16_t*>(memAtDA(&p, 9))[1], 4);
  EXPECT_NE(p.mutex, 0u);
  memFreeDA(&p);

  ScanSettings back = readBack(s, true);
  EXPECT_TRUE(back.prfScnImgPreviews);
  EXPECT_EQ(+back.prfScnImgPrvSize, 1024u);
  EXPECT_FALSE(back.prfScnMoviePreviews);
  EXPECT_EQ(+back.prfScnMoviePrvSize, 0u);
}

TEST_F(ScanSettingsTest, StrictRoundTripKeepsEveryKeyedField) {
  ScanSettings s{};
  std::memset(&s, 1, sizeof s);  // every switch on
  s.prfScnImgPrvSize = 70000;    // stored in 16 bits
  s.prfScnMoviePrvSize = 640;
  s.folderDepth = 12;
  global().prfScnMaxNumParallel = 3;  // not stored: the global value
  ScanSettings back = readBack(s, true);
  EXPECT_EQ(+back.prfScnImgPrvSize, 70000u % 65536);
  EXPECT_EQ(+back.prfScnMoviePrvSize, 640u);
  EXPECT_EQ(+back.folderDepth, 12);
  EXPECT_EQ(+back.prfScnMaxNumParallel, 3u);
  const uint8_t ScanSettings::*keyed[] = {
      &ScanSettings::prfScnImgInfos,     &ScanSettings::prfScnImgPreviews,       &ScanSettings::prfScnMovieInfos,
      &ScanSettings::prfScnMoviePreviews, &ScanSettings::prfScnMp3,              &ScanSettings::prfScnTextPreviews,
      &ScanSettings::prfScnMD5,          &ScanSettings::prfScanVersionInfo,      &ScanSettings::prfScnUse7zip,
      &ScanSettings::prfScanArcZip,      &ScanSettings::prfScanArcRar,           &ScanSettings::prfScanArcTar,
      &ScanSettings::prfScnIgnoreInvisible, &ScanSettings::prfScnIgnoreMacBundles, &ScanSettings::prfScanArcCab,
      &ScanSettings::prfScnReadCDTEXT,   &ScanSettings::prfScnReadISRC,          &ScanSettings::prfQueryMusicBrainz,
      &ScanSettings::prfScnXpdfReadContent, &ScanSettings::prfScnXpdfReadThumbnail,
      &ScanSettings::prfScnFFmpegReadThumbnail, &ScanSettings::prfScnDiscoverSequences,
      &ScanSettings::prfScnReadBooksEPUB, &ScanSettings::prfScnReadBooksComix};
  for (auto f : keyed) EXPECT_EQ(back.*f, 1);
  EXPECT_EQ(back.prfScnIgnoreVOB, global().prfScnIgnoreVOB);  // not a keyed field
}

TEST_F(ScanSettingsTest, StrictAndFallBackForMissingKeys) {
  global().prfScnMoviePreviews = 1;
  global().prfScnFFmpegReadThumbnail = 1;
  global().prfScnReadCDTEXT = 1;
  global().folderDepth = 7;
  const uint32_t onlyKey1 = dbTestAdd(dbTestHeader(), {{ceScanSettings, pairs({{1, 1}})}});

  bool found = false;
  ScanSettings loose = optCatalogScanSettings(onlyKey1, true, &found);
  EXPECT_TRUE(found);
  EXPECT_TRUE(loose.prfScnFFmpegReadThumbnail);
  EXPECT_TRUE(loose.prfScnReadCDTEXT);
  EXPECT_EQ(+loose.folderDepth, 0);  // without key 9 always 0
  ScanSettings strict = optCatalogScanSettings(onlyKey1, false, &found);
  EXPECT_FALSE(strict.prfScnFFmpegReadThumbnail);
  EXPECT_FALSE(strict.prfScnReadCDTEXT);
  EXPECT_EQ(+strict.folderDepth, 0);

  // Key 14 comes after the book switches are derived from the global 7-Zip switch.
  global().prfScnUse7zip = 1;
  global().prfScnReadBooksEPUB = 1;
  global().prfScnReadBooksComix = 0;
  const uint32_t no7zip = dbTestAdd(dbTestHeader(), {{ceScanSettings, pairs({{2, 200}, {14, 0}})}});
  ScanSettings books = optCatalogScanSettings(no7zip, true, &found);
  EXPECT_TRUE(books.prfScnReadBooksEPUB);
  EXPECT_FALSE(books.prfScnReadBooksComix);
  EXPECT_FALSE(books.prfScnUse7zip);
  // The first pair of a key counts.
  const uint32_t twice = dbTestAdd(dbTestHeader(), {{ceScanSettings, pairs({{9, 3}, {9, 8}})}});
  EXPECT_EQ(+optCatalogScanSettings(twice, false, &found).folderDepth, 3);
}

TEST_F(ScanSettingsTest, CatalogsWithoutUsableSettings) {
  global().prfScnImgInfos = 1;
  global().prfScnMaxNumParallel = 2;
  const uint32_t six = dbTestAdd(dbTestHeader(), {{ceScanSettings, std::string(6, '\x01')}});
  const uint32_t empty = dbTestAdd(dbTestHeader(), {{ceScanSettings, ""}});
  const uint32_t none = dbTestAdd(dbTestHeader());
  for (uint32_t id : {six, empty, none, 999u}) {
    bool found = true;
    ScanSettings g = optCatalogScanSettings(id, true, &found);
    EXPECT_FALSE(found) << id;
    EXPECT_EQ(std::memcmp(&g, &global(), sizeof g), 0) << id;
    ScanSettings z = optCatalogScanSettings(id, false, &found);
    EXPECT_EQ(z.prfScnImgInfos, 0) << id;
    EXPECT_EQ(+z.prfScnMaxNumParallel, 0u) << id;
  }
}

TEST_F(ScanSettingsTest, StoringMarksTheTextsChanged) {
  const uint32_t id = dbTestAdd(dbTestHeader());
  ScanSettings s{};
  s.prfScnMD5 = 1;
  ASSERT_EQ(optStoreCatalogScanSettings(id, s), stOk);
  EXPECT_EQ(dbCatNameEntryLen(id, ceScanSettings), 100u);
  EXPECT_EQ(dbCatChangedFlags(id), catChangedTexts);
  bool found = false;
  EXPECT_TRUE(optCatalogScanSettings(id, false, &found).prfScnMD5);
  EXPECT_TRUE(found);
}

}  // namespace
