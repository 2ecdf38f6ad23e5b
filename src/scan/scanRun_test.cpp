#include "scan/scanRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogfiles/blobSection.h"
#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileStorage.h"
#include "core/conversion.h"
#include "platform/files.h"
#include "platform/sysInfo.h"
#include "catalogfiles/catalogfilesFixtures_test.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbCatHeader.h"
#include "database/dbCodes.h"
#include "database/dbTokenValues.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "logCapture.h"
#include "scanEvents_test.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/scanHooks.h"
#include "scan/scanInFlight.h"
#include "scan/scanThread.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace {

// The app events the scan sent, and the answers the test gives.
struct shellScript {
  std::mutex lock;
  std::vector<std::pair<uint32_t, int64_t>> events;  // event, value (32907: its request code)
  uint16_t partialAnswer = uiAnswerNo;
  std::vector<std::string> folderTexts;
  int cancelAtFolder = 0;  // the folder text that answers 22036 (0: none)
  int folders = 0;
  bool holdInWalk = false;  // a walk's folder text waits for the scan's cancel event
  int held = 0;             // scans waiting so
  std::condition_variable heldChanged;
  int boxes = 0;            // message boxes shown
};
shellScript* g = nullptr;

uint16_t recordEvent(uint32_t event, void* payload, int64_t value) {
  std::lock_guard l(g->lock);
  scantest::recordEvent(g->events, event, payload, value);
  return event == appEventScanPartialAsk ? g->partialAnswer : 0;
}

size_t openFds() {
  pf::waitBackgroundCloses();  // the replaced catalogs' last handles
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class scanRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    ftInitTypeTable();
    lsRegisterHooks();
    catalogs = testenv::freshDir("catalogs");
    cftest::useRootFolder(catalogs);
    optSetBool(prfWriteExtendedCatalogs, 1);
    script = std::make_unique<shellScript>();
    g = script.get();
    shellUpcalls s{};
    s.postMessage = recordEvent;
    s.onUiThread = [] { return false; };
    setShellUpcalls(&s);
    uiProgress p{};
    p.folderText = [](uint32_t id, const strBlock& t) -> statusCode {
      const uHandle cancel = uiProgressUp().cancelEvent(id);
      bool hold = false;
      {
        std::lock_guard l(g->lock);
        g->folderTexts.push_back(strToFileName(t));
        if (g->cancelAtFolder && ++g->folders == g->cancelAtFolder) pf::eventSet(cancel);
        hold = g->holdInWalk && g->folderTexts.back() != "Queued. Waiting..." && !pf::eventIsSet(cancel);
        if (hold) ++g->held;
      }
      if (hold) {
        g->heldChanged.notify_all();
        unsigned which = 0;
        pf::waitAny(&cancel, 1, pf::waitInfinite, &which);
      }
      return pf::eventIsSet(cancel) ? stCancelled : stOk;
    };
    setUiProgress(&p);
    root = testenv::freshDir("tree");
    for (const char* d : {"/a", "/a/b", "/c"}) std::filesystem::create_directories(root + d);
    for (const char* f : {"/one.txt", "/a/two.jpg", "/a/b/three.dat", "/c/four.txt"}) testenv::writeFile(root + f, f);
    fdsBefore = openFds();
  }
  void TearDown() override {
    setUiProgress(nullptr);
    setShellUpcalls(nullptr);
    scnSetGeneratorHooks(nullptr);
    scnSetRunHooks(nullptr);
    ftRelease();
    optReleaseRecord();
    g = nullptr;
  }
  // Scans the tree as a new catalog and waits for the thread: its status.
  statusCode scan(bool unattended = false, uint32_t* id = nullptr) {
    strBlock p = strFromFileName(root);
    strSetTempMark(&p);
    uint32_t scanId = 0;
    EXPECT_EQ(scanStart(&p, 0, unattended, &scanId), stOk);
    EXPECT_EQ(p.data, nullptr) << "a temp-marked path is freed";
    statusCode st = stFail;
    EXPECT_TRUE(scnJoinScan(scanId, 60000, &st));
    if (id) *id = scanId;
    return st;
  }
  // Nothing the scan took is left behind.
  void expectClean(uint32_t catId = 0) {
    int32_t slots[3];
    scnSlotCounts(slots);
    EXPECT_EQ(slots[0] + slots[1] + slots[2], 0);
    EXPECT_EQ(lsSyncThreadPauses(), 0u);
    EXPECT_EQ(uiProgressWindows(), 0u);
    EXPECT_EQ(openFds(), fdsBefore);
    if (catId) { EXPECT_EQ(dbCatUseFlags(catId) & catUseScan, 0); }
  }
  std::vector<uint32_t> events() {
    std::lock_guard l(g->lock);
    std::vector<uint32_t> out;
    for (auto& [e, v] : g->events) out.push_back(e);
    return out;
  }
  uint32_t newestCatalog() { return dbCatCount() ? dbLastCatalogId() : 0; }

  dbTestStorage storage;
  std::unique_ptr<shellScript> script;
  std::string root, catalogs;
  size_t fdsBefore = 0;
};

