/*
 * Runs whole batches through the real dialog, worker and scan, against a fake machine whose
 * optical drive holds one of the test's disc folders. The fixture replaces the eject, load,
 * question, scan-option and folder-text calls with hooks that note what they saw in a shared
 * script and answer from it. A successful eject in the script inserts the next disc, which is how
 * a batch advances without hardware. The tests pump the UI event loop until the script shows that
 * a point is reached, then stop the batch and check catalogs, windows, descriptors and threads.
 * The hooks may run on the worker, so the script's lists are guarded by its mutex and the values
 * polled in mid-run are atomic.
 */
#include "uiservices/batchCatalog/batchCatalog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogfilesFixtures_test.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/dbUnload.h"
#include "dbCatalogs.h"
#include "frame/menus/columnEditMenus.h"
#include "platform/files.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "scan/driveFixtures_test.h"
#include "scan/scan.h"
#include "scan/scanEvents_test.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "uiservices/appEvents.h"
#include "uiservices/batchCatalog/batchCatalogDialog.h"
#include "uiservices/keyTracker.h"
#include "uiservices/progress.h"
#include "uiservices/uiServicesQt.h"
#include "views/window/windowManager.h"

namespace fs = std::filesystem;

namespace {

size_t entriesOf(const char* dir) {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}
// After the replaced catalogs' last handles are closed.
size_t openFds() {
  pf::waitBackgroundCloses();
  // The iterator's own descriptor is counted as well, but in both readings of a comparison, so it
  // cancels out.
  return entriesOf("/proc/self/fd");
}
size_t threads() {
  pf::waitBackgroundCloses();
  // Linux lists one directory per live thread here, so the entries are the thread count.
  return entriesOf("/proc/self/task");
}
std::string threadNames() {
  std::string out;
  for (auto& e : fs::directory_iterator("/proc/self/task")) out += testenv::readFile(e.path().string() + "/comm");
  return out;
}

// What the stand-ins of the test saw and answer.
struct script {
  // Guards the lists and the counters that the hooks change. It is not recursive: code that runs
  // while a hook holds it must not lock it again.
  std::mutex lock;
  std::vector<std::pair<uint32_t, int64_t>> events;
  // An eject is noted whether it succeeds or fails, so the size counts attempts and not discs
  // taken out.
  std::vector<uint8_t> ejects, loads;
  std::vector<std::string> startPaths;  // each scan record's start path as the scan began
  int ejectFailures = 0;                // the next ejects that fail
  int asks = 0;
  uint16_t askAnswer = uiAnswerOk;
  int scanOptionAsks = 0;
  statusCode scanOptionsAnswer = stOk;
  int holdInScan = 0;                   // the walk's folder text waits for the cancel event
  // Raised just before the walk starts to wait and lowered after it; a test polls it to know that
  // the scan is really held.
  std::atomic<int> heldNow{0};
  int ejectSleepMs = 0;
  std::atomic<bool> ejecting{false};
};
// The hooks are lambdas without captures, since the tables hold plain function pointers; they
// reach the running test's script through this pointer.
script* g = nullptr;

class BatchCatalog : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", testenv::freshDir("data").c_str(), 1);
    optReleaseRecord();
    ftInitTypeTable();
    lsRegisterHooks();
    catalogs_ = testenv::freshDir("catalogs");
    cftest::useRootFolder(catalogs_);
    optSetBool(prfWriteExtendedCatalogs, 1);
    trips_ = dbTestFolder(0, "Trips");
    // The catalog folder needs its directory too: the first test counts the catalog files in it.
    fs::create_directories(catalogs_ + "/Trips");
    s_ = std::make_unique<script>();
    g = s_.get();
    shellUpcalls sh{};
    sh.postMessage = [](uint32_t event, void* payload, int64_t value) -> uint16_t {
      std::lock_guard l(g->lock);
      scantest::recordEvent(g->events, event, payload, value);
      return 0;
    };
    sh.onUiThread = [] { return QThread::currentThread() == qApp->thread(); };
    setShellUpcalls(&sh);
    // The progress windows tell the worker's calls from the UI thread's.
    appEventsInstall();
    dspWndRecInit();
    dspRegisterProgressTables();
    uiProgress p = uiProgressUp();
    static uiProgress qtTable;
    // The table as it was before folderText is replaced. It is static so that the captureless hook
    // can reach it, and assigned apart from its declaration so that each test's SetUp refreshes
    // it.
    qtTable = p;
    p.folderText = [](uint32_t id, const strBlock& text) -> statusCode {
      {
        std::lock_guard l(g->lock);
        // Takes the first folder text of each medium. Before an eject the sizes are 0 < 1, so one
        // path is stored and later texts find 1 < 1; after the first eject 1 < 2 admits one more.
        if (g->startPaths.size() < g->ejects.size() + 1) {
          ScanRecord r{};
          // The scan's own path is its working copy; the record shows what the batch gave it.
          g->startPaths.push_back(strToFileName(text));
          (void)r;
        }
      }
      // The wait has no time limit, so a held scan goes on only when the batch is cancelled. It
      // stands outside the locked block: with the script locked, the test thread would block at
      // its next look at the script instead of stopping the batch.
      if (g->holdInScan) {
        const uHandle cancel = dspPrgCancelEvent(id);
        ++g->heldNow;
        unsigned which = 0;
        pf::waitAny(&cancel, 1, pf::waitInfinite, &which);
        --g->heldNow;
      }
      // The text still goes to the real progress window, so the hook watches the scan without
      // changing what is shown.
      return qtTable.folderText(id, text);
    };
    setUiProgress(&p);
    uiServices u{};
    u.ask = [](uint32_t) -> uint16_t {
      std::lock_guard l(g->lock);
      ++g->asks;
      return g->askAnswer;
    };
    u.scanOptions = [](ScanSettings*, const uiScanOptionsRequest&) -> statusCode {
      std::lock_guard l(g->lock);
      ++g->scanOptionAsks;
      return g->scanOptionsAnswer;
    };
    setUiServices(&u);
    bcatServices b{};
    b.eject = [](uint8_t drive) -> statusCode {
      g->ejecting = true;
      // Slept without the lock, so that the test can look at the script and stop the batch while
      // the eject is under way.
      if (g->ejectSleepMs) std::this_thread::sleep_for(std::chrono::milliseconds(g->ejectSleepMs));
      g->ejecting = false;
      std::lock_guard l(g->lock);
      g->ejects.push_back(drive);
      // A failed eject returns before the next disc is inserted, so the same medium is still in
      // the drive when the batch goes on.
      if (g->ejectFailures > 0) {
        --g->ejectFailures;
        return stFail;
      }
      // Changes the fake machine on the calling thread, with the script's lock held; insert may
      // take the fake drive's own lock but not this one.
      g_next();
      return stOk;
    };
    b.load = [](uint8_t drive) -> statusCode {
      std::lock_guard l(g->lock);
      g->loads.push_back(drive);
      return stOk;
    };
    bcatSetServices(&b);
    media_ = testenv::freshDir("media");
    discs_.clear();
    self_ = this;
  }
  void TearDown() override {
    // The dialogs go first, because their destructors stop batches that may still call the hooks.
    // Clearing the tables or the script earlier would let a running worker call into a test that
    // is gone.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<batchCatalogDialog*>(w)) delete d;
    pump(200);
    bcatSetServices(nullptr);
    setUiServices(nullptr);
    setUiProgress(nullptr);
    setShellUpcalls(nullptr);
    keyTrackerClear();
    fake_.reset();
    self_ = nullptr;
    g = nullptr;
    ftRelease();
    optReleaseRecord();
  }

  static void pump(int ms) {
    // The condition is never true, so events are delivered for the whole time.
    testui::pumpUntil([] { return false; }, ms);
  }
  // A disc: a folder of files at its own mount point.
  void disc(const std::string& label, int files) {
    // Only makes the files and notes the label; the disc is in the drive once insert is called
    // with its index.
    const std::string mount = media_ + "/" + label;
    fs::create_directories(mount + "/sub");
    for (int i = 0; i < files; ++i) testenv::writeFile(mount + "/sub/file" + std::to_string(i) + ".txt", label);
    discs_.push_back(label);
  }
  // The machine: the system disk and the optical drive, holding disc k (or
  // none past the last).
  void insert(size_t k) {
    // Builds the whole machine anew for each change of disc. With one disc noted, insert(0) mounts
    // it, while insert(1) or insert(5) leaves the drive listed but empty and without a mount line.
    fake_ = std::make_unique<drvtest::fakeSystem>();
    fake_->block("8:1", "sda", "sda1", false);
    fake_->block("11:0", "sr0", "", true);
    fake_->volume("/", 500 * drvtest::GB, 120 * drvtest::GB);
    fake_->ids("/dev/sda1", "", "5fbf8693-c96b-47c2-af16-bd13ab237967", "ext4", "1.0");
    std::string table = "25 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n";
    {
      std::lock_guard<std::mutex> l(drvtest::gLock);
      drvtest::gDriveStatus["/dev/sr0"] = k < discs_.size() ? pf::cdsDiscOk : pf::cdsNoDisc;
      drvtest::gDiscStatus["/dev/sr0"] = k < discs_.size() ? pf::cdsData1 : pf::cdsNoDisc;
    }
    if (k < discs_.size()) {
      const std::string mount = media_ + "/" + discs_[k];
      fake_->volume(mount, 700000000ull, 0);
      // Label and id both differ from disc to disc, so a following medium does not pass for the
      // one before it.
      fake_->ids("/dev/sr0", discs_[k].c_str(), ("2026-12-28-0" + std::to_string(k) + "-00-00-00").c_str(), "iso9660");
      // A line in the form of Linux's mountinfo. Its 11:0 is the device number given to sr0 above
      // and ties the mount point to the optical drive.
      table += "29 25 11:0 / " + mount + " ro - iso9660 /dev/sr0 ro\n";
    }
    fake_->install(table);
    // Where the next successful eject counts from: after disc 2 of three it inserts index 3, which
    // is past the end and leaves the drive empty.
    current_ = k;
  }
  static void g_next() { self_->insert(self_->current_ + 1); }

  batchCatalogDialog* openDialog() {
    EXPECT_EQ(bcatOpen(), stOk);
    // bcatOpen returns just a status, so the new dialog is looked up among the windows. A scan id
    // of 0 tells it from a dialog that has already run a batch, and the visibility test from one
    // that is closed.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<batchCatalogDialog*>(w); d && d->scanId() == 0 && d->isVisible()) return d;
    return nullptr;
  }
  template <typename T>
  static T* child(QWidget* w, uint32_t id) {
    return w->findChild<T*>(QString::number(id));
  }
  // The catalog files of a folder, and whether anything else lies there.
  std::vector<std::string> files(const std::string& dir, bool* strays = nullptr) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) {
      if (!e.is_regular_file()) continue;
      const std::string name = e.path().filename().string();
      // A leading dot or another extension marks a file as a leftover of an unfinished write; the
      // settings file is the one exception. The flag is set but not cleared here, so the caller
      // starts it at false.
      const bool catalog = fs::path(name).extension() == ".orvisto7" || fs::path(name).extension() == ".hlv";
      if (catalog && name.front() != '.') out.push_back(name);
      else if (strays && name != "DatabaseSettings.xml") *strays = true, ADD_FAILURE() << "a stray file: " << name;
    }
    return out;
  }
  size_t ejects() {
    std::lock_guard l(g->lock);
    return g->ejects.size();
  }

  static BatchCatalog* self_;
  dbTestStorage storage_;
  std::unique_ptr<script> s_;
  std::unique_ptr<drvtest::fakeSystem> fake_;
  std::vector<std::string> discs_;
  size_t current_ = 0;
  std::string catalogs_, media_;
  uint32_t trips_ = 0;
};
BatchCatalog* BatchCatalog::self_ = nullptr;

