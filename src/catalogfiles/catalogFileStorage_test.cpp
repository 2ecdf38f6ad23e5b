/*
 * Runs the temp clean-up, the free-space caches and the storage log on real folders and files made
 * for each test. Ages come from modification times set into the past and from a tick source the
 * test moves on, so nothing has to wait. Hooks supply fixed sizes and count the measurements,
 * which shows whether a figure came from a cache. The caches and the time of the last clean-up
 * belong to the whole process, so the fixture resets them before and after each test.
 */
#include "catalogfiles/catalogFileStorage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "database/dbHooks.h"
#include "logCapture.h"
#include "logPrefs.h"
#include "platform/tempFolder.h"
#include "platform/thisProcess.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/fileEngine.h"
#include "testEnv.h"

namespace {

// Looks at the name itself, so a link counts as there even when its target is gone.
bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Sets the modification time of the name itself (a link is not followed).
void setWritten(const std::string& p, int64_t secondsAgo) {
  timespec t[2];
  ::clock_gettime(CLOCK_REALTIME, &t[1]);
  t[1].tv_sec -= secondsAgo;
  // The access time gets the same value; the clean-up judges by the modification time only.
  t[0] = t[1];
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// Writing stamps the file with the current time, so the age can be set only afterwards.
std::string file(const std::string& folder, const std::string& name, int64_t secondsAgo) {
  std::string p = testenv::writeFile(folder + "/" + name, "x");
  setWritten(p, secondsAgo);
  return p;
}

statusCode clean(const std::string& folder, uint32_t minAge) {
  strBlock f = strFromFileName(folder);
  statusCode st = lsCleanTempFolder(f, minAge);
  memFreeDA(&f);
  return st;
}

class storageTest : public ::testing::Test {
 protected:
  void SetUp() override { lsResetStorageState(); }
  void TearDown() override {
    // TearDown also runs after a failed assertion, so no hook, tick source or option reaches the
    // next test.
    lsSetStorageHooks(nullptr);
    dbSetTickSource(nullptr);
    lsResetStorageState();
    optReleaseRecord();
  }
};

TEST_F(storageTest, CleanUpByNameAndAge) {
  const std::string t = testenv::freshDir("temp");
  const int64_t day = 1440 * 60;
  struct entry {
    const char* name;
    int64_t secondsAgo;
    bool stays;
  } files[] = {
      {"Orvisto-tempfile-young", day - 60, true},  // 1,439 minutes
      {"Orvisto-tempfile-old", day, false},        // 1,440 minutes
      {"orvisto-tempfile-case", 2 * day, true},    // other letter case
      {"Orvisto.file", 2 * day, true},             // that prefix is for folders
      {"hlvTempPrcOut-1.2-3", 2 * day, false},
      {"hlvFFEthumb7.jpg", 2 * day, false},
      {"Orvisto-barcode-1.png", day + 3600, false},
      {"hlvTempTextX", 10, true},
      {"MyOrvisto-tempfile-", 2 * day, true},
      {"unrelated.txt", 2 * day, true},
  };
  for (const entry& e : files) file(t, e.name, e.secondsAgo);
  // A per-thread folder that still holds a file, and an empty one.
  ASSERT_EQ(::mkdir((t + "/Orvisto.11").c_str(), 0700), 0);
  file(t + "/Orvisto.11", "inside", 2 * day);
  // Set after the file inside was made, because a new entry renews its folder's modification time.
  // Now the folder is old enough, and only its content keeps it.
  setWritten(t + "/Orvisto.11", 2 * day);
  ASSERT_EQ(::mkdir((t + "/Orvisto.12").c_str(), 0700), 0);
  setWritten(t + "/Orvisto.12", 2 * day);
  // A link carrying the name goes as itself; its target outside stays.
  const std::string outside = file(testenv::freshDir("outside"), "precious", 2 * day);
  ASSERT_EQ(::symlink(outside.c_str(), (t + "/Orvisto-tempfile-link").c_str()), 0);
  setWritten(t + "/Orvisto-tempfile-link", 2 * day);

  // 1440 minutes are exactly one day, so the "old" file lies on the limit, which already counts as
  // old enough. The folder that cannot be removed does not change the result.
  ASSERT_EQ(clean(t, 1440), stOk);
  for (const entry& e : files) EXPECT_EQ(exists(t + "/" + e.name), e.stays) << e.name;
  EXPECT_TRUE(exists(t + "/Orvisto.11/inside"));
  EXPECT_FALSE(exists(t + "/Orvisto.12"));
  EXPECT_FALSE(exists(t + "/Orvisto-tempfile-link"));
  EXPECT_TRUE(exists(outside));

  ::unlink((t + "/Orvisto.11/inside").c_str());
  // Deleting the file renewed the folder's time; without setting it back the folder would be too
  // young to go.
  setWritten(t + "/Orvisto.11", 2 * day);
  ASSERT_EQ(clean(t, 1440), stOk);
  EXPECT_FALSE(exists(t + "/Orvisto.11"));

  // A folder that cannot be opened is a failure, unlike one in which nothing matches.
  EXPECT_EQ(clean(t + "/missing", 0), stFail);
}

// Any age means: written before this process started, so that what running
// scans still read back stays.
TEST_F(storageTest, AnyAgeSparesWhatThisRunWrote) {
  const std::string t = testenv::freshDir("temp");
  const timespec started = pf::processStartTime();
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  const int64_t sinceStart = now.tv_sec - started.tv_sec;
  // The five extra seconds make up for the fractions dropped from sinceStart and for the time that
  // passes until the file is written.
  file(t, "hlvTempPrcOut-before", sinceStart + 5);
  file(t, "hlvTempPrcOut-now", 0);
  ASSERT_EQ(clean(t, 0), stOk);
  EXPECT_FALSE(exists(t + "/hlvTempPrcOut-before"));
  EXPECT_TRUE(exists(t + "/hlvTempPrcOut-now"));
}

TEST_F(storageTest, TempFoldersAreToldApartByIdentity) {
  logPrefs prefs(0);
  strBlock sys = feGtp(true);
  const std::string privateFolder = strToFileName(sys);
  memFreeDA(&sys);
  ASSERT_FALSE(privateFolder.empty());
  const std::string base = testenv::freshDir("names");
  // The private folder under a second name: cleaned once (and cleaned).
  const std::string alias = base + "/alias";
  ASSERT_EQ(::symlink(privateFolder.c_str(), alias.c_str()), 0);
  prefs.setString(prfCustomTempPath, alias);
  // The paths differ, but link and private folder share device and inode, so one entry is left.
  EXPECT_EQ(lsTempFoldersToClean().size(), 1u);
  // Written under the real name and removed by way of the alias.
  file(privateFolder, "Orvisto-tempfile-a", 2 * 86400);
  EXPECT_EQ(lsCleanTemp(0, 1440), stOk);
  EXPECT_FALSE(exists(privateFolder + "Orvisto-tempfile-a"));
  // A name in other letter case is another folder here.
  ASSERT_EQ(::mkdir((base + "/TMP").c_str(), 0700), 0);
  // Both calls succeed only where the file system tells letter case apart; elsewhere the second
  // would find its name taken.
  ASSERT_EQ(::mkdir((base + "/tmp").c_str(), 0700), 0);
  prefs.setString(prfCustomTempPath, base + "/TMP");
  // These are TMP and the private folder; "tmp" is in neither role and only shows that the two
  // names differ.
  EXPECT_EQ(lsTempFoldersToClean().size(), 2u);
  file(base + "/TMP", "Orvisto-tempfile-b", 2 * 86400);
  // Within the interval nothing is done.
  EXPECT_EQ(lsCleanTemp(1000, 1440), stFail);
  EXPECT_TRUE(exists(base + "/TMP/Orvisto-tempfile-b"));
  EXPECT_EQ(lsCleanTemp(0, 1440), stOk);
  EXPECT_FALSE(exists(base + "/TMP/Orvisto-tempfile-b"));
}

// The private folders of our processes that are gone go; that of a running
// one stays.
TEST_F(storageTest, LeftoversOfProcessesThatAreGone) {
  // The leftover is planted in the folder TMPDIR names, so the variable has to be set for this
  // test.
  const std::string base = std::getenv("TMPDIR");
  // Both processes have their folders before the leftover appears, so only
  // the clean-up can remove it.
  ASSERT_FALSE(pf::privateTempFolder().empty());
  const std::string note = testenv::freshDir("note") + "/folder";
  // The child hands its folder's path back through a file, since the test cannot see its memory.
  // It has to be running still when the clean-up looks.
  testenv::childHolding live([&] {
    testenv::writeFile(note, pf::privateTempFolder());
    return true;
  });
  ASSERT_TRUE(live.ok());
  const std::string childFolder = testenv::readFile(note);
  ASSERT_FALSE(childFolder.empty());
  // A child that has ended and been waited for leaves a process number that no running process
  // holds. Without the wait it would stay a zombie and its number would remain in use.
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string stale = base + "/Orvisto-tmp-" + std::to_string(gone) + "-12345-Ab12Cd";
  ASSERT_EQ(::mkdir(stale.c_str(), 0700), 0);
  testenv::writeFile(stale + "/Orvisto-tempfile-1", "x");
  // The leftover's name has none of the clean-up's prefixes and the folder is not empty, so
  // cleanFolder would leave it. Its going shows that pf::removeStaleTempFolders did the work,
  // although the content was written during this run.
  EXPECT_EQ(lsCleanTemp(0, 0), stOk);
  EXPECT_FALSE(exists(stale));
  EXPECT_TRUE(exists(childFolder));
}

// At file level because the hooks are plain function pointers, to which only lambdas without
// captures convert. The value outlives a block of checks, so it is zeroed before each count.
std::atomic<int> g_measured{0};
uint32_t g_tick = 1000;

TEST_F(storageTest, SpaceCachesMeasureOnceWithin20Seconds) {
  lsStorageHooks h{};
  // The linked path gets a figure of its own, so the result tells which path was measured.
  h.freeSpace = [](const strBlock& path, uint64_t* total, uint64_t* free) -> statusCode {
    ++g_measured;
    *total = 1000000;
    *free = strView(path).find(u"linked") != std::u16string_view::npos ? 7777 : 4242;
    return stOk;
  };
  h.linkedFolderPath = [](uint32_t id, strBlock* path) {
    if (id != 5) return false;
    *path = strFromView(u"/media/linked/catalogs");
    return true;
  };
  lsSetStorageHooks(&h);
  dbSetTickSource([] { return g_tick; });
  strBlock root = strFromFileName(testenv::freshDir("catalogs"));
  optSetString(RootCatFolder, root, 0);
  memFreeDA(&root);

  g_measured = 0;
  // Asks for a fresh figure but stores it too, which the next call depends on.
  EXPECT_EQ(lsFolderFreeSpace(0, false), 4242u);
  // 19,999 is the greatest age still taken from the cache.
  g_tick += 19999;
  EXPECT_EQ(lsFolderFreeSpace(0, true), 4242u);
  EXPECT_EQ(g_measured, 1);
  EXPECT_EQ(lsFolderFreeSpace(0, false), 4242u);  // a fresh measurement asked for
  EXPECT_EQ(g_measured, 2);
  // Counted from the second measurement, which renewed the entry; at exactly 20,000 it has
  // expired.
  g_tick += 20000;
  EXPECT_EQ(lsFolderFreeSpace(0, true), 4242u);
  EXPECT_EQ(g_measured, 3);
  // A folder in a linked folder is measured at its access path, never cached;
  // another folder at the catalog folder.
  EXPECT_EQ(lsFolderFreeSpace(5, true), 7777u);
  EXPECT_EQ(lsFolderFreeSpace(5, true), 7777u);
  EXPECT_EQ(lsFolderFreeSpace(6, true), 4242u);
  // Three more than before: two for folder 5 and one for folder 6, which does not read the cache
  // although the entry is fresh.
  EXPECT_EQ(g_measured, 6);

  g_measured = 0;
  // The temp folder has a cache of its own, still empty here: the first call measures, the second
  // reuses the figure, the third is told to measure, which makes two.
  EXPECT_EQ(lsTempFreeSpace(true), 4242u);
  EXPECT_EQ(lsTempFreeSpace(true), 4242u);
  EXPECT_EQ(lsTempFreeSpace(false), 4242u);
  EXPECT_EQ(g_measured, 2);

  h.freeSpace = [](const strBlock&, uint64_t*, uint64_t*) -> statusCode { return stFail; };
  lsSetStorageHooks(&h);
  // With true the fresh 4242 would come from the cache and hide the failure.
  EXPECT_EQ(lsTempFreeSpace(false), 0u);
}

TEST_F(storageTest, StorageLogLines) {
  lsStorageHooks h{};
  // Fixed sizes make the values at the end of each line predictable; the log groups the digits, so
  // 5000 appears as 5.000.
  h.freeSpace = [](const strBlock&, uint64_t* total, uint64_t* free) -> statusCode {
    *total = 5000;
    *free = 3000;
    return stOk;
  };
  // The temp folder's file test fails.
  h.canWriteIn = [](const strBlock& folder) {
    strBlock t = feGtp(false);
    bool temp = strView(t) == strView(folder);
    memFreeDA(&t);
    return !temp;
  };
  lsSetStorageHooks(&h);
  const std::string rcf = testenv::freshDir("catalogs");
  strBlock root = strFromFileName(rcf);
  optSetString(RootCatFolder, root, 0);
  memFreeDA(&root);
  strBlock t = feGtp(false);
  const std::string temp = strToFileName(t);
  memFreeDA(&t);

  logCapture log(1);
  lsLogStorage();
  EXPECT_TRUE(log.has("cfs: RCF: " + rcf + " : 5.000 : 3.000 ;"));
  EXPECT_FALSE(log.has("cfs: appData: "));  // level 2
  log.setLevel(2);
  lsLogStorage();
  std::vector<std::string> lines;
  for (const std::string& l : log.all())
    if (l.find("cfs: ") != std::string::npos) lines.push_back(l);
  // The capture still holds the catalog folder's line from the first call at level 1, so lines[0]
  // is that one and the four of the second call follow from index 1.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[1].find("cfs: RCF: " + rcf), std::string::npos);
  EXPECT_NE(lines[2].find("cfs: appData: /"), std::string::npos);
  EXPECT_NE(lines[2].find("/Orvisto"), std::string::npos);
  EXPECT_NE(lines[3].find("cfs: localAppData: /"), std::string::npos);
  // Two spaces, because the label ends with one and the read-only mark begins with another.
  EXPECT_NE(lines[4].find("cfs: temp:  (read-only!) " + temp + " : 5.000 : 3.000"), std::string::npos);
}

}  // namespace