TEST_F(scanRunTest, NewCatalogSavedAndLoadedBack) {
  logCapture log(1);
  ASSERT_EQ(scan(), stOk);
  const auto ev = events();
  ASSERT_EQ(ev, (std::vector<uint32_t>{appEventUiRequest, appEventCatalogAdded, appEventCatAttributes, appEventBeep}));
  EXPECT_EQ(script->events[0].second, int64_t(dbRequestAddCatalog));
  const uint32_t id = newestCatalog();
  ASSERT_NE(id, 0u);
  for (uint32_t type : {uint32_t(ceName), uint32_t(ceSerialNumber), uint32_t(ceScanSettings),
                        uint32_t(ceScanStatistics), uint32_t(ceComputerName), uint32_t(ceUsedSize)})
    EXPECT_TRUE(dbCatHasEntry(id, type)) << type;
  EXPECT_EQ(dbCatEntry(id, ceName), std::filesystem::path(root).filename().string());
  EXPECT_EQ(dbCatNameEntryLen(id, ceUsedSize), 16u);
  EXPECT_EQ(dbCatNameEntryLen(id, ceScanStatistics), 96u);
  CatHeader* h = dbGetCatPtr(id);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->itemCount, 7u);  // three folders, four files
  EXPECT_EQ(h->folderCount, 3u);
  EXPECT_EQ(h->fileCount, 4u);
  EXPECT_EQ(h->catOptions & 0xD0000001u, 0x10000000u);  // scanned; not relieved, limited, with file checks
  EXPECT_EQ(h->createdBy, cnvOwnVersionStamp);
  EXPECT_EQ(h->updatedBy, cnvOwnVersionStamp);
  EXPECT_EQ(h->formatRevision, 2u);
  EXPECT_EQ(h->itemInfoSize, sizeof(itemInfo));
  EXPECT_EQ(h->parentFolderId, 0u);
  EXPECT_EQ(h->flags & (catFlagFolderCatalog | catFlagUtf8Texts), catFlagFolderCatalog | catFlagUtf8Texts);
  EXPECT_EQ(log.count("scan thread beginning: "), 1u);
  EXPECT_EQ(log.count("scan thread ending"), 1u);
  // The file the scan wrote is what the catalog-file reader gives back.
  ASSERT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
  ASSERT_EQ(lsLoadCatData(id, true, true), stOk);
  h = dbGetCatPtr(id);
  EXPECT_EQ(memCountDA(&h->itemTable), 7u);
  // Entry 570 holds the summed size of the files.
  uint64_t used = 0;
  EXPECT_TRUE(dbUsedSizeOf(dbCatEntry(id, ceUsedSize), &used));
  EXPECT_EQ(used, 8u + 10 + 14 + 11);
  EXPECT_EQ(dbCatEntry(id, ceUsedSize).substr(8), std::string(8, '\0'));
  expectClean(id);
  dbUnloadCatalog(id, false, false, nullptr);
}

TEST_F(scanRunTest, CatalogDateWithAndWithoutPerformanceStats) {
  for (bool stats : {false, true}) {
    SCOPED_TRACE(stats);
    optRecord()->scan.prfScnShowPerformanceStats = stats;
    ASSERT_EQ(optGetBool(prfScnShowPerformanceStats), stats);
    ASSERT_EQ(scan(), stOk);
    CatHeader* h = dbGetCatPtr(newestCatalog());
    ASSERT_NE(h, nullptr);
    // The walk of a small tree and its end fall within a minute of now.
    EXPECT_LE(cnvNowRwTime(true) - h->created, 1u);
    const auto ev = events();
    EXPECT_EQ(std::count(ev.begin(), ev.end(), appEventInspectorRefresh) > 0, stats);
    // With the statistics on, the summary is shown and kept as entry 514.
    EXPECT_EQ(std::count(ev.begin(), ev.end(), appEventMessageText) > 0, stats);
    EXPECT_EQ(dbCatEntry(newestCatalog(), ceVolumePath3).rfind("Cataloged 4 files and 3 folders", 0) == 0, stats);
    script->events.clear();
  }
}

