#include "scan/scanUpdate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogfiles/blobSection.h"
#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileStorage.h"
#include "catalogfiles/catalogfilesFixtures_test.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "driveFixtures_test.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemFiles.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "logCapture.h"
#include "scanEvents_test.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "scan/scanHooks.h"
#include "scan/scanQuickUpdate.h"
#include "scan/scanRun.h"
#include "scan/scanThread.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace {

constexpr uint32_t exifEntry = 0x10006;
constexpr uint32_t kate = blobKindPreview;

// The recording generator: every read in process, by file name; the
// preview it makes, by file name (a JFIF JPEG unless the test says).
struct generatorScript {
  std::mutex lock;
  std::map<std::string, int> reads;
  std::map<std::string, std::string> previews;
  std::vector<std::pair<uint32_t, int64_t>> events;
  std::vector<uint32_t> boxes;  // could-not-save codes shown
  uint16_t fileCheckAnswer = uiAnswerCancel;
  int cancelAtFolder = 0, folders = 0;
  bool holdInWalk = false;  // the walk's folder texts wait for the release
  uHandle release = 0;
};
generatorScript* g = nullptr;

std::string jfif(const std::string& name) { return std::string("\xFF\xD8\xFF\xE0", 4) + "preview of " + name; }

std::string baseName(const strBlock& path) {
  const std::string p = strToFileName(path);
  return p.substr(p.rfind('/') + 1);
}

statusCode readFile(const strBlock& path, const scanForm&, uint32_t, scnAnswer* out) {
  const std::string name = baseName(path);
  std::string preview;
  {
    std::lock_guard l(g->lock);
    ++g->reads[name];
    auto it = g->previews.find(name);
    preview = it != g->previews.end() ? it->second : jfif(name);
  }
  memInitFDA(&out->itemData, 256, false);
  const std::string exif = "exif of " + name;
  memAFDae(&out->itemData, 0, exifEntry, uint32_t(exif.size()), exif.data());
  memAFDae(&out->itemData, 0, 0x10002, 4, "\x03\xE9\0\0");
  out->metadataMark = out->secondMark = out->previewMark = 1;
  memInitDA(&out->preview, 1, preview.size(), false);
  std::memcpy(out->preview.data, preview.data(), preview.size());
  out->preview.count = preview.size();
  return stOk;
}

statusCode parts(const strBlock&, uint32_t code, uint32_t* first, uint32_t*, uint32_t types[3], scnEntryCheck*) {
  if (!code) return stFail;
  *first = kate;
  types[0] = exifEntry;
  return stOk;
}

uint16_t recordEvent(uint32_t event, void* payload, int64_t value) {
  std::lock_guard l(g->lock);
  scantest::recordEvent(g->events, event, payload, value);
  return 0;
}

void setMtime(const std::string& path, time_t when) {
  struct utimbuf t{when, when};
  ::utime(path.c_str(), &t);
}

class updateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    ftInitTypeTable();
    lsRegisterHooks();
    catalogs = testenv::freshDir("catalogs");
    cftest::useRootFolder(catalogs);
    script = std::make_unique<generatorScript>();
    g = script.get();
    shellUpcalls s{};
    s.postMessage = recordEvent;
    s.onUiThread = [] { return false; };
    setShellUpcalls(&s);
    scnGeneratorHooks h{};
    h.readInProcess = readFile;
    h.quickUpdateParts = parts;
    scnSetGeneratorHooks(&h);
    uiServices u{};
    u.ask = [](uint32_t q) -> uint16_t { return q == scnAskFileCheck ? g->fileCheckAnswer : uint16_t(uiAnswerCancel); };
    setUiServices(&u);
    uiMessages m{};
    m.couldNotSave = [](uint32_t code, statusCode, const Token*) {
      std::lock_guard l(g->lock);
      g->boxes.push_back(code);
    };
    setUiMessages(&m);
    uiProgress p{};
    p.folderText = [](uint32_t id, const strBlock&) -> statusCode {
      const uHandle cancel = uiProgressUp().cancelEvent(id);
      bool hold = false;
      {
        std::lock_guard l(g->lock);
        if (g->cancelAtFolder && ++g->folders == g->cancelAtFolder) pf::eventSet(cancel);
        hold = g->holdInWalk;
      }
      if (hold) {
        unsigned which = 0;
        pf::waitAny(&g->release, 1, pf::waitInfinite, &which);
      }
      return pf::eventIsSet(cancel) ? stCancelled : stOk;
    };
    setUiProgress(&p);
    ScanSettings& scan = optRecord()->scan;
    scan.prfScnImgInfos = scan.prfScnImgPreviews = 1;
    scan.prfScnUseQuickUpdate = 1;
    scan.qupdReuse = 1;
    optSetBool(prfScnQupdCheckXMPsidecars, 1);
    root = testenv::freshDir("tree");
    std::filesystem::create_directories(root + "/sub");
    logAupdOpen();
    dbSetSleep([](uint32_t) {});
  }
  void TearDown() override {
    dbSetSleep(nullptr);
    setUiProgress(nullptr);
    setUiMessages(nullptr);
    setUiServices(nullptr);
    setShellUpcalls(nullptr);
    scnSetGeneratorHooks(nullptr);
    scnSetRunHooks(nullptr);
    ftRelease();
    optReleaseRecord();
    g = nullptr;
  }
  // The tree's parent folder as a mounted volume of its own, with a label
  // and a serial.
  void volumeOfItsOwn(drvtest::fakeSystem& fake) {
    const std::string base = std::filesystem::path(root).parent_path().string();
    fake.block("8:1", "sda", "sda1", false);
    fake.block("8:33", "sdc", "sdc1", false);
    fake.volume("/", 500 * drvtest::GB, 100 * drvtest::GB);
    fake.volume(base, 64 * drvtest::GB, 20 * drvtest::GB);
    fake.ids("/dev/sda1", "", "5fbf8693-c96b-47c2-af16-bd13ab237967", "ext4", "1.0");
    fake.ids("/dev/sdc1", "DATA", "0d9e1f7a-1111-4222-8333-944455556666", "ext4", "1.0");
    fake.install("25 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n40 25 8:33 / " + base +
                 " rw,relatime - ext4 /dev/sdc1 rw\n");
  }
  // Files p0.jpg … with distinct sizes and dates an hour in the past.
  void makeFiles(int n) {
    for (int i = 0; i < n; ++i) {
      const std::string f = root + (i % 2 ? "/sub/p" : "/p") + std::to_string(i) + ".jpg";
      testenv::writeFile(f, std::string(100 + i, 'x'));
      setMtime(f, ::time(nullptr) - 3600);
    }
  }
  // The first scan: a new catalog of the tree.
  uint32_t firstScan() {
    strBlock p = strFromFileName(root);
    strSetTempMark(&p);
    uint32_t scanId = 0;
    EXPECT_EQ(scanStart(&p, 0, true, &scanId), stOk);
    statusCode st = stFail;
    EXPECT_TRUE(scnJoinScan(scanId, 120000, &st));
    EXPECT_EQ(st, stOk);
    std::lock_guard l(g->lock);
    g->reads.clear();
    return dbCatCount() ? dbLastCatalogId() : 0;
  }
  // An update of the catalog as AupdCat starts it, run on this thread.
  ScanRecord update(uint32_t catId, bool unattended = true, bool withProgress = false) {
    ScanRecord r{};
    EXPECT_TRUE(dbCatClaimUse(catId, catUseScan, catUseScan));
    r.isUpdate = 1;
    r.unattended = unattended;
    r.catalogId = catId;
    r.prepareOldCatalog = 1;
    r.form = scnFormFromSettings(optRecord()->scan);
    r.startPath = strFromFileName(root);
    if (withProgress) r.progressId = uiProgressUp().create(126, scnProgressEnded, 0);
    EXPECT_EQ(scanRecordAdd(&r), stOk);
    memFreeDA(&r.startPath);
    scanThread(r.scanId);
    ScanRecord out{};
    EXPECT_EQ(scanRecordGet(r.scanId, &out), stOk);
    memFreeDA(&out.startPath);
    return out;
  }
  uint32_t itemOf(uint32_t catId, const std::string& name) {
    CatHeader* h = dbGetCatPtr(catId);
    if (!h || !dbCatDataCounts(h)) lsLoadCatData(catId, true, false);
    h = dbGetCatPtr(catId);
    for (uint64_t i = 0; h && i < memCountDA(&h->itemTable); ++i) {
      const auto* it = static_cast<const itemInfo*>(memAtDA(&h->itemTable, i));
      char n[256];
      if (dbItemName(catId, it->itemId, n) == stOk && name == n) return it->itemId;
    }
    return 0;
  }
  // The catalog's stored preview of the item, read from its file.
  std::string previewOf(uint32_t catId, uint32_t itemId) {
    blobIndex ix{};
    if (dbBlobIndex(catId, &ix) != stOk) return "-";
    pf::fileHandle f = pf::noFile;
    if (lsOpenCatalogRead(catId, &f) != stOk) return "-";
    uint8_t* buf = nullptr;
    uint32_t n = 0;
    std::string out = "-";
    if (blobReadEntry(&ix, f, itemId, kate, &buf, &n) == stOk && buf) out.assign(reinterpret_cast<char*>(buf), n);
    std::free(buf);
    pf::closeFile(f);
    return out;
  }
  uint64_t itemCount(uint32_t catId) {
    uint64_t n = 0;
    dbCatDataCounts(dbGetCatPtr(catId), &n);
    return n;
  }
  int reads(const std::string& name) {
    std::lock_guard l(g->lock);
    auto it = g->reads.find(name);
    return it == g->reads.end() ? 0 : it->second;
  }
  int allReads() {
    std::lock_guard l(g->lock);
    int n = 0;
    for (auto& [k, v] : g->reads) n += v;
    return n;
  }

  dbTestStorage storage;
  std::unique_ptr<generatorScript> script;
  std::string root, catalogs;
};

