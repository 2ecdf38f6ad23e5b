/*
 * Runs the exports, archives, pruning, packing and flushing against real files in the log and data
 * folders, then checks what is left on disk and which entries the zips hold. The fixture empties
 * the log folder before a test, so counts of files found there start from zero. Code outside the
 * options is replaced through hook structures of captureless lambdas, which can reach only globals
 * and statics; that is why the shared folder, the recorded calls and the running flag have static
 * storage. Tests that compare names or ages made from the clock first step away from the end of
 * the minute.
 */
#include "prefs/optionsConfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/conversion.h"
#include "logCapture.h"
#include "platform/xdgFolders.h"
#include "prefs/prefsEnv_test.h"

namespace {

namespace fs = std::filesystem;

// The files of the folder whose names begin with the prefix.
std::vector<std::string> filesStarting(const std::string& folder, const std::string& prefix) {
  // The iterator throws when the folder does not exist and gives no fixed order, so callers check
  // the count before they use the first match. Calling rfind from position 0 tests the beginning
  // of the name only, with case respected.
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().string());
  return found;
}

std::string logFolder() { return pf::stateHome() + "/Orvisto"; }
std::string dataFolder() { return pf::dataHome() + "/Orvisto"; }

// Waits while the minute is about to turn, so that names made of the time
// agree.
void awayFromTheMinutesEnd() {
  while (std::time(nullptr) % 60 >= 55) std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// The order in SetUp matters: the logs are closed before their folder is removed, because on Linux
// an open descriptor would go on writing into a deleted file and the tests would find no log under
// its name.
class Config : public prefsTest {
 protected:
  void SetUp() override {
    prefsTest::SetUp();
    // GTEST_SKIP returns from SetUp at once, so without the tool neither the clean-up below nor
    // the test body runs.
    if (!testenv::haveTool("unzip")) GTEST_SKIP() << "unzip is not installed";
    logCloseAll();
    fs::remove_all(logFolder());
    fs::create_directories(logFolder());
    optRegisterUpcalls();
  }
};

TEST_F(Config, ExportsOfOneMinuteShareTheirName) {
  awayFromTheMinutesEnd();
  strBlock a{}, b{};
  EXPECT_EQ(optExportText(&a), 0);
  EXPECT_EQ(optExportText(&b), 0);
  const std::string first = strToFileName(a), second = strToFileName(b);
  memFreeDA(&a);
  memFreeDA(&b);
  EXPECT_EQ(first, second);
  // The expected name is computed after both exports, so all three readings of the clock must fall
  // in one minute. Starting before second 55 leaves at least five seconds for that.
  EXPECT_EQ(first, logFolder() + "/OrvistoPrefs." + std::to_string(cnvNowRwTime(true)) + ".txt");
  EXPECT_EQ(testenv::readFile(first).rfind("Orvisto settings export 1", 0), 0u);

  // Moving the log path moves the export as well. The null argument shows that the path need not
  // be asked for, so the file is looked up by its prefix.
  const std::string custom = testenv::freshDir("custom logs");
  strBlock path = strFromFileName(custom + "/mine.log");
  optSetString(prfLogFilePath, path, 0);
  memFreeDA(&path);
  EXPECT_EQ(optExportText(nullptr), 0);
  EXPECT_EQ(filesStarting(custom, "OrvistoPrefs.").size(), 1u) << "beside the custom log";
}

// Fake vocabularies: their paths and saves, recorded.
std::vector<std::string> g_calls;
// Read by the path lambdas at the time they are called, so a test must set it before it makes an
// archive.
std::string g_shared;

// The save hooks append a word to g_calls, which records both that they ran and in which order.
// Clearing the list first keeps calls of an earlier test out of the comparison.
void registerVocabularies() {
  g_calls.clear();
  prefsVocabularyHooks v{};
  v.keywordsSharedPath = [] { return strFromFileName(g_shared + "/Keywords.txt"); };
  v.peopleSharedPath = [] { return strFromFileName(g_shared + "/Persons.txt"); };
  v.annotationsListPath = [] { return strFromFileName(g_shared + "/XMPAnnotationFieldNames.xml"); };
  v.saveKeywords = [] { g_calls.push_back("keywords"); };
  v.savePeopleShared = [] { g_calls.push_back("people"); };
  v.saveAnnotations = [] { g_calls.push_back("annotations"); };
  setPrefsVocabularyHooks(&v);
  prefsScanHooks s{[] { g_calls.push_back("autoUpdateList"); }};
  setPrefsScanHooks(&s);
  prefsFindHooks f{[] { return strFromFileName(dataFolder() + "/Orvisto.LastUsedDuplicateSearch.xml"); }};
  setPrefsFindHooks(&f);
}

TEST_F(Config, TheArchiveHoldsWhatExistsInItsOrder) {
  g_shared = testenv::freshDir("shared");
  registerVocabularies();
  // Persons.txt is left out although its hook returns a path for it: the archive must pass over a
  // file that does not exist, and the expected list below has no such entry.
  for (const char* f : {"Keywords.txt", "XMPAnnotationFieldNames.xml"}) testenv::writeFile(g_shared + "/" + f, f);
  for (const char* f : {"Keywords.bkp.txt", "qestPeopleList.sik.xml", "hlvAutoUpdateList.xml",
                        "XMPAnnotationFieldNames.old.xml", "HolmvaneLastUsed.query", "Orvisto.LastUsedDuplicateSearch.xml"})
    testenv::writeFile(dataFolder() + "/" + f, f);
  testenv::writeFile(logStatsPath(), "statistics");
  logCapture capture(2);
  optRegisterUpcalls();
  optSetInt(prfLoggingLevel, 2);
  EXPECT_EQ(optArchiveConfig(1), 0);

  const auto archives = filesStarting(logFolder(), "archivedConfig.");
  ASSERT_EQ(archives.size(), 1u);
  const std::string name = fs::path(archives[0]).filename().string();
  // The time takes exactly ten digits, but the tick modulo 1000 is not padded, so a tick of 5007
  // gives "7" and one to three digits are accepted.
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(archivedConfig\.\d{10}\.\d{1,3}\.zip)"))) << name;
  const auto entries = testenv::zipEntries(archives[0]);
  ASSERT_FALSE(entries.empty());
  // The first entry carries the time in its name, so only its prefix is compared. The rest must
  // match exactly, order included; OrvistoLastUsedLabels.xml is among them although the test never
  // wrote it, because the labels are saved before packing.
  EXPECT_EQ(entries[0].rfind("OrvistoPrefs.", 0), 0u);
  const std::vector<std::string> rest(entries.begin() + 1, entries.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"OrvistoLastUsedLabels.xml", "Keywords.txt", "Keywords.bkp.txt",
                                            "qestPeopleList.sik.xml", "XMPAnnotationFieldNames.xml",
                                            "XMPAnnotationFieldNames.old.xml", "hlvAutoUpdateList.xml",
                                            "OrvistoCatalogStatistics.log", "HolmvaneLastUsed.query",
                                            "Orvisto.LastUsedDuplicateSearch.xml"}));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"keywords", "people", "annotations", "autoUpdateList"}));
  EXPECT_TRUE(filesStarting(logFolder(), "OrvistoPrefs.").empty()) << "the export is deleted once packed";
  EXPECT_TRUE(capture.has("opt: current configuration archived. "));
}