// Files the generator failed on become an album, but only of a catalog the
// scan integrated.
TEST_F(scanRunTest, FailedFilesAlbumOfTheIntegratedCatalog) {
  static std::vector<std::pair<std::string, uint64_t>> albums;
  albums.clear();
  scnRunHooks rh{};
  rh.albumFromTokens = [](const strBlock& name, const DA* tokens) -> statusCode {
    albums.emplace_back(strToFileName(name), tokens->count);
    return stOk;
  };
  scnSetRunHooks(&rh);
  scnGeneratorHooks gh{};
  gh.locate = [] { return true; };
  gh.startInstance = [](const scanForm&, uint32_t* id) -> statusCode {
    *id = 1;
    return stOk;
  };
  gh.getMetadata = [](uint32_t, const strBlock&, uint32_t, uint64_t, const scanForm&, uHandle, scnAnswer*) -> statusCode {
    return stGenNoAnswer;
  };
  scnSetGeneratorHooks(&gh);
  optSetBool(prfScnStoreFailedIDs, 1);
  ASSERT_EQ(scan(), stOk);
  ASSERT_EQ(albums.size(), 1u);
  const std::string name = dbCatEntry(newestCatalog(), ceName) + ".";
  EXPECT_EQ(albums[0].first.rfind(name, 0), 0u) << albums[0].first;
  EXPECT_GT(albums[0].second, 0u);
  // Cancelled and discarded: no catalog, no album.
  script->cancelAtFolder = 2;
  ASSERT_EQ(scan(), stOk);
  EXPECT_EQ(albums.size(), 1u);
  expectClean();
}

TEST_F(scanRunTest, CancelledScanKeptOrDiscarded) {
  struct {
    bool ask;
    uint16_t answer;
    bool kept;
  } cases[] = {{false, uiAnswerYes, false}, {true, uiAnswerNo, false}, {true, uiAnswerYes, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ask << " " << c.answer);
    logCapture log(1);
    optSetBool(prfAskForPartialCatalogs, c.ask);
    script->events.clear();
    script->partialAnswer = c.answer;
    script->folders = 0;
    script->cancelAtFolder = 2;
    const uint32_t before = dbCatCount();
    ASSERT_EQ(scan(), stOk);
    const auto ev = events();
    EXPECT_EQ(std::count(ev.begin(), ev.end(), appEventScanPartialAsk), c.ask ? 1 : 0);
    EXPECT_EQ(dbCatCount(), before + (c.kept ? 1 : 0));
    EXPECT_EQ(log.count("volume scan canceled by user."), 1u);
    EXPECT_EQ(log.count(c.kept ? "user chose to keep" : "no (partial) save"), 1u);
    expectClean();
  }
}

// A partial catalog the user kept after a stop is marked incomplete (its
// status, the Yes of field 1371); an update that walks the whole volume
// finishes it and takes the mark away.
TEST_F(scanRunTest, AKeptPartialCatalogIsMarkedUntilAnUpdateFinishesIt) {
  optSetBool(prfAskForPartialCatalogs, 1);
  script->partialAnswer = uiAnswerYes;
  script->cancelAtFolder = 2;
  ASSERT_EQ(scan(), stOk);
  const uint32_t id = newestCatalog();
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(dbCatOptionBit(id, catOptIncomplete));
  const Token cat{tokenKindCatalog, dbGetCatPtr(id)->parentFolderId, id, tokenNoId, 0};
  strBlock incomplete = dbTokenText(cat, 1371, 0, -1);
  EXPECT_EQ(strToFileName(incomplete), "Yes");
  memFreeDA(&incomplete);
  const uint32_t partialItems = dbGetCatPtr(id)->itemCount;
  EXPECT_LT(partialItems, 7u) << "the walk was stopped";

  script->cancelAtFolder = 0;
  logAupdOpen();  // the unattended update's log stays open once used
  fdsBefore = openFds();
  dbCatSetUse(id, true, catUseScan);
  ScanRecord r{};
  r.isUpdate = 1;
  r.unattended = 1;
  r.catalogId = id;
  r.startPath = strFromFileName(root);
  ASSERT_EQ(scanRecordAdd(&r), stOk);
  memFreeDA(&r.startPath);
  EXPECT_EQ(scanThread(r.scanId), stOk);
  EXPECT_FALSE(dbCatOptionBit(id, catOptIncomplete));
  EXPECT_EQ(dbGetCatPtr(id)->itemCount, 7u);
  expectClean(id);
  dbUnloadCatalog(id, false, false, nullptr);
}

TEST_F(scanRunTest, GeneratorThatFailsToStart) {
  scnGeneratorHooks gh{};
  gh.locate = [] { return true; };
  gh.startInstance = [](const scanForm&, uint32_t*) -> statusCode { return stFail; };
  scnSetGeneratorHooks(&gh);
  for (bool unattended : {false, true}) {
    script->events.clear();
    ASSERT_EQ(scan(unattended), stOk);
    const auto ev = events();
    size_t notices = 0;
    for (auto& [e, v] : script->events)
      if (e == appEventCouldNotSave && (v & 0xFFFF) == 22038) ++notices;
    EXPECT_EQ(notices, unattended ? 0u : 1u);
    EXPECT_TRUE(std::find(ev.begin(), ev.end(), appEventCatalogAdded) != ev.end()) << "read in process";
  }
  expectClean();
}