TEST_F(BatchCatalog, ThreeMediaBecomeThreeNewCatalogsInTheChosenFolder) {
  disc("ALPHA", 2);
  disc("BRAVO", 3);
  disc("CHARLIE", 1);
  insert(0);
  const uint32_t before = dbCatCount();
  batchCatalogDialog* d = openDialog();
  ASSERT_TRUE(d);
  auto* drives = child<QComboBox>(d, bcatCtlDrive);
  ASSERT_EQ(drives->count(), 1);  // the optical drive; the system disk is not removable
  EXPECT_TRUE(drives->itemText(0).startsWith(QStringLiteral("A:")));
  auto* folders = child<QComboBox>(d, bcatCtlFolder);
  // Not the root, so that the later checks prove the choice of folder reached the new catalogs.
  folders->setCurrentIndex(folders->findData(trips_));
  child<QPushButton>(d, bcatCtlOk)->click();
  const uint32_t scanId = d->scanId();
  ASSERT_NE(scanId, 0u);
  EXPECT_FALSE(child<QPushButton>(d, bcatCtlOk)->isEnabled());
  EXPECT_FALSE(drives->isEnabled());
  // Three media, then the empty drive's wait.
  ASSERT_TRUE(testui::pumpUntil([&] { return ejects() >= 3; }, 60000));
  // Time for the worker to go from the third eject into the wait. That it still runs afterwards
  // shows that an empty drive does not end a batch.
  pump(300);
  EXPECT_TRUE(bcatRunning(scanId));
  EXPECT_EQ(bcatStop(scanId), stOk);
  EXPECT_FALSE(bcatRunning(scanId));
  EXPECT_TRUE(child<QPushButton>(d, bcatCtlOk)->isEnabled());
  EXPECT_TRUE(drives->isEnabled());
  EXPECT_EQ(dbCatCount(), before + 3);
  bool strays = false;
  EXPECT_EQ(files(catalogs_ + "/Trips", &strays).size(), 3u);
  EXPECT_FALSE(strays);
  // Each medium was scanned from its own mount point as a new catalog.
  ScanRecord r{};
  ASSERT_EQ(scanRecordGet(scanId, &r), stOk);
  EXPECT_EQ(r.isUpdate, 0);
  EXPECT_EQ(r.catalogId, 0u);
  EXPECT_EQ(r.batchRun, 1);
  EXPECT_EQ(r.progressId, 0xFFFFFFFFu);
  // The record's start path is a block that the caller of scanRecordGet has to free.
  memFreeDA(&r.startPath);
  // Walks back from the newest id, so with a last id of 9 it checks 9, 8 and 7.
  for (uint32_t id = dbLastCatalogId(), n = 0; n < 3; --id, ++n) {
    CatHeader* h = dbGetCatPtr(id);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->parentFolderId, trips_);
    // The file the batch wrote is what the catalog-file reader gives back.
    ASSERT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
    ASSERT_EQ(lsLoadCatData(id, true, true), stOk) << id;
    dbUnloadCatalog(id, false, false, nullptr);
  }
  std::vector<std::string> paths;
  {
    std::lock_guard l(g->lock);
    paths = g->startPaths;
  }
  ASSERT_GE(paths.size(), 3u);
  EXPECT_NE(paths[0].find("/ALPHA"), std::string::npos) << paths[0];
  EXPECT_NE(paths[1].find("/BRAVO"), std::string::npos) << paths[1];
  EXPECT_NE(paths[2].find("/CHARLIE"), std::string::npos) << paths[2];
  EXPECT_EQ(s_->ejects, (std::vector<uint8_t>{0, 0, 0}));
  delete d;
}