// Entries 1 and 13 lie in the data folder whatever the log path says.
TEST_F(Config, ACustomLogPathKeepsTheDataFolderEntries) {
  const std::string custom = testenv::freshDir("elsewhere");
  strBlock path = strFromFileName(custom + "/events.log");
  optSetString(prfLogFilePath, path, 0);
  memFreeDA(&path);
  testenv::writeFile(dataFolder() + "/hlvAutoUpdateList.xml", "list");
  EXPECT_EQ(optArchiveConfig(1), 0);
  const auto archives = filesStarting(custom, "archivedConfig.");
  ASSERT_EQ(archives.size(), 1u);
  const auto entries = testenv::zipEntries(archives[0]);
  // Only presence matters here, since the order is checked by the test above.
  const std::set<std::string> names(entries.begin(), entries.end());
  EXPECT_TRUE(names.count("OrvistoLastUsedLabels.xml"));
  EXPECT_TRUE(names.count("hlvAutoUpdateList.xml"));
}

// A caller that removes a file once it is archived must learn when no
// archive could be made.
TEST_F(Config, AnArchiveThatCannotBeMadeIsReported) {
  // freshDir makes "gone" but the test does not make "missing" below it, so there is no folder in
  // which to create the archive.
  strBlock path = strFromFileName(testenv::freshDir("gone") + "/missing/events.log");
  optSetString(prfLogFilePath, path, 0);
  memFreeDA(&path);
  EXPECT_EQ(optArchiveConfig(1), stFail);
}