// A scan whose generator does not start at first reads the first file inside
// the program and the later ones through the generator started again.
TEST_F(scanRunTest, GeneratorStartedAgainAfterAFailedStart) {
  static std::atomic<int> hostReads, requests, starts;
  static std::atomic<uint32_t> stopped;
  hostReads = requests = starts = 0;
  stopped = 0;
  scnGeneratorHooks gh{};
  gh.locate = [] { return true; };
  gh.startInstance = [](const scanForm&, uint32_t* id) -> statusCode {
    *id = 9;  // the instance stays for another start
    return stGenNotStarted;
  };
  gh.startAgain = [](uint32_t id, const scanForm&) -> statusCode {
    // A loaded machine may list the folder for longer than the wait between
    // tries: a try before the first file was read inside fails, so that read
    // happens whatever the machine's speed.
    if (hostReads == 0) return stFail;
    ++starts;
    return id == 9 ? stOk : stFail;
  };
  gh.readInProcess = [](const strBlock&, const scanForm&, uint32_t, scnAnswer*) -> statusCode {
    if (hostReads++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // past the next try
    return stOk;
  };
  gh.getMetadata = [](uint32_t id, const strBlock&, uint32_t, uint64_t, const scanForm&, uHandle,
                      scnAnswer*) -> statusCode {
    if (id == 9) ++requests;
    return stOk;
  };
  gh.stopInstance = [](uint32_t id) { stopped = id; };
  scnSetGeneratorHooks(&gh);
  logCapture log(1);
  ASSERT_EQ(scan(true), stOk);
  EXPECT_EQ(hostReads, 1);
  EXPECT_EQ(starts, 1);
  EXPECT_GE(requests, 1);
  EXPECT_EQ(stopped, 9u);
  EXPECT_TRUE(log.has("metadata generator could not be started: files are read inside the program until it runs"));
  EXPECT_TRUE(log.has("metadata generator started again: files are read by the generator again"));
  expectClean();
}

// The scan's own instance is launched before the helpers start and the root
// is looked at, and awaited after, on the scan's thread. A scan cancelled
// between the two still awaits it, stops it once and ends as cancelled; one
// whose launched generator ended before the wait reads inside the program,
// as after a failed start, and stops the kept instance once.
TEST_F(scanRunTest, OwnInstanceLaunchedThenAwaited) {
  static std::atomic<int> launches, awaits, starts, stops, requests, hostReads;
  static std::atomic<bool> cancelInLaunch, awaitFails;
  static std::atomic<uint32_t> scanId;
  scnGeneratorHooks gh{};
  gh.locate = [] { return true; };
  gh.launchInstance = [](const scanForm&, uint32_t* id) -> statusCode {
    ++launches;
    if (cancelInLaunch) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!scanId && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ScanRecord rec{};
      if (scanRecordGet(scanId, &rec) == stOk) {
        uiProgressUp().cancel(rec.progressId);
        memFreeDA(&rec.startPath);
      }
    }
    *id = 5;
    return stOk;
  };
  gh.awaitInstance = [](uint32_t id, uint32_t* kept) -> statusCode {
    ++awaits;
    if (id != 5) return stFail;
    if (!awaitFails) return stOk;
    *kept = 5;
    return stGenNotStarted;
  };
  gh.startInstance = [](const scanForm&, uint32_t*) -> statusCode {
    ++starts;
    return stFail;
  };
  gh.startAgain = [](uint32_t, const scanForm&) -> statusCode { return stFail; };
  gh.stopInstance = [](uint32_t id) { stops += id == 5; };
  gh.getMetadata = [](uint32_t id, const strBlock&, uint32_t, uint64_t, const scanForm&, uHandle,
                      scnAnswer*) -> statusCode {
    requests += id == 5;
    return stOk;
  };
  gh.readInProcess = [](const strBlock&, const scanForm&, uint32_t, scnAnswer*) -> statusCode {
    ++hostReads;
    return stOk;
  };
  scnSetGeneratorHooks(&gh);
  scnSetFilesInFlight(1);
  optSetBool(prfAskForPartialCatalogs, 0);
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled between launch and wait" : "ended before the wait");
    launches = awaits = starts = stops = requests = hostReads = 0;
    cancelInLaunch = cancel;
    awaitFails = !cancel;
    scanId = 0;
    logCapture log(1);
    const uint32_t before = dbCatCount();
    strBlock p = strFromFileName(root);
    uint32_t id = 0;
    ASSERT_EQ(scanStart(&p, 0, true, &id), stOk);
    memFreeDA(&p);
    scanId = id;
    statusCode st = stFail;
    ASSERT_TRUE(scnJoinScan(id, 60000, &st));
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(awaits, 1);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(stops, 1);
    if (cancel) {
      EXPECT_EQ(log.count("volume scan canceled by user."), 1u);
      EXPECT_EQ(dbCatCount(), before);
    } else {
      EXPECT_GT(hostReads, 0);
      EXPECT_EQ(requests, 0);
      EXPECT_TRUE(log.has("metadata generator could not be started: files are read inside the program until it runs"));
      EXPECT_EQ(dbCatCount(), before + 1);
    }
    expectClean();
  }
  scnSetFilesInFlight(0);
}