TEST_F(BatchCatalog, AFailedEjectAsksOnceAndAnUntakenMediumIsCataloguedAgain) {
  disc("ALPHA", 1);
  disc("BRAVO", 1);
  insert(0);
  // The first eject fails and the question is answered with OK, the script's default. ALPHA is
  // still in the drive, so the second path is ALPHA's again; the second eject succeeds and brings
  // in BRAVO, whose scan may already have added a third path.
  s_->ejectFailures = 1;
  batchCatalogDialog* d = openDialog();
  ASSERT_TRUE(d);
  child<QPushButton>(d, bcatCtlOk)->click();
  const uint32_t scanId = d->scanId();
  // The failed eject left ALPHA in: it is catalogued a second time, then ejected.
  ASSERT_TRUE(testui::pumpUntil([&] { return ejects() >= 2; }, 60000));
  EXPECT_EQ(s_->asks, 1);
  bcatStop(scanId);
  std::vector<std::string> paths = s_->startPaths;
  ASSERT_GE(paths.size(), 2u);
  EXPECT_NE(paths[0].find("/ALPHA"), std::string::npos);
  EXPECT_NE(paths[1].find("/ALPHA"), std::string::npos);
  delete d;
}

TEST_F(BatchCatalog, CancelInTheEjectQuestionGivesTheDialogBack) {
  disc("ALPHA", 1);
  insert(0);
  // More failures than the test can use up: had the batch gone on after Cancel, the next eject
  // would fail as well and the count of questions would exceed 1.
  s_->ejectFailures = 5;
  s_->askAnswer = uiAnswerCancel;
  batchCatalogDialog* d = openDialog();
  child<QPushButton>(d, bcatCtlOk)->click();
  const uint32_t scanId = d->scanId();
  // Nobody calls bcatStop here. Both conditions are awaited because the worker's end and the
  // dialog's return are separate steps, and the second needs the UI thread's events.
  ASSERT_TRUE(testui::pumpUntil([&] { return !bcatRunning(scanId) && child<QPushButton>(d, bcatCtlOk)->isEnabled(); },
                                60000));
  EXPECT_EQ(s_->asks, 1);
  EXPECT_EQ(dspPrgOpenWindows(), 0u);
  EXPECT_TRUE(child<QComboBox>(d, bcatCtlDrive)->isEnabled());
  delete d;
}

