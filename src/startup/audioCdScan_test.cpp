// The catalog side's registrations at work: a whole scan of an audio CD
// through the real scan thread, its tracks made by the audio-CD step, its
// catalog read back.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "catalogmedia/audioCdCatalog.h"
#include "catalogmedia/catalogMedia.h"
#include "database/dbCatNames.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "generatorlink/scanMetadata.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/media/audioCd.h"
#include "readers/media/fakeCdDrive_test.h"
#include "scan/scanHooks.h"
#include "scannedCatalogs.h"
#include "testEnv.h"

namespace {

// An audio CD in /dev/sr0 scanned by the scan thread: no walk, the tracks
// made by the audio-CD step, the catalog saved and read back.
TEST(audioCdScan, TracksMadeByTheStepAndTheCatalogReadBack) {
  // The last step of each check runs a Python reader on the saved catalog.
  if (!testenv::haveTool("python3")) GTEST_SKIP() << "python3 absent";
  fakeCdDrives drives;
  scannedCatalogs catalogs;
  // Both registrations must come before the first scan, which works through the hooks they set.
  smdRegisterScanHooks();
  catalogMediaRegister();
  // With the online look-ups off, the names can come only from the disc or from offline defaults.
  optSetBool(prfQueryMusicBrainz, 0);
  optSetBool(prfQryFreedb, 0);
  optSetBool(prfScnReadISRC, 0);
  optSetBool(prfScnReadCDTEXT, 1);
  optSetBool(prfScnShowPerformanceStats, 1);
  std::vector<uint32_t> starts;
  // A CD has 75 frames a second and its first track starts at frame 150. The 200-second tracks
  // start at 150, 15150, 30150 and so on, with the lead-out at 75150.
  for (uint32_t i = 0; i < 5; ++i) starts.push_back(150 + i * 200 * 75);
  fakeDisc disc = makeDisc(starts, 150 + 5 * 200 * 75);
  disc.mcn = "4006381333931";
  packs text;
  // In CD-TEXT, pack type 0x81 is the performer and 0x80 the title; track 0 means the whole disc.
  // These two make the catalog name "Singer - Songs".
  text.add(0x81, 0, 0, z("Singer")).add(0x80, 0, 0, z("Songs"));
  for (uint8_t i = 1; i <= 5; ++i) text.add(0x80, i, 0, z("Song " + std::to_string(i)));
  // Both scans use the same disc and differ only in its CD-TEXT; the result is the catalog's ID, 0
  // meaning failure.
  const auto scan = [&](bool withText) {
    disc.cdText = withText ? text.bytes : std::vector<uint8_t>{};
    drives.use(disc);
    return catalogs.scanFolder("/dev/sr0", 0);
  };
  // The marker keeps a missing entry apart from an empty one in a failure message.
  const auto entry = [](uint32_t catId, uint32_t type) {
    bool found = false;
    std::string e = dbCatEntry(catId, type, &found);
    return found ? e : std::string("<none>");
  };
  // Returns nothing, as the ASSERT macros require; a failed one leaves only this lambda.
  const auto check = [&](uint32_t catId, const std::vector<std::string>& names) {
    CatHeader* h = dbGetCatPtr(catId);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->mediumKind, 5u);
    EXPECT_EQ(h->itemCount, 5u);
    EXPECT_EQ(h->fileCount, 5u);
    const auto* items = reinterpret_cast<const itemInfo*>(h->itemTable.data);
    ASSERT_EQ(h->itemTable.count, 5u);
    for (uint32_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(items[i].typeCode, cdTrackType);
      // The size is the length in seconds times 256: 200 * 256 = 51200 = 0xC800.
      EXPECT_EQ(items[i].size, 0xC800u);  // 200 seconds
      uint32_t n = 0;
      uint8_t* d = nullptr;
      // Item numbers start at 1 here, table indexes at 0. The name is built with its length n.
      ASSERT_EQ(memGetFDA(&h->itemData, i + 1, ieName, &n, &d), stOk);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(d), n), names[i]);
      EXPECT_EQ(memGetFDA(&h->itemData, i + 1, ieMediaInfo, &n, &d), stOk);
    }
    EXPECT_EQ(entry(catId, ceMcn), "4006381333931");
    // A MusicBrainz disc ID is a 20-byte SHA-1 in a Base64 form, hence 28 characters.
    EXPECT_EQ(entry(catId, ceMbDiscId).size(), 28u);
    EXPECT_EQ(entry(catId, ceDiscRecord).size(), 24u);
    strBlock path = dbCatFilePath(catId);
    const std::string file = strToFileName(path);
    memFreeDA(&path);
    std::string out;
    EXPECT_EQ(testenv::run({ORV_PYTHON, ORV_CATALOG_READER, file}, &out), 0) << out;
  };

  const uint32_t named = scan(true);
  ASSERT_NE(named, 0u);
  check(named, {"Song 1", "Song 2", "Song 3", "Song 4", "Song 5"});
  EXPECT_EQ(entry(named, ceName), "Singer - Songs");
  const std::string summary = entry(named, ceVolumePath3);
  EXPECT_NE(summary.find("\nCD-TEXT, MCN were found and processed on/for this disc."), std::string::npos) << summary;
  EXPECT_EQ(summary.find("Read metadata from"), std::string::npos);

  // Without CD-TEXT the CDDB step names the disc, offline: text 16 too.
  const uint32_t plain = scan(false);
  ASSERT_NE(plain, 0u);
  check(plain, {"Track1.cda", "Track2.cda", "Track3.cda", "Track4.cda", "Track5.cda"});
  // Finding the prefix at position 0 is enough; the rest of the name is left open.
  EXPECT_EQ(entry(plain, ceName).rfind("Audio-CD ", 0), 0u);
  EXPECT_EQ(entry(plain, ceCddbQuery).rfind("cddb+query+", 0), 0u);

  // The hooks are global, so they are removed to keep later tests in this process from running
  // with them.
  scnSetReaderHooks(nullptr);
  scnSetGeneratorHooks(nullptr);
}

}  // namespace
