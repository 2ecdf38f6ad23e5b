/*
 * Runs dbuc against real catalog files in a fresh folder and checks memory, texts, marks and file
 * afterwards. Each test builds an old catalog with items named OLD_ and saves it, makes a separate
 * header with items named NEW_, and hands that to dbuc, so a name or a count tells which version
 * is in place. The fixture replaces the shell's message posting and the retry sleep with
 * recorders, which the tests read back through globals. Besides the plain replacement, the tests
 * cover a file that cannot be acquired, a save that fails, damaged texts and a reader working
 * during the updates.
 */
#include "database/dbUpdate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemTexts.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "dbBlobs.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/fileEngine.h"
#include "testEnv.h"

namespace {

// The recorders below are lambdas without captures, so what they note has to live at namespace
// scope; SetUp clears it for each test.
std::vector<std::pair<uint32_t, int64_t>> g_events;
std::atomic<uint32_t> g_waits{0};
std::atomic<uint64_t> g_waited{0};

// A catalog without a file path gives stFail here rather than an attempt to open an empty name.
statusCode openForWriting(uint32_t catId, pf::fileHandle* fd) {
  strBlock path = dbCatFilePath(catId);
  statusCode st = strLength(path) ? feOpen(path, fd, true, 0, false) : statusCode{stFail};
  memFreeDA(&path);
  return st;
}

// The items of a catalog as a scan builds them: a folder holding n files.
void fillItems(DA* table, FDA* data, uint32_t files, const std::string& prefix) {
  // Ids run from 1 without gaps: the folder is 1 and the files are 2 to files + 1. With files = 3
  // the table has four rows and the last name ends in 4.JPG.
  memInitDA(table, sizeof(itemInfo), files + 1, true);
  memInitFDA(data, 64, false);
  const itemInfo folder{1, 0, files * 100ull, itemFlagFolder, files, 0, 0, 0};
  memAppendDA(table, &folder);
  memAFDae(data, 1, ieName, 6, "folder");
  for (uint32_t i = 2; i <= files + 1; ++i) {
    const itemInfo f{i, 1, 100, 0, 0x2E4A5047, 0, 29000000 + i, 29000001 + i};
    memAppendDA(table, &f);
    const std::string name = prefix + std::to_string(i) + ".JPG";
    memAFDae(data, i, ieName, static_cast<uint32_t>(name.size()), name.data());
  }
}

class Update : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testenv::freshDir("catalogs");
    dbTestRootFolder(root_);
    optSetBool(prfWriteExtendedCatalogs, 1);
    dbtestblobs::install();
    g_events.clear();
    g_waits = 0;
    g_waited = 0;
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void*, int64_t value) -> uint16_t {
      g_events.push_back({ev, value});
      return 0;
    };
    setShellUpcalls(&s);
    dbCatFileHooks files{};
    files.openCatalogWrite = openForWriting;
    dbSetCatFileHooks(&files);
    // The replacement returns at once and adds up the requested time, so a test of all the retries
    // doesn't really wait for them.
    dbSetSleep([](uint32_t ms) {
      ++g_waits;
      g_waited += ms;
    });
  }
  void TearDown() override {
    // An injected failure or a hook left in place would reach into the next test, so everything
    // SetUp or a test installed is taken back here.
    dbSaveInjectFailure(0, stOk);
    dbSetSleep(nullptr);
    dbSetCatFileHooks(nullptr);
    setShellUpcalls(nullptr);
    dbSetBlobHooks(nullptr);
    optReleaseRecord();
  }

  // A catalog of a folder with files, saved into its file.
  uint32_t catalog(uint32_t files, std::initializer_list<std::pair<uint32_t, std::string>> texts) {
    // The header is put in the list first and its tables are filled in place afterwards; the save
    // then gives the catalog a file on disk, which the tests compare and dbuc opens for writing.
    CatHeader h = dbTestNewHeader();
    h.mediumKind = 4;
    // Label value 5 is set because rescan leaves the label bits at 0: finding 5 after an update
    // proves that it came from the old header.
    h.flags = (h.flags & ~catFlagLabelMask) | (5u << catFlagLabelShift);
    const uint32_t id = dbTestAdd(h, texts);
    CatHeader* c = dbGetCatPtr(id);
    fillItems(&c->itemTable, &c->itemData, files, "OLD_");
    c->itemCount = files + 1;
    EXPECT_EQ(dbSaveCatalog(id, nullptr), stOk);
    return id;
  }

  // The header a rescan makes: other counts, sizes and dates, the scan's mark.
  CatHeader rescan(uint32_t files, uint32_t kind = 0) {
    // The tables belong to the caller until dbuc returns stOk. A test in which dbuc fails must
    // free them itself.
    CatHeader n = dbTestHeader(dbTempCatalogId());
    n.format = catFormatNew;
    n.capacity = 777777;
    n.mediumKind = kind;
    n.fileCount = files;
    n.folderCount = 1;
    n.itemCount = files + 1;
    n.created = 12345;
    n.createdBy = 0x57070807;
    n.parentFolderId = 7;
    n.flags = catFlagFolderCatalog;
    fillItems(&n.itemTable, &n.itemData, files, "NEW_");
    return n;
  }

  void scanMark(uint32_t catId) { dbCatSetUse(catId, true, catUseScan); }

  std::string file(uint32_t catId) { return testenv::readFile(dbTestUtf8(dbCatFilePath(catId))); }

  dbTestStorage storage_;
  std::string root_;
};