TEST_F(BatchCatalog, CancelledScanOptionsEndTheWorkerBeforeTheFirstMedium) {
  disc("ALPHA", 1);
  insert(0);
  optSetBool(prfConfirmScanOpts, 1);
  s_->scanOptionsAnswer = stCancelled;
  const uint32_t before = dbCatCount();
  batchCatalogDialog* d = openDialog();
  child<QPushButton>(d, bcatCtlOk)->click();
  const uint32_t scanId = d->scanId();
  // The worker ends by itself at the refused options. The short pump after it lets the progress
  // window go before the windows are counted.
  ASSERT_TRUE(testui::pumpUntil([&] { return !bcatRunning(scanId); }, 10000));
  pump(100);
  EXPECT_EQ(s_->scanOptionAsks, 1);
  EXPECT_EQ(dbCatCount(), before);
  EXPECT_TRUE(s_->ejects.empty());
  EXPECT_EQ(dspPrgOpenWindows(), 0u);
  // The scan options are asked once for the whole batch.
  s_->scanOptionsAnswer = stOk;
  delete d;
  d = openDialog();
  child<QPushButton>(d, bcatCtlOk)->click();
  ASSERT_TRUE(testui::pumpUntil([&] { return ejects() >= 1; }, 60000));
  bcatStop(d->scanId());
  // One question from the cancelled batch and one from this one.
  EXPECT_EQ(s_->scanOptionAsks, 2);
  delete d;
}