// The scan's generator instance stops once the walk is over, while the
// catalog is integrated and saved, not after; the scan still ends only when
// it has stopped, and stops it once. The stop waits for the catalog's
// arrival: a scan that saved only after its instance had stopped would
// never bring it (the wait then ends after ten seconds, without it).
TEST_F(scanRunTest, TheGeneratorStopsWhileTheCatalogIsSaved) {
  static std::atomic<int> stops, stopsDone;
  static std::atomic<bool> addedDuringStop;
  stops = stopsDone = 0;
  addedDuringStop = false;
  scnGeneratorHooks gh{};
  gh.locate = [] { return true; };
  gh.startInstance = [](const scanForm&, uint32_t* id) -> statusCode {
    *id = 7;
    return stOk;
  };
  gh.getMetadata = [](uint32_t, const strBlock&, uint32_t, uint64_t, const scanForm&, uHandle,
                      scnAnswer*) -> statusCode { return stOk; };
  gh.stopInstance = [](uint32_t id) {
    if (id != 7) return;
    ++stops;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!addedDuringStop && std::chrono::steady_clock::now() < until) {
      {
        std::lock_guard l(g->lock);
        for (const auto& [event, value] : g->events)
          if (event == appEventCatalogAdded) addedDuringStop = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ++stopsDone;
  };
  scnSetGeneratorHooks(&gh);
  scnSetFilesInFlight(1);
  script->events.clear();
  ASSERT_EQ(scan(true), stOk);
  scnSetFilesInFlight(0);
  const auto ev = events();
  EXPECT_TRUE(std::find(ev.begin(), ev.end(), appEventCatalogAdded) != ev.end());
  EXPECT_TRUE(addedDuringStop) << "the catalog was saved only after the instance had stopped";
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(stopsDone, 1) << "the scan ended before its instance stopped";
  expectClean();
}

// The exits that end a scan early each give back what it took.
TEST_F(scanRunTest, EarlyExitsLeaveNothingBehind) {
  logCapture log(2);
  // E1: no record.
  EXPECT_EQ(scanThread(0xABCDEF), stFail);
  EXPECT_EQ(log.count("scanID could NOT be found !!!"), 1u);
  // E2: folders that cannot be written (the temp folder is checked first).
  lsStorageHooks sh{};
  sh.canWriteIn = [](const strBlock&) { return false; };
  lsSetStorageHooks(&sh);
  EXPECT_EQ(scan(), stFail);
  lsSetStorageHooks(nullptr);
  EXPECT_EQ(log.count("volume scan averted due to read-only"), 1u);
  expectClean();
  // E6: the catalog cannot be added (its id is taken).
  const uint32_t taken = dbTestAdd(dbTestNewHeader(), {{ceName, "taken"}});
  dbSetLastCatalogId(taken - 1);
  EXPECT_EQ(scan(), stFail);
  EXPECT_EQ(log.count("could not add catalog!"), 1u);
  expectClean();
}

// The names and sizes of a catalog's items, read back from its file.
std::map<std::string, uint64_t> itemsOnFile(uint32_t id) {
  std::map<std::string, uint64_t> out;
  EXPECT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
  EXPECT_EQ(lsLoadCatData(id, true, true), stOk);
  const CatHeader* h = dbGetCatPtr(id);
  if (!h) return out;
  for (uint64_t i = 0; i < memCountDA(&h->itemTable); ++i) {
    const auto* it = static_cast<const itemInfo*>(memAtDA(&h->itemTable, i));
    char name[256];
    EXPECT_EQ(dbItemName(id, it->itemId, name), stOk);
    out[name] = it->size;
  }
  return out;
}

// An update puts the rescanned items in the place of the old ones and keeps
// what belongs to the catalog; a catalog file that cannot be acquired leaves
// the catalog as it was. Unattended, both write one auto-update line.
TEST_F(scanRunTest, UpdateReplacesTheCatalog) {
  ASSERT_EQ(scan(), stOk);
  const uint32_t id = newestCatalog();
  ASSERT_NE(id, 0u);
  CatHeader* h = dbGetCatPtr(id);
  h->flags |= 0x300;  // a colour label
  h->created = 1000;
  strBlock renamed = strFromUtf8(std::string_view("Renamed"));
  ASSERT_EQ(dbSetCatText(id, ceName, renamed), stOk);
  memFreeDA(&renamed);
  ASSERT_EQ(dbSaveCatalog(id, nullptr), stOk);

  testenv::writeFile(root + "/one.txt", "changed and longer");  // 18 bytes
  std::filesystem::remove(root + "/c/four.txt");
  testenv::writeFile(root + "/a/five.txt", "five");
  logAupdOpen();  // the auto-update log stays open once used
  dbSetSleep([](uint32_t) {});
  fdsBefore = openFds();
  auto aupdText = [] {
    strBlock t = logAupdRead();
    const std::string s = strToFileName(t);
    memFreeDA(&t);
    return s;
  };
  auto aupdLines = [&] {
    const std::string s = aupdText();
    return std::count(s.begin(), s.end(), '\n');
  };
  // The auto-update line the last update wrote.
  auto lastAupdLine = [&] {
    std::string s = aupdText();
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s.substr(s.rfind('\n') + 1);
  };
  auto update = [&] {
    dbCatSetUse(id, true, catUseScan);
    ScanRecord r{};
    r.isUpdate = 1;
    r.unattended = 1;
    r.catalogId = id;
    r.startPath = strFromFileName(root);
    EXPECT_EQ(scanRecordAdd(&r), stOk);
    memFreeDA(&r.startPath);
    const auto before = aupdLines();
    EXPECT_EQ(scanThread(r.scanId), stOk);
    EXPECT_EQ(aupdLines(), before + 1);
  };
  {
    logCapture log(2);
    update();
    EXPECT_EQ(log.count("updated catalog"), 1u);
    EXPECT_EQ(log.count("dbUC: saved catalog"), 1u);
  }
  EXPECT_NE(lastAupdLine().find("completed successfully"), std::string::npos) << lastAupdLine();
  const auto ev = events();
  EXPECT_TRUE(std::find(ev.begin(), ev.end(), appEventCatalogReplaced) != ev.end());
  EXPECT_EQ(dbCatCount(), 1u) << "the update made no catalog of its own";
  const std::map<std::string, uint64_t> expected{{"one.txt", 18}, {"a", 28},        {"two.jpg", 10},
                                                 {"b", 14},       {"three.dat", 14}, {"five.txt", 4},
                                                 {"c", 0}};
  EXPECT_EQ(itemsOnFile(id), expected);
  h = dbGetCatPtr(id);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->itemCount, 7u);
  EXPECT_EQ(h->flags & 0xF00u, 0x300u);
  EXPECT_EQ(h->created, 1000u);
  EXPECT_EQ(dbCatEntry(id, ceName), "Renamed");
  EXPECT_EQ(dbCatUsedSize(id), 18u + 28 + 0);
  expectClean(id);

  // The file held elsewhere: six attempts, then the old catalog stays.
  dbCatFileHooks held = dbCatFiles();
  held.openCatalogWrite = [](uint32_t, pf::fileHandle*) -> statusCode { return stSharingViolation; };
  dbSetCatFileHooks(&held);
  std::filesystem::remove(root + "/a/five.txt");
  {
    logCapture log(2);
    update();
    EXPECT_EQ(log.count("could not acquire existing catalog file"), 1u);
    EXPECT_EQ(log.count("could not update catalog"), 1u);
  }
  // The walk went well, the replacement did not: the line tells the failure.
  EXPECT_EQ(lastAupdLine().find("completed successfully"), std::string::npos) << lastAupdLine();
  EXPECT_NE(lastAupdLine().find("failed"), std::string::npos) << lastAupdLine();
  lsRegisterHooks();
  EXPECT_EQ(itemsOnFile(id), expected);
  expectClean(id);
  dbSetSleep(nullptr);
  dbUnloadCatalog(id, false, false, nullptr);
}