// An unchanged rescan takes every file over: no reader runs, the previews
// are the old ones byte for byte, labels and comments stay.
TEST_F(updateTest, UnchangedRescanTakesEverythingOver) {
  constexpr int files = 1000;
  makeFiles(files);
  const uint32_t id = firstScan();
  ASSERT_NE(id, 0u);
  const uint32_t p3 = itemOf(id, "p3.jpg");
  ASSERT_NE(p3, 0u);
  const std::string before = previewOf(id, p3);
  ASSERT_EQ(before, jfif("p3.jpg"));
  strBlock comment = strFromUtf8(std::string_view("my comment"));
  ASSERT_EQ(dbSetItemText(id, p3, 2, comment), stOk);
  memFreeDA(&comment);
  CatHeader* h = dbGetCatPtr(id);
  const auto* rec = static_cast<itemInfo*>(memAtDA(&h->itemTable, p3 - 1));
  ASSERT_EQ(rec->itemId, p3);
  ASSERT_EQ(dbSetItemFlags(id, p3, rec->flags | 0x500), stOk);

  logCapture log(2);
  const ScanRecord r = update(id);
  EXPECT_EQ(allReads(), 0);
  EXPECT_EQ(r.counters.quickUpdateMatches, uint32_t(files));
  EXPECT_EQ(r.counters.quickUpdateReused, uint32_t(files));
  EXPECT_EQ(r.counters.quickUpdatePreviews, uint32_t(files));
  EXPECT_EQ(log.count("scnQu: built origData itemsArray with only metaDataItems..."), 1u);
  EXPECT_EQ(dbCatUseFlags(id) & catUseScan, 0);
  const uint32_t again = itemOf(id, "p3.jpg");
  ASSERT_NE(again, 0u);
  EXPECT_EQ(previewOf(id, again), before);
  strBlock kept = dbItemText(id, again, 2);
  EXPECT_EQ(strToFileName(kept), "my comment");
  memFreeDA(&kept);
  h = dbGetCatPtr(id);
  rec = static_cast<itemInfo*>(memAtDA(&h->itemTable, again - 1));
  EXPECT_EQ(rec->flags & itemFlagLabelMask, 0x500u);
}