TEST_F(BatchCatalog, StopsDuringTheScanTheEjectAndTheWaitEndTheWorkerAndLeaveNothing) {
  disc("ALPHA", 40);
  insert(0);
  // Warm up once, so that the counts below compare like with like.
  batchCatalogDialog* d = openDialog();
  child<QPushButton>(d, bcatCtlOk)->click();
  ASSERT_TRUE(testui::pumpUntil([&] { return ejects() >= 1; }, 60000));
  bcatStop(d->scanId());
  delete d;
  // Qt's pool threads (which its own classes use) come and go by themselves.
  QThreadPool::globalInstance()->setExpiryTimeout(0);
  auto settle = [] {
    QThreadPool::globalInstance()->waitForDone();
    pump(100);
  };
  settle();
  // The baseline is taken after a full batch and with the pool drained, so what the first run
  // opens for good is not taken for a leak.
  const size_t fds = openFds(), tasks = threads();

  // What each stop leaves: a scan stopped in its walk keeps at most its
  // partial catalog (as a cancelled scan does, saved whole); one stopped in
  // the eject has its complete catalog; the wait adds none.
  struct phase {
    const char* name;
    std::function<void()> arrange;
    std::function<bool()> reached;
    uint32_t catalogs;
  };
  // The settings carry over from row to row, so each arrange also undoes what the row before it
  // set. The eject row sleeps 600 ms and then fails: the stop arrives during the sleep, and the
  // failure after it must not lead to a question.
  const phase phases[] = {
      {"during the scan", [&] { insert(0), s_->holdInScan = 1; }, [&] { return s_->heldNow.load() > 0; }, 0},
      {"during the eject", [&] { insert(0), s_->holdInScan = 0, s_->ejectSleepMs = 600, s_->ejectFailures = 1; },
       [&] { return s_->ejecting.load(); }, 1},
      {"while the wait polls an empty drive", [&] { insert(5), s_->ejectSleepMs = 0; }, [&] { return true; }, 0},
  };
  for (const phase& p : phases) {
    SCOPED_TRACE(p.name);
    {
      // Both lists are cleared together because the folder-text hook compares their sizes; a path
      // left over from the last phase would keep the next one from being stored.
      std::lock_guard l(g->lock);
      g->startPaths.clear();
      g->ejects.clear();
      g->asks = 0;
    }
    p.arrange();
    const uint32_t had = dbCatCount();
    d = openDialog();
    child<QPushButton>(d, bcatCtlOk)->click();
    const uint32_t scanId = d->scanId();
    ASSERT_TRUE(testui::pumpUntil(p.reached, 30000));
    // Lets the empty-drive phase, whose condition is true at once, get as far as its wait. In the
    // eject phase it uses 150 of the 600 ms, so the stop still meets a running eject.
    pump(150);
    const auto started = std::chrono::steady_clock::now();
    bcatStop(scanId);
    EXPECT_FALSE(bcatRunning(scanId));
    // Two seconds is bcatStopBoundMs: a stop that gave up on its worker would have taken at least
    // that long.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(s_->asks, 0);  // a stopped batch asks nothing more
    delete d;
    pump(100);
    bool strays = false;
    files(catalogs_, &strays);
    EXPECT_FALSE(strays);
    EXPECT_GE(dbCatCount(), had + p.catalogs);
    EXPECT_LE(dbCatCount(), had + 1);
    for (uint32_t id = had + 1; id <= dbCatCount(); ++id) {
      // Turns a position in the count into a catalog id, counted back from the newest. With 4
      // catalogs before, 5 now and a last id of 12, position 5 gives 12 - (5 - 5) = 12. When the
      // phase added nothing, the loop does not run.
      const uint32_t catId = dbLastCatalogId() - (dbCatCount() - id);
      ASSERT_EQ(dbUnloadCatalog(catId, false, false, nullptr), stOk);
      EXPECT_EQ(lsLoadCatData(catId, true, true), stOk);
      dbUnloadCatalog(catId, false, false, nullptr);
    }
  }
  // Left on, it would hold the last batch in its first folder text, and the eject awaited below
  // would not come.
  s_->holdInScan = 0;
  // No lock is left held: the next batch starts and catalogs.
  settle();
  // Nothing of the batches is left open or running (Qt's own threads may have gone meanwhile).
  EXPECT_LE(openFds(), fds);
  EXPECT_LE(threads(), tasks) << threadNames();
  insert(0);
  d = openDialog();
  child<QPushButton>(d, bcatCtlOk)->click();
  ASSERT_TRUE(testui::pumpUntil([&] { return ejects() >= 1; }, 60000));
  const uint32_t had = dbCatCount();
  bcatStop(d->scanId());
  EXPECT_GE(had, 1u);
  delete d;
}