// E3 and E5: the text store, the item table or the item data store cannot
// be made. Run on this thread, for a new catalog and for an update.
TEST_F(scanRunTest, ContainersThatCannotBeMadeLeaveNothingBehind) {
  const uint32_t old = dbTestAdd(dbTestNewHeader(), {{ceName, "old"}});
  struct {
    uint64_t bytes;
    statusCode result;
  } cases[] = {{1000, stFail}, {6000 * sizeof(itemInfo), stNoMemory}, {60000, stNoMemory}};
  for (const auto& c : cases) {
    for (bool update : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.bytes << " " << update);
      logCapture log(2);
      if (update) dbCatSetUse(old, true, catUseScan);
      ScanRecord r{};
      r.scanId = scnNextScanId();
      r.progressId = uiProgressUp().create(126, scnProgressEnded, r.scanId);
      r.isUpdate = update;
      r.catalogId = update ? old : 0;
      r.startPath = strFromFileName(root);
      ASSERT_EQ(scanRecordAdd(&r), stOk);
      memFreeDA(&r.startPath);
      memFailInitsOfSize(c.bytes);
      EXPECT_EQ(scanThread(r.scanId), c.result);
      memFailInitsOfSize(0);
      EXPECT_EQ(log.count("commencing directory scan"), 0u);
      EXPECT_EQ(dbCatCount(), 1u);
      expectClean(old);
    }
  }
}

