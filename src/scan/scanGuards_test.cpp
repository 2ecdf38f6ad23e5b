/*
 * Exercises the scan guards on a hand-filled ScanRecord, with the drives, the generator and the
 * clock replaced by hooks. A test sets the free space or the preview bytes, calls a guard, then
 * checks the status, the switches left in the form, the captured log and the counters the hooks
 * keep. The hooks and the options outlive a single test, so SetUp installs fresh ones and TearDown
 * takes them out again. Within a test the calls build on each other, because the guards remember
 * in the record what they have already done.
 */
#include "scan/scanGuards.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "catalogfiles/catalogFileStorage.h"
#include "database/dbHooks.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsSave.h"
#include "scan/scanHooks.h"
#include "system/fileEngine.h"
#include "testEnv.h"

namespace {

// The generator hooks are plain function pointers, so their lambdas cannot capture the fixture;
// what the fakes share with the tests lives at namespace scope.
std::atomic<uint64_t> g_tempFree{0};
std::atomic<int> g_measured{0};
// Must not start at 0, which scnCheckFreeSpace takes as no tick stored yet.
std::atomic<uint32_t> g_now{1000};
std::atomic<int> g_restarts{0};
bool g_writable[2] = {true, true};  // temp folder, catalog folder

class guardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    lsResetStorageState();
    g_measured = 0;
    g_restarts = 0;
    g_writable[0] = g_writable[1] = true;
    lsStorageHooks h{};
    // The temp drive has g_tempFree bytes, the catalog folder's drive plenty.
    h.freeSpace = [](const strBlock& path, uint64_t* total, uint64_t* free) -> statusCode {
      strBlock t = feGtp(false);
      // The fake tells the two drives apart by path: the temp folder in effect gets g_tempFree,
      // any other path counts as the catalog's drive. Only temp measurements are counted.
      const bool temp = strView(t) == strView(path);
      memFreeDA(&t);
      if (temp) ++g_measured;
      *total = 64000000000ull;
      *free = temp ? g_tempFree.load() : 10000000000ull;
      return stOk;
    };
    h.canWriteIn = [](const strBlock& folder) {
      strBlock t = feGtp(false);
      const bool temp = strView(t) == strView(folder);
      memFreeDA(&t);
      return g_writable[temp ? 0 : 1];
    };
    lsSetStorageHooks(&h);
    scnGeneratorHooks g{};
    g.restartGenerator = [](uint32_t, const scanForm& f) -> statusCode {
      ++g_restarts;
      return f.imgPreviews ? stFail : stOk;
    };
    scnSetGeneratorHooks(&g);
    dbSetTickSource([] { return g_now.load(); });
    strBlock root = strFromFileName(testenv::freshDir("catalogs"));
    optSetString(RootCatFolder, root, 0);
    memFreeDA(&root);
    // The record only points to the fixture's store, which TearDown frees.
    r.own = &own;
    r.form.textPreviews = r.form.scnXpdfReadContent = r.form.imgInfos = r.form.movieInfos = r.form.mp3Tags = 1;
    // Above 1,000, so the text previews have all their steps still to go.
    r.form.textPreviewSize = 2000;
    r.form.imgPreviews = r.form.moviePreviews = r.form.scnXpdfReadThumbnail = 1;
  }
  void TearDown() override {
    scanOwnedFree(&own);
    lsSetStorageHooks(nullptr);
    scnSetGeneratorHooks(nullptr);
    dbSetTickSource(nullptr);
    optLimitLoggingLevelForRun(0xFFFFFFFFu);
    optReleaseRecord();
  }
  // An estimate of exactly that many bytes.
  void estimate(uint64_t bytes) { r.previewBytes = bytes - 144; }

  // No test adds items, so the store contributes nothing to the estimate and previewBytes alone
  // sets it: a total of 4,000,000,000 takes 3,999,999,856 preview bytes.
  scanOwned own;
  ScanRecord r{};
};

