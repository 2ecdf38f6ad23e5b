/*
 * Runs the log's turnover, packing and archive pruning on real files and judges them by what is
 * left on disk. The fixture fixes the time zone and supplies one extra archive entry. The tests
 * then bring a log over its size limit or plant a moved-aside one, call logTurnover, and inspect
 * the zip with unzip. File times are set by hand because they end up in archive names and decide
 * what pruning removes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "logPrefs.h"
#include "core/conversion.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/xdgFolders.h"
#include "platform/zipWriter.h"
#include "system/debug.h"
#include "testEnv.h"

namespace {

// ASSERT_EQ in a void helper returns from the helper only, so after a failure here the calling
// test still runs on.
void setTime(const std::string& path, time_t t) {
  timespec ts{t, 0};
  bool left = false;
  ASSERT_EQ(pf::setPathTimes(path.c_str(), nullptr, &ts, &left), 0u) << path;
}

// Builds the time in the process's own zone, with seconds at 0. An isdst of -1 lets mktime work
// out daylight saving itself.
time_t localTime(int year, int month, int day, int hour, int minute) {
  struct tm tm {};
  tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day, tm.tm_hour = hour, tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Extends an empty file to the wanted length without writing that much data, so a log of
// 44,000,001 bytes costs almost no time to make.
void sparse(const std::string& path, uint64_t size) {
  testenv::writeFile(path, "");
  pf::fileHandle fd = pf::noFile;
  ASSERT_EQ(pf::openFile(path.c_str(), pf::openReadWrite, &fd), 0u);
  ASSERT_EQ(pf::truncateFile(fd, size), 0u);
  pf::closeFile(fd);
}

// The turnover keeps the time of its last packing for the life of the process,
// as the sync thread relies on: each test expects a process of its own (ctest
// runs every test alone).
class Turnover : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // A skip in SetUp also keeps the test body from running, so no test meets a missing unzip
    // halfway through.
    if (!testenv::haveTool("unzip")) GTEST_SKIP() << "unzip is not installed";
    // Adds one entry of its own to the archive. The array is static, so the lambda needs no
    // capture, and sizeof minus 1 leaves out the terminating zero: 6 bytes.
    prefs_.setConfigFiles([](void* zip) {
      static const char labels[] = "labels";
      pf::zipAddMemory(static_cast<pf::zipArchive*>(zip), labels, sizeof labels - 1, "OrvistoItemLabels.txt");
    });
  }
  // The generator's logs and the auto-update log beside the events log.
  void companions() {
    // The first three files must be packed with the log. The fourth is a decoy: the exact entry
    // list in the first test fails if it gets in.
    testenv::writeFile(folder_ + "/FennickEvents.log", "generator");
    testenv::writeFile(folder_ + "/previousFennickEvents.log", "previous generator");
    testenv::writeFile(folder_ + "/hlvAutoUpdate.log", "auto-update");
    testenv::writeFile(folder_ + "/notes.log", "not packed");
  }
  logPrefs prefs_{1};
  // Must stay declared before log_, which is built from it; members are initialised in the order
  // of their declaration.
  std::string folder_ = pf::stateHome() + "/Orvisto";
  std::string log_ = folder_ + "/OrvistoEvents.log";
};

TEST_F(Turnover, OversizedLogAtStartIsPackedIntoThePreviousArchive) {
  companions();
  // One byte over the limit: a log of exactly 44,000,000 bytes is left in place when it is opened.
  sparse(log_, 44000001);
  // Must be replaced, not added to: the entry list below has no room for anything from it.
  testenv::writeFile(folder_ + "/previousOrvistoEvents.zip", "an older archive");
  logMsg(logNormal, "start", 0, 0, LOGSRC, __LINE__);  // opening moves the log aside
  ASSERT_TRUE(pf::pathExists((folder_ + "/hlv.sik.log").c_str()));

  EXPECT_EQ(logTurnover(0), 0);
  const std::string zip = folder_ + "/previousOrvistoEvents.zip";
  // The order counts too: the moved-aside log comes first under its usual name, and the entry from
  // the callback comes last.
  EXPECT_EQ(testenv::zipEntries(zip), (std::vector<std::string>{"OrvistoEvents.log", "FennickEvents.log",
                                                      "previousFennickEvents.log", "hlvAutoUpdate.log",
                                                      "OrvistoItemLabels.txt"}));
  std::string listing;
  testenv::run({"unzip", "-l", zip}, &listing);
  // The listing gives unpacked sizes, so finding this number shows that the log went in at full
  // length.
  EXPECT_NE(listing.find("44000001"), std::string::npos) << listing;
  struct stat st {};
  ASSERT_EQ(::stat(zip.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(pf::pathExists((folder_ + "/hlv.sik.log").c_str()));
  // Nothing is pending any more: a second call packs nothing.
  ASSERT_EQ(pf::deleteFile(zip.c_str()), 0u);
  EXPECT_EQ(logTurnover(0), 0);
  EXPECT_FALSE(pf::pathExists(zip.c_str()));
}

TEST_F(Turnover, KeptArchivesGetDatedNames) {
  // With this setting on, archives are expected under dated names instead of the single
  // previousOrvistoEvents.zip.
  prefs_.setBool(444, true);
  prefs_.setLevel(2);
  companions();
  // Opens the live log before the leftover exists, so it is the turnover, not the opening, that
  // comes upon hlv.sik.log.
  logMsg(logNormal, "running", 0, 0, LOGSRC, __LINE__);
  // A moved-aside log left by a run that ended before packing, and the
  // previous archive of the time before archives were kept.
  testenv::writeFile(folder_ + "/hlv.sik.log", "left over");
  // The file's time becomes the archive's name as two digits each for year, month, day, hour and
  // minute: 2023-05-06 07:08 gives 2305060708. This relies on the UTC zone set by the fixture.
  setTime(folder_ + "/hlv.sik.log", localTime(2023, 5, 6, 7, 8));
  testenv::writeFile(folder_ + "/previousOrvistoEvents.zip", "previous archive");
  setTime(folder_ + "/previousOrvistoEvents.zip", localTime(2022, 1, 2, 3, 4));

  EXPECT_EQ(logTurnover(240), 0);
  EXPECT_EQ(testenv::readFile(folder_ + "/archived.OrvistoEvents.2201020304.zip"), "previous archive");
  EXPECT_FALSE(pf::pathExists((folder_ + "/previousOrvistoEvents.zip").c_str()));
  const std::string zip = folder_ + "/archived.OrvistoEvents.2305060708.zip";
  // The leftover log, the three companions and the labels entry make five.
  ASSERT_EQ(testenv::zipEntries(zip).size(), 5u);
  EXPECT_EQ(testenv::zipEntries(zip)[0], "OrvistoEvents.log");
  std::string packed;
  testenv::run({"unzip", "-p", zip, "OrvistoEvents.log"}, &packed);
  EXPECT_EQ(packed, "left over");
  EXPECT_FALSE(pf::pathExists((folder_ + "/hlv.sik.log").c_str()));
  // The notice belongs in the live log, which stays in use while the leftover is packed.
  EXPECT_NE(testenv::readFile(log_).find("found previous archived logfile. finishing rollover & packing..."),
            std::string::npos);
}

TEST_F(Turnover, ALogGrownPastTheLimitStartsAFreshOneWithHeaders) {
  prefs_.setBool(444, true);
  // The log has to be open before it grows; otherwise the check made on opening would move it
  // aside and the turnover would not be what is tested.
  logMsg(logNormal, "before", 0, 0, LOGSRC, __LINE__);
  pf::fileHandle fd = pf::noFile;
  ASSERT_EQ(pf::openFile(log_.c_str(), pf::openReadWrite, &fd), 0u);
  ASSERT_EQ(pf::truncateFile(fd, 44000001), 0u);
  pf::closeFile(fd);

  EXPECT_EQ(logTurnover(0), 0);
  std::string fresh = testenv::readFile(log_);
  EXPECT_EQ(fresh.find("before"), std::string::npos);
  EXPECT_NE(fresh.find("-------  Orvisto logfile turnover, logLvl 1/1, uptime 0h00m"), std::string::npos);
  EXPECT_NE(fresh.find("-------  version 7.8.7.714 / 16 / 714 - 64bit, PID "), std::string::npos);
  std::vector<pf::folderEntry> archives;
  // A pattern is needed because the name carries a time the test does not know beforehand.
  pf::listFolder(folder_.c_str(), &archives, false, "archived.OrvistoEvents.*.zip");
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(testenv::zipEntries(folder_ + "/" + archives[0].name).front(), "OrvistoEvents.log");
}

TEST_F(Turnover, TheMovedAsideLogStaysWhenTheArchiveCannotBeWritten) {
  sparse(log_, 44000001);
  logMsg(logNormal, "start", 0, 0, LOGSRC, __LINE__);
  const std::string zip = folder_ + "/previousOrvistoEvents.zip";
  // A folder under the archive's name makes writing the zip fail whatever rights the test runs
  // with.
  ASSERT_EQ(pf::makeFolder(zip.c_str()), 0u);  // in the archive's way
  EXPECT_NE(logTurnover(0), 0);
  pf::fileInfo info;
  ASSERT_EQ(pf::infoOfPath((folder_ + "/hlv.sik.log").c_str(), &info), 0u);
  // The full size shows that a failed packing costs no log data; the moved-aside file may go only
  // once the archive is written.
  EXPECT_EQ(info.size, 44000001u);

  ASSERT_EQ(pf::removeFolder(zip.c_str()), 0u);
  EXPECT_EQ(logTurnover(0), 0);  // still pending: packed now
  EXPECT_EQ(testenv::zipEntries(zip).front(), "OrvistoEvents.log");
  EXPECT_FALSE(pf::pathExists((folder_ + "/hlv.sik.log").c_str()));
}

TEST_F(Turnover, PruningAtTheMinuteLimit) {
  const std::string folder = testenv::freshDir("archives");
  prefs_.setPath(folder + "/OrvistoEvents.log", folder);
  prefs_.setBool(444, true);
  EXPECT_EQ(logPruneArchives(0, 0), -1);  // removing is off
  prefs_.setBool(445, true);
  EXPECT_EQ(logPruneArchives(0, 0), -1);  // no archive at all

  const std::string kept = folder + "/archived.OrvistoEvents.2201010000.zip";
  const std::string old = folder + "/archived.OrvistoEvents.2201010001.zip";
  const std::string other = folder + "/other.zip";
  // Retried when the minute turns between setting the times and pruning.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Written anew on each attempt, since the pass before may have removed one of them.
    for (const std::string& p : {kept, old, other}) testenv::writeFile(p, "zip");
    const time_t now = std::time(nullptr);
    const time_t minuteStart = now - now % 60;
    const rwTime minuteBefore = cnvNowRwTime(true);
    // The limit is 31,680 minutes, or 22 days. The extra 30 seconds put each file mid-minute, so
    // dropping the seconds gives an age of exactly 31,680 minutes here, which is kept, and 31,681
    // for the next file, which is removed.
    setTime(kept, minuteStart - 31680 * 60 + 30);
    setTime(old, minuteStart - 31681 * 60 + 30);
    // Far older than the limit, but its name does not have the archive form, so pruning must leave
    // it.
    setTime(other, minuteStart - 40000 * 60);
    EXPECT_EQ(logPruneArchives(0, 0), 0);
    // If the minute turned, the ages may be one higher than planned and the checks below would
    // mean nothing, so the files are set up again.
    if (cnvNowRwTime(true) != minuteBefore) continue;
    EXPECT_TRUE(pf::pathExists(kept.c_str()));
    EXPECT_FALSE(pf::pathExists(old.c_str()));
    EXPECT_TRUE(pf::pathExists(other.c_str()));
    break;
  }
  EXPECT_EQ(logPruneArchives(0, 1440), -1);  // too early for the next pass
}

}  // namespace