// What is read again: a changed file, a picture whose sidecar is newer
// than the old catalog knew (its label stays), old previews that are no
// JFIF JPEG (discarded and counted); and the switches that turn the reuse
// off.
TEST_F(updateTest, ChangedFilesSidecarsAndIllegalPreviews) {
  makeFiles(6);
  {
    std::lock_guard l(g->lock);
    g->previews["p2.jpg"] = std::string("\x89PNG\r\n\x1A\n", 8);
    g->previews["p4.jpg"] = std::string("\xFF\xD8\xFF\xE1", 4) + "Exif";
  }
  const uint32_t id = firstScan();
  ASSERT_NE(id, 0u);
  const uint32_t p0 = itemOf(id, "p0.jpg");
  CatHeader* h = dbGetCatPtr(id);
  ASSERT_EQ(dbSetItemFlags(id, p0, static_cast<itemInfo*>(memAtDA(&h->itemTable, p0 - 1))->flags | 0x200), stOk);
  testenv::writeFile(root + "/p0.jpg.xmp", "<x:xmpmeta/>");  // newer than its picture
  testenv::writeFile(root + "/sub/p1.jpg", "changed");
  optRecord()->scan.prfScnShowPerformanceStats = 1;  // the summary goes to the log
  {
    logCapture log(2);
    const ScanRecord r = update(id);
    EXPECT_EQ(reads("p0.jpg"), 1);  // 22702: read again
    EXPECT_EQ(reads("p1.jpg"), 1);
    EXPECT_EQ(reads("p2.jpg"), 1);
    EXPECT_EQ(reads("p4.jpg"), 1);
    EXPECT_EQ(reads("p3.jpg") + reads("p5.jpg"), 0);
    EXPECT_EQ(r.counters.sidecarsFound, 1u);
    EXPECT_EQ(r.counters.sidecarsChanged, 1u);
    EXPECT_EQ(r.oldDiscardedPreviews, 2u);
    EXPECT_EQ(log.count("found empty/illegal thumbnail preview in quickUpdate. discarding. "), 2u);
    EXPECT_EQ(log.count("QuickUpdate found 5 and processed 2 items (with 2 previews, 2 illegal)"), 1u)
        << "the summary tells the matches, the take-overs and the discarded previews";
  }
  const uint32_t again = itemOf(id, "p0.jpg");
  h = dbGetCatPtr(id);
  EXPECT_EQ(static_cast<itemInfo*>(memAtDA(&h->itemTable, again - 1))->flags & itemFlagLabelMask, 0x200u);

  // A thorough QuickUpdate ignores the content marks.
  optRecord()->scan.prfScnThoroughQkUpd = 1;
  {
    logCapture log(2);
    update(id);
    EXPECT_EQ(log.count("executing a thoroughQuickUpdate"), 1u);
  }
  optRecord()->scan.prfScnThoroughQkUpd = 0;
}

TEST_F(updateTest, QuickUpdateSwitchedOffWithoutData) {
  // No reader answers: the catalog holds no metadata.
  scnGeneratorHooks none{};
  none.quickUpdateParts = parts;
  none.readInProcess = [](const strBlock&, const scanForm&, uint32_t, scnAnswer*) -> statusCode { return stOk; };
  scnSetGeneratorHooks(&none);
  for (const char* f : {"/a.dat", "/b.dat", "/sub/c.dat"}) testenv::writeFile(root + f, f);
  const uint32_t id = firstScan();
  logCapture log(1);
  const ScanRecord r = update(id);
  EXPECT_EQ(r.form.useQuickUpdate, 0);
  EXPECT_EQ(log.count("QuickUpdate thus unnecessary and switched off!"), 1u);
  EXPECT_EQ(log.count("not properly prepared for QuickUpdate"), 0u);
  // An empty tree: an empty catalog.
  for (auto& e : std::filesystem::directory_iterator(root)) std::filesystem::remove_all(e.path());
  const uint32_t empty = firstScan();
  logCapture log2(1);
  update(empty);
  EXPECT_EQ(log2.count("scnQu: original catalog is/was empty! QuickUpdate switched off!"), 1u);
}