TEST_F(guardTest, SizeGuard) {
  logCapture log(1);
  estimate(scnGuardRefuse + 1);
  r.extendedFormat = 1;
  EXPECT_EQ(scnSizeGuard(&r), stOk);  // the 64-bit format has no limit
  EXPECT_FALSE(r.sizeGuardDone);
  r.extendedFormat = 0;

  estimate(scnGuardSwitchOff - 1);
  EXPECT_EQ(scnSizeGuard(&r), stOk);
  EXPECT_FALSE(r.sizeGuardDone);
  estimate(scnGuardSwitchOff);
  EXPECT_EQ(scnCatalogSizeEstimate(r), scnGuardSwitchOff);
  // Relief restarts a generator only when both fields are set.
  r.useGenerator = 1;
  r.generatorId = 3;
  EXPECT_EQ(scnSizeGuard(&r), stOk);
  EXPECT_TRUE(r.sizeGuardDone && r.reliefActive);
  EXPECT_FALSE(r.form.textPreviews || r.form.textPreviewSize || r.form.scnXpdfReadContent || r.form.imgInfos ||
               r.form.movieInfos || r.form.mp3Tags);
  EXPECT_FALSE(r.form.imgPreviews || r.form.moviePreviews || r.form.scnXpdfReadThumbnail);
  EXPECT_EQ(g_restarts, 1);  // the generator restarted without previews
  EXPECT_TRUE(log.has("Shutting down metadata engines to stay inside 4GB : 4.000.000.000 : 4.000.000.000 ;"));
  // Still within the switch-off range, but sizeGuardDone ends the call before anything is logged
  // again.
  EXPECT_EQ(scnSizeGuard(&r), stOk);
  EXPECT_EQ(log.count("to stay inside 4GB"), 1u);
  estimate(scnGuardRefuse);
  EXPECT_EQ(scnSizeGuard(&r), stNoMemory);
  EXPECT_EQ(scnSizeGuard(&r), stNoMemory);
  EXPECT_EQ(g_restarts, 1);
}

TEST_F(guardTest, ReliefByAFullPreviewSection) {
  logCapture log(1);
  EXPECT_EQ(scnBlobRelief(&r, stNoBuffer), stOk);
  EXPECT_TRUE(r.reliefActive && r.sizeGuardDone);
  EXPECT_EQ(log.count("scn: BLOBrelief. not all previews could be stored! commencing dry-run operation. ("), 1u);
  EXPECT_EQ(log.count("Shutting down thumbnail metadata engines to stay safely inside 4GB"), 1u);
  // Stopped by reliefActive, so the log counts stay at one.
  scnBlobRelief(&r, stNoBuffer);
  EXPECT_EQ(log.count("commencing dry-run operation"), 1u);
  EXPECT_EQ(g_restarts, 0);  // no generator in this scan
}

TEST_F(guardTest, TextPreviewSteps) {
  logCapture log(1);
  const uint32_t steps[] = {1000, 256, 0};
  for (uint32_t want : steps) {
    scnDialDownTextPreview(&r);
    EXPECT_EQ(r.form.textPreviewSize, want);
  }
  EXPECT_FALSE(r.form.textPreviews || r.form.scnXpdfReadContent);
  EXPECT_EQ(log.count("dialling down txtPreviewSize because of insufficient memory..."), 3u);
  ScanRecord small{};
  small.form.textPreviews = 1;
  small.form.textPreviewSize = 100;
  // 100 is below the lowest step: the size stays and nothing is logged, yet the record is marked
  // as dialled.
  scnDialDownTextPreview(&small);
  EXPECT_EQ(small.form.textPreviewSize, 100u);
  EXPECT_TRUE(small.form.textPreviews && small.textPreviewDialled);
  EXPECT_EQ(log.count("dialling down"), 3u);
  // A QuickUpdate switches them off at once.
  ScanRecord update{};
  update.isUpdate = update.form.useQuickUpdate = update.form.textPreviews = 1;
  update.form.textPreviewSize = 2000;
  scnDialDownTextPreview(&update);
  EXPECT_EQ(update.form.textPreviewSize, 0u);
}

TEST_F(guardTest, PlentyOfTempSpaceIsCheckedOnce) {
  g_tempFree = 40000000000ull;
  logCapture log(1);
  EXPECT_EQ(scnCheckFreeSpace(&r), stOk);
  EXPECT_FALSE(r.tempWatch);
  EXPECT_TRUE(log.has("scn: checked necessary freeSpace. : 40.000.000.000 : "));
  // Taken after the first check, so growth up to 30,000,000,000 bytes must not add a single
  // measurement.
  const int after = g_measured;
  for (uint64_t grown : {1000000000ull, 5000000000ull, 30000000000ull}) {
    r.previewBytes = grown;
    EXPECT_EQ(scnCheckFreeSpace(&r), stOk);
  }
  EXPECT_EQ(g_measured, after);
}