TEST_F(BatchCatalog, ClosingTheDialogMidScanStopsTheBatch) {
  disc("ALPHA", 5);
  insert(0);
  s_->holdInScan = 1;
  batchCatalogDialog* d = openDialog();
  child<QPushButton>(d, bcatCtlOk)->click();
  const uint32_t scanId = d->scanId();
  ASSERT_TRUE(testui::pumpUntil([&] { return s_->heldNow.load() > 0; }, 30000));
  // The stop runs inside the click, so the batch is over when it returns. The dialog deletes
  // itself on close; d is not used after this, and the scan id was copied beforehand.
  child<QPushButton>(d, bcatCtlCancel)->click();
  EXPECT_FALSE(bcatRunning(scanId));
  pump(100);
  EXPECT_EQ(dspPrgOpenWindows(), 0u);
}

TEST_F(BatchCatalog, OkNeedsADriveAndTheTrayButtonsHandOverItsPosition) {
  insert(5);  // no disc, but the optical drive is listed
  batchCatalogDialog* d = openDialog();
  auto* drives = child<QComboBox>(d, bcatCtlDrive);
  ASSERT_EQ(drives->count(), 1);
  EXPECT_TRUE(child<QPushButton>(d, bcatCtlOk)->isEnabled());
  child<QPushButton>(d, bcatCtlEject)->click();
  child<QPushButton>(d, bcatCtlRetract)->click();
  // Position 0 is the only entry of the drive list, so the buttons pass the combo's data and work
  // without a batch.
  EXPECT_EQ(s_->ejects, (std::vector<uint8_t>{0}));
  EXPECT_EQ(s_->loads, (std::vector<uint8_t>{0}));
  delete d;
  // No removable drive at all: OK stays disabled.
  fake_ = std::make_unique<drvtest::fakeSystem>();
  fake_->block("8:1", "sda", "sda1", false);
  fake_->volume("/", 500 * drvtest::GB, 120 * drvtest::GB);
  fake_->install("25 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n");
  d = openDialog();
  EXPECT_EQ(child<QComboBox>(d, bcatCtlDrive)->count(), 0);
  EXPECT_FALSE(child<QPushButton>(d, bcatCtlOk)->isEnabled());
  // Qt ignores a click on a disabled button, so the scan id stays 0.
  child<QPushButton>(d, bcatCtlOk)->click();
  EXPECT_EQ(d->scanId(), 0u);
  delete d;
}