// The catalog keeps its items on the roads that do not replace it: its file
// gone before the old catalog is opened, and a cancelled update; a later
// save writes them.
TEST_F(updateTest, CatalogKeepsItsItemsWhenNotReplaced) {
  makeFiles(8);
  const uint32_t id = firstScan();
  ASSERT_NE(id, 0u);
  ASSERT_EQ(lsLoadCatData(id, true, false), stOk);
  const uint64_t items = itemCount(id);
  ASSERT_GT(items, 8u);

  // Cancelled in the walk.
  script->cancelAtFolder = 1;
  {
    logCapture log(2);
    update(id, false, true);
    EXPECT_EQ(log.count("original catalog data given back"), 1u);
  }
  EXPECT_EQ(itemCount(id), items);
  EXPECT_EQ(dbCatUseFlags(id) & catUseScan, 0);
  script->cancelAtFolder = 0;

  // The file removed: the old catalog cannot be opened.
  strBlock path = dbCatFilePath(id);
  const std::string file = strToFileName(path);
  memFreeDA(&path);
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  std::filesystem::rename(file, file + ".away");
  {
    logCapture log(2);
    update(id);
    EXPECT_EQ(log.count("scnQu: the existing catalog can not be opened."), 1u);
    EXPECT_EQ(log.count("AupdCat: can't prepare existing catalog"), 1u);
  }
  EXPECT_EQ(itemCount(id), items);
  EXPECT_EQ(dbCatUseFlags(id) & catUseScan, 0);
  std::filesystem::rename(file + ".away", file);
  dbSetCatProtection(id, false);  // a save tried while the file was away marked it read-only
  dbCatMarkChanged(id, catChangedAll);
  const statusCode saved = dbSaveCatalog(id, nullptr);
  ASSERT_EQ(saved, stOk) << saved;
  ASSERT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
  ASSERT_EQ(lsLoadCatData(id, true, true), stOk);
  EXPECT_EQ(itemCount(id), items);
}

// A reader walking the catalog's items while scnQu takes them out sees the
// whole table or none of it.
TEST_F(updateTest, ReaderDuringPreparation) {
  makeFiles(50);
  const uint32_t id = firstScan();
  ASSERT_EQ(lsLoadCatData(id, true, false), stOk);
  std::atomic<bool> stop{false};
  std::atomic<int> walks{0};
  std::thread reader([&] {
    while (!stop) {
      if (!dbCatAddUse(id, catUseSearched)) continue;
      CatHeader* h = dbGetCatPtr(id);
      uint64_t n = 0;
      // As every reader of the items: under the catalog's lock, shared.
      dbCatReadLock lock(id);
      if (h && dbCatDataCounts(h, &n)) {
        uint64_t sum = 0;
        for (uint64_t i = 0; i < memCountDA(&h->itemTable); ++i)
          sum += static_cast<const itemInfo*>(memAtDA(&h->itemTable, i))->size;
        EXPECT_GT(sum, 0u);
      }
      dbCatSetUse(id, false, catUseSearched);
      ++walks;
    }
  });
  // The reader is walking before the update begins.
  while (walks.load() == 0) std::this_thread::yield();
  const ScanRecord r = update(id);
  stop = true;
  reader.join();
  EXPECT_EQ(r.counters.quickUpdateReused, 50u);
}

// ---- the starters ------------------------------------------------------------------------