// The limit is 66 days of 1440 minutes, 95040 in all: a file of exactly that age goes and one of
// 95039 minutes stays. The third name carries the same old date as the first two and still stays,
// so age is taken from the write time, not from the name. A time in the future must not count as
// old, and names with another prefix or another case are left alone.
TEST_F(Config, PruningTakesOnlyOldConfigurationArchives) {
  awayFromTheMinutesEnd();
  const auto now = fs::file_time_type::clock::now();
  auto minutesAgo = [&](int64_t m) { return now - std::chrono::minutes(m); };
  struct Case {
    const char* name;
    fs::file_time_type when;
    bool stays;
  } cases[] = {
      {"archivedConfig.2401010000.1.zip", minutesAgo(95040), false},
      {"archivedConfig.2401010000.2.zip", minutesAgo(200000), false},
      {"archivedConfig.2401010001.3.zip", minutesAgo(95039), true},
      {"archivedConfig.2912312359.4.zip", now + std::chrono::hours(24), true},
      {"archived.OrvistoEvents.2401010000.zip", minutesAgo(200000), true},
      {"ArchivedConfig.old.zip", minutesAgo(200000), true},
  };
  for (const Case& c : cases) {
    const std::string p = testenv::writeFile(logFolder() + "/" + c.name, "zip");
    // Set after the content is written, because writing moves the time to now.
    fs::last_write_time(p, c.when);
  }
  // An interval of 0 lets the run go ahead at any time. The run just made then blocks the one with
  // 1440 minutes, and the last call shows that the refusal depends on the interval given.
  EXPECT_EQ(optPruneArchives(0), 0);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(logFolder() + "/" + c.name), c.stays) << c.name;
  EXPECT_EQ(optPruneArchives(1440), -1) << "at most once a day";
  EXPECT_EQ(optPruneArchives(0), 0);
}

// The generator's logs and the previous run's archive beside the events log.
void makeOtherLogs(const std::string& folder) {
  for (const char* f : {"FennickEvents.log", "FennickEvents.4711.log", "previousFennickEvents.log",
                        "previousOrvistoEvents.zip"})
    testenv::writeFile(folder + "/" + f, f);
}

TEST_F(Config, TheLogPackage) {
  awayFromTheMinutesEnd();
  makeOtherLogs(logFolder());
  // The fixture emptied the folder, so this line is what brings the events log into being for the
  // package.
  logMsg(logAlways, "a line before packing", 0, 0, LOGSRC, __LINE__);
  static std::string shown;
  prefsDriveHooks drive{};
  drive.shellOpenPath = [](const strBlock& p, bool reveal) -> statusCode {
    shown = strToFileName(p) + (reveal ? " revealed" : "");
    return stOk;
  };
  setPrefsDriveHooks(&drive);
  EXPECT_EQ(optPackLogs(false, true, nullptr), 0);
  strBlock date = strFromRwTime(cnvNowRwTime(true), cnvDateDigitsDmy, false);
  const std::string package = logFolder() + "/OrvistoEventsPacked." + strToFileName(date) + ".zip";
  memFreeDA(&date);
  ASSERT_TRUE(fs::exists(package));
  EXPECT_EQ(shown, package + " revealed");
  auto entries = testenv::zipEntries(package);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0], "OrvistoEvents.log");
  // Entries 1 and 2 are compared as a set because the order of the two generator logs is not
  // fixed; the entries around them have fixed places.
  EXPECT_EQ(std::set<std::string>(entries.begin() + 1, entries.begin() + 3),
            (std::set<std::string>{"FennickEvents.log", "FennickEvents.4711.log"}));
  EXPECT_EQ(entries[3], "previousFennickEvents.log");
  EXPECT_EQ(entries[4], "previousOrvistoEvents.zip");
  EXPECT_EQ(entries[5].rfind("OrvistoPrefs.", 0), 0u);
  EXPECT_EQ(entries[5].substr(entries[5].size() - 4), ".reg");
  EXPECT_TRUE(filesStarting(logFolder(), "OrvistoPrefs.").empty());

  // With the configuration files, and for a log path of the caller's.
  const std::string other = testenv::freshDir("page") + "/pageLog.log";
  testenv::writeFile(other, "page log");
  strBlock given = strFromFileName(other);
  EXPECT_EQ(optPackLogs(true, false, &given), 0);
  memFreeDA(&given);
  // The package is named after the log given and lies beside it: pageLog.log becomes
  // pageLogPacked.<date>.zip.
  const auto packed = filesStarting(fs::path(other).parent_path().string(), "pageLogPacked.");
  ASSERT_EQ(packed.size(), 1u);
  entries = testenv::zipEntries(packed[0]);
  EXPECT_EQ(entries[0], "pageLog.log");
  const std::set<std::string> names(entries.begin(), entries.end());
  EXPECT_TRUE(names.count("previousOrvistoEvents.zip")) << "from the stored log path's folder";
  EXPECT_FALSE(names.count("FennickEvents.log")) << "generator logs beside the given log only";
}