TEST_F(BatchCatalog, TheFolderComboListsTheTreeAndPreselects) {
  const uint32_t inner = dbTestFolder(trips_, "Summer");
  QComboBox c;
  dspFillChoiceCombo(&c, dspCatFolderChoices(inner));
  // The root and the two folders. A name is indented by two blanks for each level, so Trips has 2
  // and Summer 4.
  ASSERT_EQ(c.count(), 3);
  EXPECT_EQ(c.itemData(0).toUInt(), 0u);
  EXPECT_EQ(c.itemData(1).toUInt(), trips_);
  EXPECT_EQ(c.itemText(1), QStringLiteral("  Trips"));
  EXPECT_EQ(c.itemText(2), QStringLiteral("    Summer"));
  EXPECT_EQ(c.currentIndex(), 2);
  // No folder has this id, so the choice falls back to the root at index 0.
  dspFillChoiceCombo(&c, dspCatFolderChoices(4711));
  EXPECT_EQ(c.currentIndex(), 0);

  // The list pane's token: an item preselects its catalog's folder, an album the root.
  CatHeader h = dbTestHeader();
  h.parentFolderId = inner;
  const uint32_t cat = dbTestAdd(h, {{ceName, "Beach"}});
  wmInit(nullptr);
  const uint32_t pane = wmAddWindow(vkTokenList, paneItemList, 1, nullptr, 5, 1, 0);
  wmRecordForUpdate(pane)->token = Token{tokenKindItem, inner, cat, 3, 0};
  EXPECT_EQ(bcatPreselectedFolder(), inner);
  wmRecordForUpdate(pane)->token = Token{tokenKindAlbum, 1, 7, tokenNoId, 0};
  EXPECT_EQ(bcatPreselectedFolder(), 0u);
  // The catalog's header names Summer as its folder while the token says Trips; the expected Trips
  // shows that the token's own folder is what counts.
  wmRecordForUpdate(pane)->token = Token{tokenKindCatalog, trips_, cat, tokenNoId, 0};
  EXPECT_EQ(bcatPreselectedFolder(), trips_);
  // TearDown does not release the windows, so the test does. The checks since wmInit are EXPECTs,
  // which do not leave the function early.
  wmFree();
}