TEST_F(updateTest, StarterRefusals) {
  makeFiles(2);
  const uint32_t id = firstScan();
  auto lastAupd = [] {
    strBlock t = logAupdRead();
    std::string s = strToFileName(t);
    memFreeDA(&t);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s.substr(s.rfind('\n') + 1);
  };
  // Busy: a box when attended, a line when not.
  ASSERT_TRUE(dbCatClaimUse(id, catUseScan, catUseScan));
  EXPECT_EQ(AupdCat(id, false, true, false, scnSettingsGlobal, scnAskNo, false, false), -1);
  EXPECT_EQ(script->boxes, std::vector<uint32_t>{uint32_t(stCatalogBusyEdited)});
  EXPECT_EQ(AupdCat(id, true, true, false, scnSettingsGlobal, scnAskNo, false, false), -1);
  EXPECT_NE(lastAupd().find("already being updated"), std::string::npos) << lastAupd();
  dbCatSetUse(id, false, catUseScan);
  // A catalog that may not be changed: only the unattended one says so.
  dbSetCatProtection(id, true);
  script->boxes.clear();
  EXPECT_EQ(AupdCat(id, true, true, false, scnSettingsGlobal, scnAskNo, false, false), -1);
  EXPECT_NE(lastAupd().find("read-only"), std::string::npos) << lastAupd();
  EXPECT_EQ(AupdCat(id, false, true, false, scnSettingsGlobal, scnAskNo, false, false), -1);
  EXPECT_TRUE(script->boxes.empty());
  EXPECT_EQ(scnRunningScans(), 0u);
}

// A folder scanned through the starter records its volume; the update
// starter finds it there again and runs the update on its own thread.
TEST_F(updateTest, FolderCatalogIsFoundAndUpdated) {
  drvtest::fakeSystem fake;
  volumeOfItsOwn(fake);
  makeFiles(4);
  const uint32_t id = firstScan();
  ASSERT_NE(id, 0u);
  for (uint32_t type : {uint32_t(ceFileSystemName), uint32_t(ceVolumeSerial), uint32_t(ceStartPath), uint32_t(ceUuid)})
    EXPECT_TRUE(dbCatHasEntry(id, type)) << type;
  CatHeader* h = dbGetCatPtr(id);
  EXPECT_NE(h->capacity, 0u);
  EXPECT_NE(h->flags & catFlagFolderCatalog, 0u);
  Token item{tokenKindItem, dbCatToken(id).id1, id, 2, 0};
  statusCode st = stFail;
  strBlock where = drveGtlfp(&item, false, false, 0, &st, nullptr, false, false);
  EXPECT_EQ(st, stOk);
  const std::string path = strToFileName(where);
  memFreeDA(&where);
  EXPECT_EQ(path.rfind(root, 0), 0u) << path;

  // Two starters of one catalog at once: one update starts (its walk held
  // until both have answered).
  testenv::writeFile(root + "/new.jpg", "new");
  script->release = pf::eventCreate(false);
  {
    std::lock_guard l(script->lock);
    script->holdInWalk = true;
  }
  std::atomic<int64_t> results[2];
  std::thread a([&] { results[0] = AupdCat(id, true, false, false, scnSettingsGlobal, scnAskNo, false, false); });
  std::thread b([&] { results[1] = AupdCat(id, true, false, false, scnSettingsGlobal, scnAskNo, false, false); });
  a.join();
  b.join();
  {
    std::lock_guard l(script->lock);
    script->holdInWalk = false;
  }
  pf::eventSet(script->release);
  int started = 0;
  for (auto& res : results) {
    if (res.load() >= int64_t(scnFirstScanId) && res.load() != stCatalogBusy) {
      ++started;
      statusCode ended = stFail;
      EXPECT_TRUE(scnJoinScan(uint32_t(res.load()), 120000, &ended));
      EXPECT_EQ(ended, stOk);
    } else {
      EXPECT_TRUE(res.load() == -1 || res.load() == stCatalogBusy) << res.load();
    }
  }
  EXPECT_EQ(started, 1);
  EXPECT_EQ(reads("new.jpg"), 1);
  EXPECT_EQ(allReads(), 1) << "the unchanged files are taken over";
  EXPECT_NE(itemOf(id, "new.jpg"), 0u);
  EXPECT_EQ(dbCatUseFlags(id) & catUseScan, 0);

  // A FileCheck catalog updated without MD5 and QuickUpdate: the question,
  // also unattended. Cancel starts nothing; Yes switches both on.
  dbGetCatPtr(id)->catOptions |= catOptionFileCheck;
  optRecord()->scan.prfScnUseQuickUpdate = 0;
  optRecord()->scan.prfScnMD5 = 0;
  script->fileCheckAnswer = uiAnswerCancel;
  EXPECT_EQ(AupdCat(id, true, true, false, scnSettingsGlobal, scnAskNo, false, false), -1);
  EXPECT_EQ(dbCatUseFlags(id) & catUseScan, 0);
  script->fileCheckAnswer = uiAnswerYes;
  const int64_t scan = AupdCat(id, true, true, false, scnSettingsGlobal, scnAskNo, false, false);
  ASSERT_GE(scan, int64_t(scnFirstScanId));
  ScanRecord rec{};
  if (scanRecordGet(uint32_t(scan), &rec) == stOk) memFreeDA(&rec.startPath);
  EXPECT_TRUE(scnJoinScan(uint32_t(scan), 120000));
  EXPECT_EQ(rec.form.scnMD5, 1);
  EXPECT_EQ(rec.form.useQuickUpdate, 1);

  // A catalog found through a catalog shortcut: its starting line says so,
  // and a second line names the shortcut's target.
  dbGetCatPtr(id)->viaShortcut = 1;
  {
    logCapture log(1);
    const int64_t linked = AupdCat(id, true, true, false, scnSettingsGlobal, scnAskNo, false, false);
    ASSERT_GE(linked, int64_t(scnFirstScanId));
    EXPECT_TRUE(scnJoinScan(uint32_t(linked), 120000));
    EXPECT_TRUE(log.has("updating catalog...") && log.has("[2e4c4e4b|"));
    EXPECT_TRUE(log.has("catalog is LNKed..."));
  }
  dbGetCatPtr(id)->viaShortcut = 0;
  pf::eventClose(script->release);
}