TEST_F(Update, TheCatalogKeepsWhatIsItsOwn) {
  const uint32_t id = catalog(3, {{ceName, "Holiday"}, {ceUuid, "{A-B}"}, {ceComment, "kept"}});
  // A copy, not a pointer: dbuc puts another header object in the list, and the old values are
  // still needed for comparing.
  const CatHeader before = *dbGetCatPtr(id);
  dbCatSetUse(id, true, catUseShown);  // a pane shows it
  scanMark(id);
  CatHeader n = rescan(5);
  FDA texts = dbTestTexts(id, {{ceVolumeName, "NEWVOL"}, {ceFileSystemName, "ext4"}});
  ASSERT_EQ(dbuc(n, id, &texts, nullptr, 0), stOk);
  memFreeFDA(&texts);

  const CatHeader* h = dbGetCatPtr(id);
  EXPECT_NE(h, nullptr);
  // Five files and their folder; the old catalog had four rows.
  EXPECT_EQ(h->itemTable.count, 6u);
  EXPECT_EQ(h->capacity, 777777u);
  EXPECT_EQ(h->parentFolderId, before.parentFolderId);
  EXPECT_EQ(h->created, before.created);
  EXPECT_EQ(h->createdBy, before.createdBy);
  EXPECT_EQ(h->flags & catFlagLabelMask, 5u << catFlagLabelShift);
  EXPECT_TRUE(h->flags & catFlagUtf8Texts);
  EXPECT_TRUE(h->flags & catFlagFolderCatalog);  // the new header's own bits stay
  EXPECT_EQ(h->format, before.format);
  EXPECT_EQ(h->mediumKind, 4u);  // a rescanned disk keeps the old kind
  EXPECT_EQ(dbCatUseFlags(id), catUseShown);  // the pane's mark stays; saving and scan marks are gone
  EXPECT_EQ(dbCatChangedFlags(id), 0);
  EXPECT_EQ(dbTestUtf8(dbCatText(id, ceUuid)), "{A-B}");
  EXPECT_EQ(dbTestUtf8(dbCatText(id, ceName)), "Holiday");
  EXPECT_EQ(dbTestUtf8(dbCatText(id, ceComment)), "kept");
  EXPECT_EQ(dbTestUtf8(dbCatText(id, ceVolumeName)), "NEWVOL");
  // Item 6 exists only in the new catalog, as the old ids ended at 4.
  EXPECT_EQ(dbTestUtf8(dbItemFieldText(Token{tokenKindItem, 0, id, 6, 0}, 1, 0, -1)), "NEW_6.JPG");
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0], (std::pair<uint32_t, int64_t>{appEventCatalogReplaced, 1}));
  // Saved whole: a second save has nothing to write.
  EXPECT_EQ(dbCatChangedFlags(id), 0);
  EXPECT_NE(file(id).find("NEW_6.JPG"), std::string::npos);
}