TEST_F(Config, FlushingStartsANewLog) {
  makeOtherLogs(logFolder());
  logMsg(logAlways, "old line", 0, 0, LOGSRC, __LINE__);
  const std::string log = logFolder() + "/OrvistoEvents.log";
  ASSERT_TRUE(fs::exists(log));

  static bool running;
  running = true;
  prefsHelperHooks helpers{};
  helpers.generatorRunning = [] { return running; };
  setPrefsHelperHooks(&helpers);
  // With a generator running, only the events log goes. The second flush below, with the flag
  // cleared, takes the generator's two logs too but leaves the log of the previous run.
  EXPECT_EQ(optFlushLogs(nullptr), 0);
  EXPECT_FALSE(fs::exists(log));
  EXPECT_TRUE(fs::exists(logFolder() + "/FennickEvents.log")) << "a running generator keeps its log";

  running = false;
  logMsg(logAlways, "first new line", 0, 0, LOGSRC, __LINE__);
  EXPECT_EQ(optFlushLogs(nullptr), 0);
  EXPECT_FALSE(fs::exists(logFolder() + "/FennickEvents.log"));
  EXPECT_FALSE(fs::exists(logFolder() + "/FennickEvents.4711.log"));
  EXPECT_TRUE(fs::exists(logFolder() + "/previousFennickEvents.log"));
  logMsg(logAlways, "after the flush", 0, 0, LOGSRC, __LINE__);
  const std::string fresh = testenv::readFile(log);
  EXPECT_NE(fresh.find("after the flush"), std::string::npos);
  EXPECT_EQ(fresh.find("first new line"), std::string::npos);
  // The first line end found is also the last two bytes, so nothing follows the first line.
  EXPECT_EQ(fresh.find("\r\n"), fresh.size() - 2) << "one line";
}

// Lines that eight threads write while the logs are packed and flushed are
// each whole, in the old file or in the new one.
TEST_F(Config, WritersLoseNoLineWhilePackingAndFlushing) {
  const std::string log = logFolder() + "/OrvistoEvents.log";
  logMsg(logAlways, "start", 0, 0, LOGSRC, __LINE__);
  constexpr int kThreads = 8, kLines = 300;
  std::atomic<int> started{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      // Counted before the first line is written, so that packing starts only once all eight
      // threads are under way.
      ++started;
      for (int i = 0; i < kLines; ++i) logMsg(logAlways, "concurrent line", t, i, LOGSRC, __LINE__);
    });
  while (started < kThreads) std::this_thread::yield();
  // The old file stays readable through a descriptor of its own.
  optPackLogs(false, false, nullptr);
  // Opened before the flush: on POSIX a deleted file stays readable through an open descriptor,
  // including lines that writers add to it up to the switch. It is read only after the join, when
  // no more can come.
  FILE* old = std::fopen(log.c_str(), "rb");
  ASSERT_NE(old, nullptr);
  optFlushLogs(nullptr);
  for (auto& w : writers) w.join();

  std::string all;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, old)) > 0;) all.append(buf, n);
  std::fclose(old);
  all += testenv::readFile(log);
  std::set<std::pair<int, int>> seen;
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) {
    if (line.find("concurrent line") == std::string::npos) continue;
    // getline removes the line feed, so a whole line must still end in the carriage return; one
    // cut short or mixed with another would not.
    ASSERT_EQ(line.back(), '\r') << "a torn line: " << line;
    int t = -1, i = -1;
    // The 15 skips the text "concurrent line" itself, which leaves the thread and the line number
    // to be read.
    std::sscanf(line.c_str() + line.find("concurrent line") + 15, " : %d : %d", &t, &i);
    seen.insert({t, i});
  }
  // The set drops duplicates, so 8 times 300 requires 2400 different pairs of thread and line.
  EXPECT_EQ(seen.size(), size_t(kThreads) * kLines);
}

}  // namespace