// Lists of offline catalogs: "Skip" passes over one, "Skip All" stops the
// asking for the rest; a scan options dialog cancelled with Shift held ends
// the list; a catalog folder reaches the catalogs of its sub-folders.
TEST_F(updateTest, ListsOfCatalogs) {
  const uint32_t top = dbTestFolder(0, "top");
  const uint32_t below = dbTestFolder(top, "below");
  std::vector<uint32_t> ids;
  for (uint32_t folder : {top, below, below}) {
    CatHeader h = dbTestHeader();
    h.parentFolderId = folder;
    h.mediumKind = 10;
    h.capacity = 12345;
    ids.push_back(dbTestAdd(h, {{ceName, "offline"}, {ceVolumeName, "GONE"}}));
  }
  static std::vector<statusCode> answers;
  static int asked = 0, dialogs = 0;
  static uint32_t keys = 0;
  asked = dialogs = 0;
  uiServices u{};
  u.ask = [](uint32_t) -> uint16_t { return uiAnswerCancel; };
  u.askForMedia = [](uiMediaRequest*) -> statusCode {
    const statusCode a = size_t(asked) < answers.size() ? answers[size_t(asked)] : stCancelled;
    ++asked;
    return a;
  };
  u.scanOptions = [](ScanSettings*, const uiScanOptionsRequest&) -> statusCode {
    ++dialogs;
    return stFail;
  };
  u.modifierKeys = [] { return keys; };
  setUiServices(&u);
  DA list{};
  memInitDA(&list, sizeof(Token), 4, false);
  for (uint32_t id : ids) {
    const Token t = dbCatToken(id);
    memAppendDA(&list, &t);
  }
  // Skip, then Skip All: the third is not asked for.
  optSetBool(prfConfirmScanOpts, 0);
  answers = {stCancelled, stSkipAll};
  uint8_t ask = 1;
  EXPECT_EQ(scnUec(&list, false, false, true, false, scnSettingsGlobal, &ask), stOk);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ask, 0);
  // The whole tree below the top folder: three catalogs, each asked for.
  asked = 0;
  answers = {};
  ask = 1;
  EXPECT_EQ(scnUpdateCatFolder(top, false, 0, false, true, false, scnSettingsGlobal, &ask), stOk);
  EXPECT_EQ(asked, 3);
  // The scan options dialog asked and cancelled with Shift held: the list ends.
  optSetBool(prfConfirmScanOpts, 1);
  keys = 0;
  dialogs = 0;
  EXPECT_EQ(scnUec(&list, false, false, true, false, scnSettingsGlobal, nullptr), stOk);
  EXPECT_EQ(dialogs, 3) << "cancelled without a key: the next catalog is asked";
  dialogs = 0;
  keys = uiKeyShift;
  optSetBool(prfConfirmScanOpts, 0);  // inverted by Shift: asked
  EXPECT_EQ(scnUec(&list, false, false, true, false, scnSettingsGlobal, nullptr), stOk);
  EXPECT_EQ(dialogs, 1);
  keys = 0;
  memFreeDA(&list);
  EXPECT_EQ(scnRunningScans(), 0u);
}