TEST_F(Update, MediumKindsOfAudioCdsAndUuids) {
  struct row {
    uint32_t oldKind, newKind, expected;
  };
  // The old kind is expected only in the second row, where the new header brings 0. The other rows
  // expect the new kind, also where 11 stands on either side.
  for (const row& r : {row{0, 5, 5}, row{4, 0, 4}, row{11, 4, 4}, row{5, 11, 11}}) {
    CatHeader h = dbTestNewHeader();
    h.mediumKind = r.oldKind;
    const uint32_t id = dbTestAdd(h, {{ceName, "x"}});
    ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);
    CatHeader n = rescan(1, r.newKind);
    FDA none = dbTestTexts(id, {});
    ASSERT_EQ(dbuc(n, id, &none, nullptr, 0), stOk);
    memFreeFDA(&none);
    EXPECT_EQ(dbGetCatPtr(id)->mediumKind, r.expected) << r.oldKind << " " << r.newKind;
    // Without a UUID the catalog gets one; without a name, "New Catalog".
    EXPECT_EQ(dbCatNameEntryLen(id, ceUuid), 38u);
  }
  const uint32_t kept = catalog(1, {{ceUuid, "{OLD}"}});
  CatHeader n = rescan(1);
  // Unlike the catalog's own fields, a UUID among the new texts replaces the old one. The empty
  // name counts as no name and leads to the default.
  FDA texts = dbTestTexts(kept, {{ceUuid, "{FROM-THE-SCAN}"}, {ceName, ""}});
  ASSERT_EQ(dbuc(n, kept, &texts, nullptr, 0), stOk);
  memFreeFDA(&texts);
  EXPECT_EQ(dbTestUtf8(dbCatText(kept, ceUuid)), "{FROM-THE-SCAN}");
  EXPECT_EQ(dbTestUtf8(dbCatText(kept, ceName)), "New Catalog");
}

TEST_F(Update, AFileHeldElsewhereLeavesEverythingAsItWas) {
  const uint32_t id = catalog(3, {{ceName, "Holiday"}});
  const std::string onDisk = file(id);
  // Kept to compare addresses later: the same pointer after the call means that no new header was
  // put in the list.
  CatHeader* h = dbGetCatPtr(id);
  scanMark(id);
  // Another handle holds the file's share lock for the whole time.
  pf::fileHandle held = pf::noFile;
  strBlock path = dbCatFilePath(id);
  ASSERT_EQ(feOpen(path, &held, false, 0, false), stOk);
  memFreeDA(&path);
  CatHeader n = rescan(5);
  logCapture log(2);
  const statusCode st = dbuc(n, id, nullptr, nullptr, 0);
  EXPECT_EQ(st, stSharingViolation);
  // Six attempts have five pauses between them, 5 * 2222 = 11110 ms in all; there is no pause
  // after the last attempt.
  EXPECT_EQ(g_waits.load(), 5u);
  EXPECT_EQ(g_waited.load(), 5u * 2222);
  EXPECT_TRUE(log.has("dbuc: could not acquire existing catalog file for writing! discarding dbUpdate without changes!"));
  EXPECT_EQ(dbGetCatPtr(id), h);
  EXPECT_EQ(h->itemTable.count, 4u);
  // The scan's mark is cleared only by an update that went through, so after this failure it is
  // still set.
  EXPECT_EQ(dbCatUseFlags(id), catUseScan);
  EXPECT_EQ(dbCatChangedFlags(id), 0);
  EXPECT_TRUE(g_events.empty());
  feClose(held);
  EXPECT_EQ(file(id), onDisk);
  memFreeDA(&n.itemTable);  // not used: still the caller's
  memFreeFDA(&n.itemData);
}