TEST_F(guardTest, WatchedTempDrive) {
  g_tempFree = 3000000000ull;
  EXPECT_EQ(scnCheckFreeSpace(&r), stOk);
  EXPECT_TRUE(r.tempWatch);
  EXPECT_EQ(r.tempCheckStep, 500000000u);
  const int after = g_measured;
  // One byte short of the 500,000,000 step, so the drive is not measured; the next byte makes the
  // check due.
  r.previewBytes = 499999999;
  EXPECT_EQ(scnCheckFreeSpace(&r), stOk);
  EXPECT_EQ(g_measured, after);
  r.previewBytes = 500000000;
  EXPECT_EQ(scnCheckFreeSpace(&r), stOk);
  EXPECT_EQ(g_measured, after + 1);

  const struct {
    uint64_t free;
    uint32_t step;
  } steps[] = {{4000000001ull, 1000000000u}, {2000000001ull, 500000000u}, {1000000001ull, 200000000u},
               {500000001ull, 100000000u},   {220000001ull, 50000000u},   {120000001ull, 20000000u},
               {120000000ull, 10000000u}};
  // Six entries lie one byte above a limit; the last lies exactly on 120,000,000 and must fall to
  // the smallest step.
  for (const auto& s : steps) EXPECT_EQ(scnFreeSpaceStep(s.free), s.step) << s.free;
}

TEST_F(guardTest, TempDriveFillingUp) {
  optSetInt(prfLoggingLevel, 3);
  logCapture log(1);
  g_tempFree = 1000000000ull;
  ASSERT_EQ(scnCheckFreeSpace(&r), stOk);
  // 90,000,000 free: relief, the scan goes on (its catalog folder has room).
  g_tempFree = 90000000ull;
  // The check at 1,000,000,000 free set a step of 100,000,000, so this growth makes the next one
  // due.
  r.previewBytes = 300000000;
  EXPECT_EQ(scnCheckFreeSpace(&r), stOk);
  EXPECT_TRUE(r.reliefActive);
  EXPECT_TRUE(log.has("scn: tempDrive is filling up. Shutting down metadata engines"));
  EXPECT_EQ(optGetInt(prfLoggingLevel), 3u);
  // 80,000,000: text previews down, the logging level to 1 for this run only.
  g_tempFree = 80000000ull;
  // Growing by exactly the current step is enough, as the comparison includes equality.
  r.previewBytes += r.tempCheckStep;
  scnCheckFreeSpace(&r);
  EXPECT_EQ(r.form.textPreviewSize, 1000u);
  EXPECT_EQ(optGetInt(prfLoggingLevel), 1u);
  ASSERT_EQ(optSave(), stOk);
  optReleaseRecord();
  // A limit above any level lifts the one set for the run; with it in place the read below could
  // not show the stored 3.
  optLimitLoggingLevelForRun(0xFFFFFFFFu);
  EXPECT_EQ(optGetInt(prfLoggingLevel), 3u);  // the stored option kept its value
  // 60,000,000: the scan stops.
  g_tempFree = 60000000ull;
  r.previewBytes += r.tempCheckStep;
  EXPECT_EQ(scnCheckFreeSpace(&r), stTempDriveFull);
  EXPECT_TRUE(r.stopScan);

  // Levels 0 and 1 are left.
  for (uint32_t level : {0u, 1u}) {
    optSetInt(prfLoggingLevel, level);
    ScanRecord s{};
    // Set by hand to skip the start check: with a step of 1 and 10 preview bytes the check is due
    // at once.
    s.tempWatch = 1;
    s.tempCheckStep = 1;
    s.previewBytes = 10;
    g_tempFree = 70000000ull;
    scnCheckFreeSpace(&s);
    EXPECT_EQ(optGetInt(prfLoggingLevel), level);
  }
}

// An unattended update of a catalog with previews stops being lenient.
TEST_F(guardTest, UnattendedUpdateEndsOnAFillingDrive) {
  r.isUpdate = r.unattended = 1;
  r.oldContentMarks[scnMarkBlobs] = 1;
  // No reason to be lenient applies: 100,000,000 preview bytes are not above 550,000,000, 50
  // previews not above 110, and no items are recorded against 1,000 old files.
  r.oldPreviewBytes = 500000000;
  r.oldPreviewCount = 100;
  r.oldFileCount = 1000;
  r.previewBytes = 100000000;
  r.previewCount = 50;
  r.oldContentMarks[scnMarkRelieved] = 1;  // relieved before: nothing may be ignored
  r.tempWatch = 1;
  r.tempCheckStep = 1;
  g_tempFree = 95000000ull;
  EXPECT_EQ(scnCheckFreeSpace(&r), stTempDriveFilling);
}

TEST_F(guardTest, Environment) {
  EXPECT_EQ(scnCheckEnvironment(r), stOk);
  g_writable[0] = false;
  EXPECT_EQ(scnCheckEnvironment(r), stTempReadOnly);
  r.form.imgPreviews = r.form.moviePreviews = 0;  // the temp folder is asked only for previews
  EXPECT_EQ(scnCheckEnvironment(r), stOk);
  // The temp folder is still read-only here, but with previews off only the catalog folder
  // decides.
  g_writable[1] = false;
  EXPECT_EQ(scnCheckEnvironment(r), stCatalogFolderReadOnly);
}

}  // namespace