// A new scan of a catalogued folder: "Update" in the existing-catalog
// dialog turns it into an update of that catalog with its stored settings,
// which keeps its name and takes the unchanged files over.
TEST_F(updateTest, NewScanOfACataloguedFolderBecomesItsUpdate) {
  drvtest::fakeSystem fake;
  volumeOfItsOwn(fake);
  makeFiles(5);
  const uint32_t id = firstScan();
  ASSERT_NE(id, 0u);
  strBlock renamed = strFromUtf8(std::string_view("My pictures"));
  ASSERT_EQ(dbSetCatText(id, ceName, renamed), stOk);
  memFreeDA(&renamed);
  uiServices u{};
  u.catalogExists = [](uint32_t) -> int32_t { return uiCatalogUpdate; };
  u.ask = [](uint32_t) -> uint16_t { return uiAnswerCancel; };
  setUiServices(&u);
  optSetBool(prfConfirmScanOpts, 0);
  strBlock p = strFromFileName(root);
  uint32_t scanId = 0;
  ASSERT_EQ(scanStart(&p, 0, false, &scanId), stOk);
  memFreeDA(&p);
  statusCode st = stFail;
  ASSERT_TRUE(scnJoinScan(scanId, 120000, &st));
  EXPECT_EQ(st, stOk);
  EXPECT_EQ(dbCatCount(), 1u);
  EXPECT_EQ(dbCatEntry(id, ceName), "My pictures");
  EXPECT_EQ(allReads(), 0);
  EXPECT_NE(itemOf(id, "p4.jpg"), 0u);
  EXPECT_EQ(dbCatUseFlags(id) & catUseScan, 0);
}

// With prfPreferStoredSettings on, an update takes the settings stored with
// the catalog; off, the global ones.
TEST_F(updateTest, PreferStoredSettings) {
  drvtest::fakeSystem fake;
  volumeOfItsOwn(fake);
  makeFiles(2);
  const uint32_t id = firstScan();  // stores its settings: previews on
  ASSERT_TRUE(dbCatHasEntry(id, ceScanSettings));
  optRecord()->scan.prfScnImgPreviews = 0;
  for (bool prefer : {true, false}) {
    SCOPED_TRACE(prefer);
    optSetBool(prfPreferStoredSettings, prefer);
    const int64_t scan = AupdCat(id, true, true, false, scnSettingsAsPrefs, scnAskNo, false, false);
    ASSERT_GE(scan, int64_t(scnFirstScanId));
    ASSERT_NE(scan, int64_t(stCatalogBusy));
    ScanRecord rec{};
    ASSERT_EQ(scanRecordGet(uint32_t(scan), &rec), stOk);
    memFreeDA(&rec.startPath);
    EXPECT_TRUE(scnJoinScan(uint32_t(scan), 120000));
    EXPECT_EQ(rec.form.imgPreviews, prefer ? 1 : 0);
  }
}

}  // namespace