TEST_F(Update, AFailedSaveStillReplacesTheCatalog) {
  const uint32_t id = catalog(2, {{ceName, "Holiday"}});
  const std::string onDisk = file(id);
  scanMark(id);
  // The failure hits while the items are being written, when the catalog in memory has to be the
  // new one already.
  dbSaveInjectFailure(saveStepItems, stDiskFull);
  logCapture log(2);
  CatHeader n = rescan(4);
  EXPECT_EQ(dbuc(n, id, nullptr, nullptr, 0), stOk);
  EXPECT_TRUE(log.has("dbUC: could not save catalog"));
  EXPECT_EQ(dbGetCatPtr(id)->itemTable.count, 5u);
  EXPECT_EQ(dbCatChangedFlags(id), catChangedAll);
  EXPECT_EQ(dbCatUseFlags(id), 0);
  // The failed save must leave the old file byte for byte, so that a readable catalog remains on
  // disk.
  EXPECT_EQ(file(id), onDisk);
  // Step 0 switches the injection off; the save below is meant to succeed.
  dbSaveInjectFailure(0, stOk);
  EXPECT_EQ(dbSaveCatalog(id, nullptr), stOk);  // the next save writes it
  EXPECT_NE(file(id).find("NEW_5.JPG"), std::string::npos);
}

TEST_F(Update, DamagedTextsAreNotUsed) {
  const uint32_t id = catalog(1, {{ceName, "Holiday"}});
  FDA texts = dbTestTexts(id, {{ceName, "Scanned"}});
  // The first entry now claims 16777215 bytes, far more than the store holds, so following its
  // length would read past the end.
  reinterpret_cast<fdaEntry*>(texts.data)->length = 0xFFFFFF;  // runs past the store
  logCapture log(2);
  CatHeader n = rescan(1);
  ASSERT_EQ(dbuc(n, id, &texts, nullptr, 0), stOk);
  EXPECT_TRUE(log.has("dbUC: new catExtras can not be used!"));
  EXPECT_EQ(dbTestUtf8(dbCatText(id, ceName)), "Holiday");
  memFreeFDA(&texts);
}

// A worker (as a find does, with its mark) reads the catalog's items and
// texts while it is updated ten times: every look-up sees the old or the new
// catalog whole, and the old tables are freed only after the worker lets go.
TEST_F(Update, AReaderSeesTheOldOrTheNewCatalog) {
  const uint32_t id = catalog(3, {{ceName, "Holiday"}});
  dbCatSetUse(id, true, catUseSearched);
  std::atomic<bool> done{false};
  // The reader only counts mismatches, and the main thread checks the sum after the join.
  std::atomic<uint32_t> rounds{0}, torn{0};
  std::thread reader([&] {
    while (!done.load()) {
      uint32_t first = 0;
      if (dbItemIdAt(id, 0, &first) != stOk || first != 1) ++torn;
      // Items 2 to 4 are in every version, since the old catalog and the smallest rescan both have
      // three files. A look-up that finds neither name is therefore an error and not a missing
      // item.
      for (uint32_t item = 2; item <= 4; ++item) {
        strBlock s = dbItemFieldText(Token{tokenKindItem, 0, id, item, 0}, 1, 0, -1);
        const std::string name = dbTestUtf8(s);
        if (name != "OLD_" + std::to_string(item) + ".JPG" && name != "NEW_" + std::to_string(item) + ".JPG") ++torn;
      }
      ++rounds;
    }
  });
  for (int i = 0; i < 10; ++i) {
    // Set again in each round, because dbuc clears the scan's mark when it ends.
    scanMark(id);
    CatHeader n = rescan(3 + i);
    ASSERT_EQ(dbuc(n, id, nullptr, nullptr, 0), stOk);
  }
  while (rounds.load() < 20) std::this_thread::yield();
  // By now the reader has made at least 20 rounds, so the check can't pass merely because the
  // thread never ran.
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0u);
  const uint64_t held = dbCatDataBytes();
  dbCatSetUse(id, false, catUseSearched);  // the old tables go now
  EXPECT_LE(dbCatDataBytes(), held);
  // The last rescan had 3 + 9 = 12 files, and the folder makes 13 rows.
  EXPECT_EQ(dbGetCatPtr(id)->itemTable.count, 13u);
}

}  // namespace