// Three scans at once, each of its own tree, each to its own catalog (the
// thread-sanitizer build runs this one too).
TEST_F(scanRunTest, ThreeScansAtOnce) {
  std::vector<std::string> trees;
  for (int t = 0; t < 3; ++t) {
    trees.push_back(testenv::freshDir("three" + std::to_string(t)));
    for (int d = 0; d < 4; ++d) {
      const std::string dir = trees.back() + "/d" + std::to_string(d);
      std::filesystem::create_directories(dir);
      for (int f = 0; f < 50; ++f) testenv::writeFile(dir + "/f" + std::to_string(f) + ".txt", dir);
    }
  }
  fdsBefore = openFds();
  uint32_t ids[3];
  for (int t = 0; t < 3; ++t) {
    strBlock p = strFromFileName(trees[t]);
    ASSERT_EQ(scanStart(&p, 0, t == 2, &ids[t]), stOk);
    memFreeDA(&p);
  }
  for (uint32_t id : ids) {
    statusCode st = stFail;
    ASSERT_TRUE(scnJoinScan(id, 120000, &st));
    EXPECT_EQ(st, stOk);
  }
  ASSERT_EQ(dbCatCount(), 3u);
  std::set<uint32_t> catalogs;
  std::set<std::string> serials;
  for (uint32_t i = 0; i < dbCatCount(); ++i) {
    CatHeader* h = nullptr;
    ASSERT_EQ(dbGetCatPtr(0, i, &h), stOk);
    EXPECT_EQ(h->itemCount, 4u + 4 * 50);
    catalogs.insert(h->catalogId);
    serials.insert(dbCatEntry(h->catalogId, ceSerialNumber));
  }
  EXPECT_EQ(catalogs.size(), 3u);
  EXPECT_EQ(serials.size(), 3u) << "each scan took a serial number of its own";
  expectClean();
}