TEST_F(BatchCatalog, ManyStartsAndStopsOfABatchWhoseMediumNeverArrives) {
  insert(5);
  batchCatalogDialog* d = openDialog();
  // The first batch opens what stays open for the run (the logs, Qt's pool threads): counted after it.
  QThreadPool::globalInstance()->setExpiryTimeout(0);
  child<QPushButton>(d, bcatCtlOk)->click();
  pump(50);
  bcatStop(d->scanId());
  QThreadPool::globalInstance()->waitForDone();
  pump(100);
  const size_t fds = openFds();
  const int rounds = testenv::stressRounds(200);
  for (int i = 0; i < rounds; ++i) {
    child<QPushButton>(d, bcatCtlOk)->click();
    const uint32_t scanId = d->scanId();
    ASSERT_NE(scanId, 0u);
    // Rounds 0, 3, 6 and so on give the worker a few milliseconds to get going; the others stop it
    // straight after the start, so both ends of the start-up are met.
    if (i % 3 == 0) pump(5);
    bcatStop(scanId);
    ASSERT_FALSE(bcatRunning(scanId)) << i;
  }
  QThreadPool::globalInstance()->waitForDone();
  pump(100);
  EXPECT_LE(openFds(), fds);
  EXPECT_EQ(dspPrgOpenWindows(), 0u);
  delete d;
}

TEST_F(BatchCatalog, Screenshots) {
  disc("ALPHA", 1);
  insert(0);
  batchCatalogDialog* d = openDialog();
  d->move(60, 60);
  pump(50);
  testui::saveScreenshot(d, "issue-104-batch-dialog");
  // After the only disc: the wait for the next one.
  child<QPushButton>(d, bcatCtlOk)->click();
  const uint32_t scanId = d->scanId();
  ASSERT_TRUE(testui::pumpUntil([&] { return ejects() >= 1; }, 60000));
  // The only disc is out by now; the pause gives the progress window time to show the wait before
  // it is captured.
  pump(800);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("Dialog126") && w->isVisible()) testui::saveScreenshot(w, "issue-104-waiting");
  bcatStop(scanId);
  delete d;
}

}  // namespace