TEST_F(scanRunTest, QueuedScanWaitsForItsSlotOrStops) {
  optRecord()->scan.prfScnMaxNumParallel = 1;
  ASSERT_EQ(scnSlot(+1, false, false), 1);  // another scan runs
  ASSERT_EQ(optGetInt(prfScnMaxNumParallel), 1u);
  ASSERT_EQ(scnSlot(+1, false, false), -1);
  strBlock p = strFromFileName(root);
  uint32_t id = 0;
  ASSERT_EQ(scanStart(&p, 0, false, &id), stOk);
  memFreeDA(&p);
  auto queuedTexts = [] {
    std::lock_guard l(g->lock);
    return std::count(g->folderTexts.begin(), g->folderTexts.end(), "Queued. Waiting...");
  };
  while (queuedTexts() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The scan takes the slot at its next try (one 3,333 ms wait later at
  // most): no further "Queued. Waiting..." after the one that may be shown
  // while the slot is given back.
  const auto shown = queuedTexts();
  scnSlot(-1, false, false);
  statusCode st = stFail;
  ASSERT_TRUE(scnJoinScan(id, 60000, &st));
  EXPECT_EQ(st, stOk);
  EXPECT_LE(queuedTexts(), shown + 1);
  expectClean();

  // "Stop" while queued; and the shutdown call ends two queued scans.
  ASSERT_EQ(scnSlot(+1, false, false), 1);
  uint32_t ids[3];
  for (uint32_t& i : ids) {
    strBlock q = strFromFileName(root);
    ASSERT_EQ(scanStart(&q, 0, false, &i), stOk);
    memFreeDA(&q);
  }
  ScanRecord r{};
  ASSERT_EQ(scanRecordGet(ids[0], &r), stOk);
  memFreeDA(&r.startPath);
  uiProgressUp().cancel(r.progressId);
  ASSERT_TRUE(scnJoinScan(ids[0], 60000, &st));
  EXPECT_EQ(st, stCancelled);
  EXPECT_EQ(scnStopAllScans(60000), 0u);
  scnSlot(-1, false, false);
  expectClean();
}

// A scan that relieved its previews keeps no scan settings (entry 37) and
// says so in the header: relieved, not limited.
TEST_F(scanRunTest, RelievedScanKeepsNoScanSettings) {
  ScanRecord r{};
  r.startPath = strFromFileName(root);
  r.debugRelief = 1;
  r.debugReliefBytes = 1;  // relief after the first bytes read
  ASSERT_EQ(scanRecordAdd(&r), stOk);
  memFreeDA(&r.startPath);
  logCapture log(1);
  ASSERT_EQ(scanThread(r.scanId), stOk);
  EXPECT_EQ(log.count("activated BLOBrelief due to debug request!"), 1u);
  const uint32_t id = newestCatalog();
  const CatHeader* h = dbGetCatPtr(id);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->catOptions & 0xD0000000u, 0x50000000u);
  EXPECT_FALSE(dbCatHasEntry(id, ceScanSettings));
  EXPECT_TRUE(dbCatHasEntry(id, ceScanStatistics));
  expectClean();
}

// An update asked to use QuickUpdate over a catalog that holds no QuickUpdate
// data: the notice is a message box when someone watches, a log line always.
TEST_F(scanRunTest, QuickUpdateNoticeOnlyWhenAttended) {
  ASSERT_EQ(scan(), stOk);
  const uint32_t id = newestCatalog();
  ASSERT_NE(id, 0u);
  uiServices u{};
  u.messageBox = [](const strBlock&, uint32_t, const strBlock&) -> uint16_t {
    std::lock_guard l(g->lock);
    ++g->boxes;
    return uiAnswerOk;
  };
  setUiServices(&u);
  optRecord()->scan.prfScnUseQuickUpdate = 1;
  logAupdOpen();  // the unattended run's log stays open once used
  fdsBefore = openFds();
  for (bool unattended : {false, true}) {
    SCOPED_TRACE(unattended);
    script->boxes = 0;
    logCapture log(1);
    dbCatSetUse(id, true, catUseScan);
    ScanRecord r{};
    r.isUpdate = 1;
    r.unattended = unattended;
    r.catalogId = id;
    r.startPath = strFromFileName(root);
    ASSERT_EQ(scanRecordAdd(&r), stOk);
    memFreeDA(&r.startPath);
    EXPECT_EQ(scanThread(r.scanId), stOk);
    EXPECT_EQ(log.count("not properly prepared for QuickUpdate"), 1u);
    EXPECT_EQ(script->boxes, unattended ? 0 : 1);
    expectClean(id);
  }
  setUiServices(nullptr);
  dbUnloadCatalog(id, false, false, nullptr);
}

// The shutdown call ends scans in the middle of their walks: each sees its
// cancel event, keeps nothing and gives back what it took.
TEST_F(scanRunTest, ShutdownEndsRunningScans) {
  script->holdInWalk = true;
  uint32_t ids[2];
  for (uint32_t& i : ids) {
    strBlock p = strFromFileName(root);
    ASSERT_EQ(scanStart(&p, 0, false, &i), stOk);
    memFreeDA(&p);
  }
  {
    std::unique_lock l(script->lock);
    script->heldChanged.wait(l, [&] { return script->held == 2; });
  }
  EXPECT_EQ(scnStopAllScans(60000), 0u);
  for (uint32_t i : ids) EXPECT_TRUE(scnJoinScan(i, 0));
  EXPECT_EQ(dbCatCount(), 0u);
  expectClean();
}

// A record the scan table refuses gets no thread, and its window and path are
// given back at once.
TEST_F(scanRunTest, RefusedRecordStartsNothing) {
  strBlock p = strFromFileName(root);
  strSetTempMark(&p);
  uint32_t id = 0;
  memFailInitsOfSize(scnTableCapacity * sizeof(ScanRecord));  // the table, made by the first add
  const statusCode st = scanStart(&p, 0, false, &id);
  memFailInitsOfSize(0);
  EXPECT_EQ(p.data, nullptr);
  if (st == stOk) {
    EXPECT_TRUE(scnJoinScan(id, 60000));
    GTEST_SKIP() << "the scan table was made by an earlier test of this process";
  }
  EXPECT_EQ(st, stFail);
  EXPECT_EQ(id, 0u);
  expectClean();
}

TEST_F(scanRunTest, StartWithoutPathOrWithCancelledDialog) {
  // The headless folder chooser chooses nothing.
  EXPECT_EQ(scanStart(nullptr, 0, false), stFail);
  EXPECT_EQ(scanStart(scnDiskMark(), 0, false), stFail);
  uiServices u{};
  u.scanOptions = [](ScanSettings*, const uiScanOptionsRequest&) -> statusCode { return stCancelled; };
  setUiServices(&u);
  optSetBool(prfConfirmScanOpts, 1);
  strBlock p = strFromFileName(root);
  strSetTempMark(&p);
  EXPECT_EQ(scanStart(&p, 0, false), stCancelled);
  EXPECT_EQ(p.data, nullptr);
  setUiServices(nullptr);
  expectClean();
}

TEST_F(scanRunTest, SingleFileTestWithoutGenerator) {
  strBlock p = strFromFileName(root + "/one.txt");
  EXPECT_EQ(testSingleFileFennick(p, false, 0, false), stNotFound);
  scnGeneratorHooks gh{};
  gh.testFile = [](const strBlock&, const scanForm& f, strBlock* out) -> statusCode {
    EXPECT_EQ(f.constantOne, 1);
    *out = strFromUtf8(std::string_view("report"));
    return stOk;
  };
  scnSetGeneratorHooks(&gh);
  EXPECT_EQ(testSingleFileFennick(p, false, 0, false), stOk);
  const auto ev = events();
  EXPECT_EQ(ev, (std::vector<uint32_t>{appEventMessageText})) << "no command number posted as an event";
  memFreeDA(&p);
}

}  // namespace
