/*
 * Checks the auto-update schedule first as pure rules on fixed times, then as a list driven
 * through its public calls, the token fields and the program events. The fixture points the data
 * folders at fresh directories, adds three catalogs and replaces the clock, the event poster and
 * the window's repaint hook, so a test moves time by assigning g_now and reads what was sent from
 * two recording vectors. List, options and hooks are process-wide state: SetUp installs them in
 * order and TearDown takes them down again, so that no test sees another's schedule.
 */
#include "scan/autoUpdateList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/appEvents.h"
#include "core/stringMarkup.h"
#include "core/upcalls.h"
#include "database/dbCatTexts.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "platform/process.h"
#include "prefs/optionsConfig.h"
#include "prefs/prefsHooks.h"
#include "system/fileEngine.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

// An rwTime counts minutes, so tables can add plain minute offsets to a midnight: kMonday + 600 is
// Monday 10:00.
rwTime at(int y, int mo, int d, int h, int mi) { return cnvFields2RwTime(y, mo, d, h, mi, 0); }
const rwTime kMonday = at(2026, 12, 28, 0, 0);  // Monday 28 December 2026
constexpr int kDay = 1440;

// Atomic because the hand-over and the next-due calculation read the clock from eight threads in
// the last test.
std::atomic<rwTime> g_now{0};
rwTime testClock() { return g_now.load(); }

// Holds the token by value, so a record stays valid after the poster's payload pointer is gone.
struct posted {
  uint32_t event;
  Token t;
  int64_t value;
};
// Guards both vectors while the hooks append to them. The test bodies read them unlocked, which
// works because they do so on the thread whose call has just returned.
std::mutex g_lock;
std::vector<posted> g_posted;
std::vector<std::pair<uint32_t, Token>> g_windowEvents;
// Stands in for the shell's message poster. A null payload is recorded as a zero token rather than
// dereferenced.
uint16_t recordPost(uint32_t event, void* payload, int64_t value) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_posted.push_back({event, payload ? *static_cast<Token*>(payload) : Token{}, value});
  return 0;
}

const char* const kUuidA = "{11111111-2222-3333-4444-555555555555}";
const char* const kUuidB = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
const char* const kUuidC = "{12345678-ABCD-ABCD-ABCD-123456789ABC}";
const char* const kUuidGone = "{00000000-0000-0000-0000-000000000009}";

// The result goes straight into dbSetCatText as an argument and no test keeps a handle to free,
// hence the temporary mark.
strBlock tempText(const std::string& s) {
  strBlock b = strFromUtf8(s);
  strSetTempMark(&b);
  return b;
}

// A missing file and an empty one both read as "", so tests for which the difference matters check
// the save's status or fs::exists first.
std::string fileBytes(const std::string& path) { return fs::exists(path) ? testenv::readFile(path) : ""; }

class AutoUpdate : public ::testing::Test {
 protected:
  // The order counts: the environment must name the fresh folders before options or list work out
  // a path, the catalogs must exist before an item can be matched to one, and clock and hooks must
  // be in place before the list is made.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", testenv::freshDir("data").c_str(), 1);
    // Drops the option values held in memory, so settings changed by an earlier test do not carry
    // over.
    optReleaseRecord();
    storage_ = std::make_unique<dbTestStorage>();
    dbTestRootFolder(testenv::freshDir("catalogs"));
    folderB_ = dbTestFolder(0, "B");
    a_ = addCatalog(kUuidA, "Photos", 0);
    b_ = addCatalog(kUuidB, "Music", 0);
    // Films lies in folder B while the other two lie in the root; the move test relies on this
    // difference.
    c_ = addCatalog(kUuidC, "Films", folderB_);
    g_now = at(2026, 12, 28, 9, 0);
    aupdSetClock(testClock);
    aupdRegisterHooks();
    shellUpcalls s{};
    s.postMessage = recordPost;
    setShellUpcalls(&s);
    aupdWindowHooks w{};
    w.rowChanged = [](const Token& t) {
      std::lock_guard<std::mutex> hold(g_lock);
      g_windowEvents.push_back({appEventObjectChanged, t});
    };
    aupdSetWindowHooks(&w);
    // The hand-over returns -1 while this is off, so it has to be set for anything to be posted.
    optSetBool(prfDoAutoUpdate, 1);
    // The fresh data folder holds no list file, so this makes an empty list; the failing read is
    // expected and its status is ignored.
    aupdInit();
  }
  // Releases the list unsaved while its catalogs still exist, then unhooks the layers before the
  // storage goes. The recorders are globals and outlive the fixture, so they are emptied by hand.
  void TearDown() override {
    aupdClear(false);
    aupdSetWindowHooks(nullptr);
    aupdSetWriterForTests(nullptr);
    aupdSetClock(nullptr);
    setShellUpcalls(nullptr);
    dbSetAutoUpdateHooks(nullptr);
    setPrefsScanHooks(nullptr);
    storage_.reset();
    optReleaseRecord();
    g_posted.clear();
    g_windowEvents.clear();
  }

  uint32_t addCatalog(const char* uuid, const std::string& name, uint32_t folder) {
    CatHeader h = dbTestHeader();
    h.parentFolderId = folder;
    // The base of the every-few-days modes for an entry without a last start: two days on from 26
    // December gives 28 December.
    h.modified = at(2026, 12, 26, 5, 0);
    return dbTestAdd(h, {{ceName, name}, {ceUuid, uuid}});
  }
  // The folder is read from the database on each call and is part of the 18 bytes by which an
  // entry is found, so a catalog in another folder has another token.
  Token tokenOf(uint32_t catId) {
    uint32_t folder = 0;
    dbCatParentFolder(catId, &folder);
    return Token{tokenKindCatalog, folder, catId, tokenNoId, 0};
  }
  // Duplicates are passed on as given, so tests can check that the list drops them. A failing
  // ASSERT leaves this helper, not the calling test.
  void add(std::initializer_list<uint32_t> catIds) {
    DA list{};
    memInitDA(&list, sizeof(Token), 4, false);
    for (uint32_t id : catIds) {
      Token t = tokenOf(id);
      memAppendDA(&list, &t);
    }
    ASSERT_EQ(aupdAddItems(&list), stOk);
    memFreeDA(&list);
  }
  // Gives the default path only; neither the file nor its folder is created here.
  std::string listPath() {
    strBlock p{};
    aupdListPath(&p);
    std::string path = strToFileName(p);
    memFreeDA(&p);
    return path;
  }
  static std::string write(const std::string& name, const std::string& bytes) {
    return testenv::writeFile(testenv::freshDir("files") + "/" + name, bytes);
  }
  // Loading appends to what the list holds. A test that wants just the file's entries has to clear
  // the list first, or catalogs listed already are dropped from the file's side.
  static statusCode load(const std::string& path) {
    strBlock p = strFromFileName(path);
    statusCode st = lsLdAupdList(&p);
    memFreeDA(&p);
    return st;
  }
  // Forced by default, so the write does not depend on the changed mark. With a path given, the
  // refusal for auto-updates being off does not apply either.
  static statusCode save(const std::string& path, bool force = true) {
    strBlock p = strFromFileName(path);
    statusCode st = lsaupd(&p, force);
    memFreeDA(&p);
    return st;
  }
  static std::u16string text(const Token& t, uint32_t field) {
    return strTake(dbCatalogText(t, field, 0, 0));
  }

  std::unique_ptr<dbTestStorage> storage_;
  uint32_t folderB_ = 0, a_ = 0, b_ = 0, c_ = 0;
};

// ---- the schedule rules ------------------------------------------------------------------------

struct ruleCase {
  const char* name;
  rwTime now;
  // Minutes after midnight; for the modes of a few hours it anchors the whole grid. 23:00 with six
  // hours gives 23:00, 05:00, 11:00 and 17:00.
  uint32_t time;
  int16_t mode;
  rwTime lastStart;
  uint8_t weekdays, weekends;
  // Independent of the next field: eight minutes after a daily 10:00 slot the next due time is
  // already tomorrow, yet the entry still counts as due.
  rwTime nextDue;
  // Covers the minutes 0 to 8 after a slot: 608 - 600 = 8 is due, 609 - 600 = 9 is not. A last
  // start in this same minute does not clear it; holding back a repeat is the hand-over's task.
  bool due;
};

TEST(AutoUpdateRules, NextDueAndDueNowOnAFixedClock) {
  const rwTime mon = kMonday, sat = at(2027, 1, 2, 0, 0), sun = at(2027, 1, 3, 0, 0);
  // Used by aupdNextDueAt alone, since aupdDueNow takes no modification date. With 48 hours it
  // leads to Monday 28 December, so at 09:00 the next slot is 10:00 that day.
  const rwTime modified = at(2026, 12, 26, 5, 0);
  // The weekly rows show that the weekday of the mode overrides the day switches: Sunday runs
  // although weekends are off. The 240-hour rows count from 18 December to 28 December; once that
  // slot has passed without a start, the next one is a day later, not ten days.
  const std::vector<ruleCase> cases = {
      {"daily, the slot this minute", mon + 600, 600, 0, 0, 1, 1, mon + 600, true},
      {"daily, 8 minutes back", mon + 608, 600, 0, 0, 1, 1, mon + kDay + 600, true},
      {"daily, 9 minutes back", mon + 609, 600, 0, 0, 1, 1, mon + kDay + 600, false},
      {"daily, started this minute", mon + 600, 600, 0, mon + 600, 1, 1, mon + kDay + 600, true},
      {"daily at 00:30 seen at 23:30", mon + 23 * 60 + 30, 30, 0, 0, 1, 1, mon + kDay + 30, false},
      {"both day flags clear run on Saturday", sat + 603, 600, 0, 0, 0, 0, sat + kDay + 600, true},
      {"weekdays only skip the weekend", sat + 603, 600, 0, 0, 1, 0, sat + 2 * kDay + 600, false},
      {"weekends only skip Monday", mon + 603, 600, 0, 0, 0, 1, sat + 600, false},
      {"weekly Sunday with weekdays only", sun + 602, 600, 10, 0, 1, 0, sun + 7 * kDay + 600, true},
      {"weekly Sunday on a Monday", mon + 602, 600, 10, 0, 1, 0, sun + 600, false},
      {"weekly Sunday, this minute, weekdays only", sun + 600, 600, 10, 0, 1, 0, sun + 600, true},
      {"6 hours from 23:00, at 05:00", mon + kDay + 300, 23 * 60, 4, 0, 1, 1, mon + kDay + 300, true},
      {"6 hours from 23:00, at 01:00", mon + kDay + 60, 23 * 60, 4, 0, 1, 1, mon + kDay + 300, false},
      {"6 hours from 23:00, at 22:58", mon + 22 * 60 + 58, 23 * 60, 4, 0, 1, 1, mon + 23 * 60, false},
      {"6 hours from 23:00, at 23:04", mon + 23 * 60 + 4, 23 * 60, 4, 0, 1, 1, mon + kDay + 300, true},
      {"half-hourly, 38 minutes past", mon + 638, 600, 17, 0, 1, 1, mon + 660, true},
      {"48 hours from the catalog's date", mon + 540, 600, 7, 0, 1, 1, mon + 600, false},
      {"48 hours from the catalog's date, due", mon + 603, 600, 7, 0, 1, 1, at(2026, 12, 30, 10, 0), true},
      {"48 hours from the last start", mon + 604, 600, 7, at(2026, 12, 26, 10, 1), 1, 1,
       at(2026, 12, 30, 10, 0), true},
      {"48 hours from the last start, off day", mon + kDay + 604, 600, 7, at(2026, 12, 26, 10, 1), 1, 1,
       at(2026, 12, 30, 10, 0), false},
      {"240 hours from the last start", mon + 605, 600, 19, at(2026, 12, 18, 10, 0), 1, 1, mon + kDay + 600, true},
      {"240 hours, before the slot", mon + 540, 600, 19, at(2026, 12, 18, 10, 0), 1, 1, mon + 600, false},
      {"mode 24 ends at once", mon + 600, 600, 24, 0, 1, 1, 0, false},
      {"mode -1 ends at once", mon + 600, 600, -1, 0, 1, 1, 0, false},
  };
  for (const ruleCase& c : cases) {
    SCOPED_TRACE(c.name);
    autoUpdateEntry e;
    e.timeOfDay = c.time;
    e.mode = c.mode;
    e.lastStart = c.lastStart;
    e.weekdays = c.weekdays;
    e.weekends = c.weekends;
    EXPECT_EQ(aupdNextDueAt(e, c.now, modified), c.nextDue);
    EXPECT_EQ(aupdDueNow(c.now, e), c.due);
  }
}

TEST(AutoUpdateRules, IntervalsAndTexts) {
  // The texts are hours, so minutes divided by 60: 14400 gives "240" and 50400 gives "840". The
  // half hour has its own sign, and modes just outside either end of the range give 0 and an empty
  // text.
  const struct {
    int32_t mode;
    uint32_t minutes;
    std::u16string text;
  } cases[] = {{0, 1440, u"24"}, {1, 60, u"1"},     {6, 720, u"12"},   {7, 2880, u"48"}, {9, 5760, u"96"},
               {17, 30, u"\u00BD"}, {18, 180, u"3"}, {19, 14400, u"240"}, {23, 50400, u"840"},
               {24, 0, u""},     {-1, 0, u""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(aupdIntervalMinutes(c.mode), c.minutes);
    EXPECT_EQ(strTake(aupdIntervalText(c.mode)), c.text);
  }
  // Weekly modes share one interval, 7 * 1440 = 10080 minutes, and differ in the weekday, mode -
  // 10. The expected name comes from strWeekdayName, so the check holds in any locale.
  for (int16_t m = 10; m <= 16; ++m) {
    EXPECT_EQ(aupdIntervalMinutes(m), 10080u);
    EXPECT_EQ(strTake(aupdIntervalText(m)), strTake(strWeekdayName(int16_t(m - 10), true)));
  }
}

// ---- adding, the hand-over -----------------------------------------------------------------------

TEST_F(AutoUpdate, AnEntryAddedAt2330RunsAt0030TheNextDay) {
  // An hour on from 23:30 is minute 1410 + 60 = 1470, which has to wrap to 30 to stay within
  // 0-1439.
  g_now = at(2026, 12, 28, 23, 30);
  // The repeated token checks duplicates within one list, the next call duplicates against entries
  // already there.
  add({a_, a_, b_});
  add({a_});  // listed already
  EXPECT_EQ(aupdCount(), 2u);
  const Token a = tokenOf(a_);
  EXPECT_EQ(aupdGetTime(a, aupdTimeValue), 30u);
  EXPECT_EQ(aupdGetMode(a), 0);
  EXPECT_EQ(aupdGetFlag(a, aupdFlagWeekday), 1u);
  EXPECT_EQ(aupdGetFlag(a, aupdFlagWeekend), 1u);
  EXPECT_EQ(aupdNextDue(a), at(2026, 12, 29, 0, 30));
  // The mode's weekly rule and the every-few-days rule from field 118.
  ASSERT_EQ(aupdSetTimes(a, 600, 7, -1), stOk);
  // Back before the slot. Without a last start the 48 hours run from the catalog's modification
  // date, 26 December, so the slot is today at 10:00.
  g_now = at(2026, 12, 28, 9, 0);
  EXPECT_EQ(aupdNextDue(a), at(2026, 12, 28, 10, 0));
  EXPECT_EQ(aupdSetTimes(tokenOf(c_), 1, 1, 1), stFail);
  EXPECT_TRUE(aupdChanged());
}

TEST_F(AutoUpdate, TheHandOverPostsADueEntryOnce) {
  add({a_, b_});
  const Token a = tokenOf(a_);
  aupdSetTimes(a, 600, 0, -1);
  // 900 is 15:00, far enough from 10:00 that one hand-over never finds both entries due.
  aupdSetTimes(tokenOf(b_), 900, 0, -1);
  aupdSetFlag(a, aupdFlagPreferStored, 1);
  // The entry's own serialize switch stays clear, so the high word below can come only from this
  // option; the low word comes from the entry's switch.
  optSetBool(prfDoAutoUpdateSerialized, 1);
  g_now = at(2026, 12, 28, 10, 2);
  EXPECT_EQ(aupdHandOver(), stOk);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].event, uint32_t(appEventAutoUpdateCatalog));
  EXPECT_EQ(std::memcmp(&g_posted[0].t, &a, sizeof a), 0);
  // Low word 1 for the stored scan settings, high word 1, thus 65536, for serialized.
  EXPECT_EQ(g_posted[0].value, 1 + 65536);
  EXPECT_EQ(aupdGetTime(a, aupdLastStart), g_now.load());
  ASSERT_EQ(g_windowEvents.size(), 1u);
  EXPECT_EQ(g_windowEvents[0].first, uint32_t(appEventObjectChanged));
  // The next periodic save within 8 minutes starts nothing again.
  g_now = at(2026, 12, 28, 10, 7);
  // At 10:07 the 10:00 slot is still within its eight minutes, but the last start at 10:02 is only
  // five minutes back, so nothing is posted.
  EXPECT_EQ(aupdHandOver(), stOk);
  EXPECT_EQ(g_posted.size(), 1u);
  // Neither option nor switch: a plain update.
  optSetBool(prfDoAutoUpdateSerialized, 0);
  // One minute after the second entry's slot, while the first entry's next one is tomorrow. That
  // entry has no switch set, so its value is 0.
  g_now = at(2026, 12, 28, 15, 1);
  aupdHandOver();
  ASSERT_EQ(g_posted.size(), 2u);
  EXPECT_EQ(g_posted[1].t.id2, b_);
  EXPECT_EQ(g_posted[1].value, 0);
}

TEST_F(AutoUpdate, WithAutoUpdatesOffNothingIsHandedOverNorSaved) {
  add({a_});
  aupdSetTimes(tokenOf(a_), 600, 0, -1);
  optSetBool(prfDoAutoUpdate, 0);
  // Exactly on the slot, so the option is the one thing that holds the entry back; its last start
  // must stay 0 too, or the slot would look used.
  g_now = at(2026, 12, 28, 10, 0);
  EXPECT_EQ(aupdHandOver(), stFail);
  EXPECT_TRUE(g_posted.empty());
  EXPECT_EQ(aupdGetTime(tokenOf(a_), aupdLastStart), 0u);
  // Another instance handles them: the default file is left alone, also forced.
  optSetBool(rtAutoUpdateThisRun, 1);
  EXPECT_EQ(lsaupd(nullptr, true), stInvalid);
  EXPECT_FALSE(fs::exists(listPath()));
  optSetBool(rtAutoUpdateThisRun, 0);
  // Unforced, yet written: adding the entry set the changed mark. Auto-updates are still off here,
  // so that option alone does not stop a save.
  EXPECT_EQ(lsaupd(nullptr, false), stOk);
  EXPECT_TRUE(fs::exists(listPath()));
}

// Local time on the night the clocks go back: 02:30 comes twice, an hour
// apart; the second one does not start the entry again.
TEST_F(AutoUpdate, ADaylightSavingNightInBerlinStartsOnce) {
  const char* tz = std::getenv("TZ");
  // Copied, because the pointer from getenv may no longer be valid once setenv changes the
  // variable.
  const std::string old = tz ? tz : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  // Turns Unix seconds into a file time: 11644473600 seconds lie between 1601 and 1970, and the
  // unit is 100 ns. The true asks for local time, as the checks against 02:30 below confirm.
  auto local = [](int64_t unixSeconds) {
    return cnvWinFileTime2RwTime(uint64_t(unixSeconds + 11644473600LL) * 10000000ULL, true);
  };
  const int64_t firstHalfPastTwo = 1792888200;  // 2026-10-25 00:30 UTC, 02:30 CEST
  add({a_});
  const Token a = tokenOf(a_);
  // 150 is 2 * 60 + 30, the minute that occurs twice this night.
  aupdSetTimes(a, 150, 0, -1);
  g_now = local(firstHalfPastTwo);
  EXPECT_EQ(g_now.load(), at(2026, 10, 25, 2, 30));
  aupdHandOver();
  EXPECT_EQ(g_posted.size(), 1u);
  // An hour later in real time but the same rwTime, so the last start equals now and falls within
  // the eight minutes that block a repeat.
  g_now = local(firstHalfPastTwo + 3600);  // 02:30 CET
  EXPECT_EQ(g_now.load(), at(2026, 10, 25, 2, 30));
  aupdHandOver();
  EXPECT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(aupdNextDue(a), at(2026, 10, 26, 2, 30));
  // The time zone belongs to the whole process and has to go back for later tests. The checks
  // above are EXPECTs, so a failed one still reaches this point.
  if (tz) {
    ::setenv("TZ", old.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// ---- the file -------------------------------------------------------------------------------------

std::string goldenPath() { return std::string(ORV_SCAN_TESTDATA) + "/hlvAutoUpdateList.golden.xml"; }

TEST_F(AutoUpdate, ThreeEntriesRoundTripByteForByte) {
  // Gives the three entries the time 00:30, which the first keeps; the others are changed below.
  g_now = at(2026, 12, 28, 23, 30);
  add({a_, b_, c_});
  aupdSetTimes(tokenOf(b_), 615, 17, at(2026, 12, 27, 10, 15));
  aupdSetFlag(tokenOf(b_), aupdFlagSerialize, 1);
  // Two calls with -1 in turn show that time and mode are set without touching each other. 1439 is
  // the last minute of the day.
  aupdSetTimes(tokenOf(c_), 1439, -1, -1);
  aupdSetTimes(tokenOf(c_), -1, 12, -1);
  aupdSetFlag(tokenOf(c_), aupdFlagPreferStored, 1);
  aupdSetFlag(tokenOf(c_), aupdFlagWeekend, 0);
  // The written text carries a date, so the clock stands at one fixed time for both saves; a
  // moving one would break the byte comparison.
  g_now = at(2026, 12, 29, 8, 0);
  const std::string out = testenv::freshDir("out") + "/list.xml";
  ASSERT_EQ(save(out), stOk);
  // With the variable set the reference file is replaced by this output first, so the next
  // comparison cannot fail in that run.
  if (std::getenv("ORVISTO_WRITE_GOLDEN")) fs::copy_file(out, goldenPath(), fs::copy_options::overwrite_existing);
  EXPECT_EQ(fileBytes(out), fileBytes(goldenPath()));

  // Read back into a fresh list and written again: the same bytes.
  aupdClear(false);
  // Reads the reference file rather than the file just written, so the second save depends on the
  // loader alone.
  ASSERT_EQ(load(goldenPath()), stOk);
  EXPECT_EQ(aupdCount(), 3u);
  EXPECT_EQ(aupdGetMode(tokenOf(b_)), 17);
  EXPECT_EQ(aupdGetFlag(tokenOf(c_), aupdFlagWeekend), 0u);
  const std::string again = testenv::freshDir("again") + "/list.xml";
  ASSERT_EQ(save(again), stOk);
  EXPECT_EQ(fileBytes(again), fileBytes(goldenPath()));
}

TEST_F(AutoUpdate, MarkupInNamesNeitherBreaksNorAddsItems) {
  // The last name would close its own item and open another if it were written unencoded; the
  // count of 4 after loading shows that it does not.
  const std::vector<std::string> names = {"a<b", "Tom & Jerry", "x]]>y", "</auCatName></auUpdItem><auUpdItem>"};
  dbSetCatText(a_, ceName, tempText(names[0]));
  dbSetCatText(b_, ceName, tempText(names[1]));
  dbSetCatText(c_, ceName, tempText(names[3]));
  const uint32_t d = addCatalog("{DDDDDDDD-0000-0000-0000-000000000001}", names[2], 0);
  add({a_, b_, c_, d});
  const std::string out = testenv::freshDir("out") + "/list.xml";
  ASSERT_EQ(save(out), stOk);
  aupdClear(false);
  ASSERT_EQ(load(out), stOk);
  EXPECT_EQ(aupdCount(), 4u);
  EXPECT_EQ(aupdKeptCount(), 0u);
  // Each name stands decoded in its item, in list order.
  strBlock file = strFromUtf8(fileBytes(out));
  // An entry holds no catalog name, so the names are read from the file's elements instead of from
  // the list.
  std::vector<std::string> read;
  xmlForEachElement(
      file, strFromView(u"auCatName", true),
      [](const strBlock& e, void* user) {
        // The element comes in as const and decoding works in place, so a copy is decoded and
        // freed.
        strBlock v = strDuplicate(e);
        strDecodeOwnEntities(&v);
        static_cast<std::vector<std::string>*>(user)->push_back(strViewToUtf8(strView(v)));
        memFreeDA(&v);
      },
      &read);
  memFreeDA(&file);
  // The third catalog was given names[3] and the fourth names[2], hence the swapped end.
  EXPECT_EQ(read, (std::vector<std::string>{names[0], names[1], names[3], names[2]}));
}

TEST_F(AutoUpdate, OlderFilesRead) {
  // Unencoded values, the switch under its old name, no weekday element.
  const std::string old = write("old.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                                               "<hlvAutoUpdateItems>\n<auUpdItem>\n<auCatUUID>" + kUuidA +
                                               "</auCatUUID>\n<auCatName>Tom & Jerry <1></auCatName>\n"
                                               "<auUpdTime>600</auUpdTime>\n<auUpdIntvl>-1</auUpdIntvl>\n"
                                               "<auUpd>1</auUpd>\n<auUpdWkend>0</auUpdWkend>\n</auUpdItem>\n"
                                               "<auUpdItem><auUpdWkday>0</auUpdWkday><auCatUUID>" +
                                               kUuidB + "</auCatUUID><auUpdSrlz></auUpdSrlz></auUpdItem>\n<auUpdItem><auCatUUID>" +
                                               kUuidA + "</auCatUUID><auUpdTime>5</auUpdTime></auUpdItem>\n"
                                               "</hlvAutoUpdateItems>\n");
  // The stray "&" and "<1>" in the name must not end the item early, since the values checked
  // below follow it.
  ASSERT_EQ(load(old), stOk);
  ASSERT_EQ(aupdCount(), 2u);  // the second item of catalog A is dropped
  const Token a = tokenOf(a_), b = tokenOf(b_);
  // Still 600, not the 5 of the repeated item: the first item of a catalog wins.
  EXPECT_EQ(aupdGetTime(a, aupdTimeValue), 600u);
  // The mode is kept as read, even outside 0-23, where the schedule rules give no due time.
  EXPECT_EQ(aupdGetMode(a), -1);
  EXPECT_EQ(aupdGetFlag(a, aupdFlagSerialize), 1u);
  EXPECT_EQ(aupdGetFlag(a, aupdFlagWeekday), 1u);
  EXPECT_EQ(aupdGetFlag(a, aupdFlagWeekend), 0u);
  EXPECT_EQ(aupdGetFlag(b, aupdFlagWeekday), 0u);
  // A missing day element counts as set, while the empty serialize element in the same item reads
  // as 0.
  EXPECT_EQ(aupdGetFlag(b, aupdFlagWeekend), 1u);
  EXPECT_EQ(aupdGetFlag(b, aupdFlagSerialize), 0u);
  // Files without items, truncated or not XML at all read as nothing.
  for (const std::string& bytes :
       {std::string(""), std::string("<hlvAutoUpdateItems><auUpdItem><auCatUUID>") + kUuidC,
        std::string("\xFF\xFE garbage <auUpdItem>"), std::string("<hlvAutoUpdateItems></hlvAutoUpdateItems>")}) {
    // Needed in each round: an entry left in the list would turn the expected -1 into 0.
    aupdClear(false);
    EXPECT_EQ(load(write("bad.xml", bytes)), stFail);
    EXPECT_EQ(aupdCount(), 0u);
  }
}

TEST_F(AutoUpdate, AnItemOfAnAbsentCatalogSurvivesASave) {
  const std::string path = listPath();
  // The default folder need not exist yet in the fresh data directory.
  fs::create_directories(fs::path(path).parent_path());
  testenv::writeFile(path, std::string("<hlvAutoUpdateItems>\n<auUpdItem>\n<auCatUUID>") + kUuidGone +
                               "</auCatUUID>\n<auCatName>elsewhere &amp; gone</auCatName>\n<auUpdTime>77</auUpdTime>\n"
                               "</auUpdItem>\n<auUpdItem><auCatUUID>" + kUuidA +
                               "</auCatUUID></auUpdItem>\n</hlvAutoUpdateItems>\n");
  ASSERT_EQ(aupdInit(), stOk);
  EXPECT_EQ(aupdCount(), 1u);
  EXPECT_EQ(aupdKeptCount(), 1u);
  // A change to the listed entry makes the unforced save below write the file.
  aupdSetFlag(tokenOf(a_), aupdFlagSerialize, 1);
  ASSERT_EQ(lsaupd(nullptr, false), stOk);
  const std::string saved = fileBytes(path);
  EXPECT_NE(saved.find(kUuidGone), std::string::npos);
  // The ampersand is still encoded exactly once, because a kept item is written back as its
  // element text.
  EXPECT_NE(saved.find("elsewhere &amp; gone"), std::string::npos);
  // The switch of catalog folders: saved, read again, still there; and once
  // the catalog is back its schedule is too.
  aupdDatabaseReloaded();
  EXPECT_FALSE(aupdListExists());
  // A new catalog with the missing one's UUID; the next load matches it by that UUID and turns the
  // kept item into an entry.
  const uint32_t back = addCatalog(kUuidGone, "back", 0);
  ASSERT_EQ(aupdInit(), stOk);
  EXPECT_EQ(aupdCount(), 2u);
  EXPECT_EQ(aupdKeptCount(), 0u);
  EXPECT_EQ(aupdGetTime(tokenOf(back), aupdTimeValue), 77u);
}

TEST_F(AutoUpdate, AnEmptyListOrAFailedWriteLeavesTheFileAsItWas) {
  const std::string path = write("list.xml", "the old list");
  // An empty list reports success without writing, even when forced, so a schedule on disk is not
  // wiped.
  EXPECT_EQ(save(path), stOk);
  EXPECT_EQ(fileBytes(path), "the old list");
  add({a_});
  // Fails without touching the path, so the check below shows that lsaupd itself does nothing to
  // the old file before the writer runs.
  aupdSetWriterForTests([](const strBlock&, const std::string&) -> statusCode { return stDiskFull; });
  EXPECT_EQ(save(path), stDiskFull);
  EXPECT_EQ(fileBytes(path), "the old list");
  aupdSetWriterForTests(nullptr);
  EXPECT_EQ(save(path), stOk);
  EXPECT_NE(fileBytes(path).find(kUuidA), std::string::npos);
}

// ---- through the token values and the events -------------------------------------------------

TEST_F(AutoUpdate, TheTokenFieldsReadAndSetTheEntry) {
  const Token a = tokenOf(a_), b = tokenOf(b_);
  add({a_});
  // Values differ from those of a new entry, so a setter without effect would show: the day
  // switches start at 1 and are set to 0, the others start at 0 or at the added time.
  const struct {
    uint32_t field;
    uint32_t value;
  } fields[] = {{401, 615}, {402, at(2026, 12, 27, 8, 0)}, {403, 1}, {404, 1}, {406, 0}, {407, 0}, {2242, 4}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.field);
    EXPECT_EQ(dbSetTokenInt(a, f.field, f.value), stOk);
    EXPECT_EQ(dbTokenInt(a, f.field), f.value);
    EXPECT_EQ(dbSetTokenInt(b, f.field, f.value), stFail);  // not listed
  }
  EXPECT_EQ(aupdGetMode(a), 4);
  // Field 405 is worked out on reading, so it must agree with the rule for the values just set.
  EXPECT_EQ(dbTokenInt(a, 405), aupdNextDue(a));
  EXPECT_EQ(dbSetTokenInt(a, 405, 1), stFail);  // read only
  // The token engine's list setter reaches the same entry.
  DA one{};
  memInitDA(&one, sizeof(Token), 1, false);
  memAppendDA(&one, &a);
  EXPECT_EQ(tokenListSetInt(&one, 2242, 0), stOk);
  EXPECT_EQ(tokenListSetInt(&one, 406, 1), stOk);
  memFreeDA(&one);
  EXPECT_EQ(aupdGetMode(a), 0);
  EXPECT_EQ(aupdGetFlag(a, aupdFlagWeekday), 1u);
}

TEST_F(AutoUpdate, TheCatalogTextsOfTheColumns) {
  add({a_});
  const Token a = tokenOf(a_), b = tokenOf(b_);
  aupdSetTimes(a, 615, 4, at(2026, 12, 27, 8, 0));
  aupdSetFlag(a, aupdFlagWeekend, 0);
  // Formatted by the library, as are the weekday and date texts, so the expectations follow the
  // locale.
  const std::u16string time = strTake(strFromRwTime(615, 9, false));
  // The rows run in order on one entry and build on each other. In "/6+-" the plus stands for
  // weekdays on and the minus for weekends off; mode 12 shows weekday 12 - 10 = 2 and no signs.
  const struct {
    const char* name;
    std::function<void()> change;
    uint32_t field;
    std::u16string text;
  } cases[] = {
      {"interval with both day switches", nullptr, 401, time + u" /6+-"},
      {"weekly without them", [&] { aupdSetTimes(a, -1, 12, -1); }, 401,
       time + u" /" + strTake(strWeekdayName(2, true))},
      {"half-hourly", [&] { aupdSetTimes(a, -1, 17, -1); }, 401, time + u" /\u00BD+-"},
      {"a switch set", [&] { aupdSetFlag(a, aupdFlagPreferStored, 1); }, 403, u"\u25CF"},
      {"a switch clear", nullptr, 404, u""},
      {"the last start", nullptr, 402, strTake(strFromRwTime(at(2026, 12, 27, 8, 0), 4, false))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty std::function tests false, so rows with nullptr look at the state the previous row
    // left.
    if (c.change) c.change();
    EXPECT_EQ(text(a, c.field), c.text);
    EXPECT_EQ(text(b, c.field), u"");  // not listed
  }
  EXPECT_EQ(text(a, 405), strTake(strFromRwTime(aupdNextDue(a), 4, false)));
  EXPECT_NE(aupdNextDue(a), 0u);
}

TEST_F(AutoUpdate, TheEventsChangeTheListWithoutAWindow) {
  aupdSetWindowHooks(nullptr);
  add({a_, b_, c_});
  const Token a = tokenOf(a_), c = tokenOf(c_);
  aupdObjectRemoved(&a);
  // A null output is allowed when just the listing is of interest.
  EXPECT_FALSE(aupdEntryOf(a, nullptr));
  EXPECT_EQ(aupdCount(), 2u);

  // Moved into folder B: scheduled under the new token; a copy changes nothing.
  aupdSetTimes(tokenOf(b_), 700, 3, -1);
  const Token b = tokenOf(b_);
  const Token toB = tokenCatFolder(folderB_);
  aupdDropRecord copy{b, nullptr, 0, toB, true};
  aupdObjectsMoved(copy);
  EXPECT_TRUE(aupdEntryOf(b, nullptr));
  // The further token lies in folder B already, so the move leaves it as it is and the count stays
  // 2.
  aupdDropRecord move{b, &c, 1, toB, false};
  aupdObjectsMoved(move);
  // Built by hand because the event changes the list and not the catalog record: tokenOf(b_) would
  // still give the old folder.
  const Token moved{tokenKindCatalog, folderB_, b_, tokenNoId, 0};
  EXPECT_FALSE(aupdEntryOf(b, nullptr));
  EXPECT_EQ(aupdGetTime(moved, aupdTimeValue), 700u);
  EXPECT_EQ(aupdGetMode(moved), 3);
  EXPECT_EQ(aupdCount(), 2u);
  DA items = aupdListItems();
  EXPECT_EQ(memCountDA(&items), 2u);
  memFreeDA(&items);

  // The reload of the catalog folder: saved first, then released.
  aupdDatabaseReloaded();
  EXPECT_FALSE(aupdListExists());
  EXPECT_NE(fileBytes(listPath()).find(kUuidB), std::string::npos);
}

TEST_F(AutoUpdate, TheConfigurationArchiveHoldsTheCurrentList) {
  // The archive is written beside the log file, so the log path decides where the search below
  // looks.
  const std::string logs = testenv::freshDir("logs");
  strBlock log = strFromFileName(logs + "/events.log");
  optSetString(prfLogFilePath, log, 0);
  memFreeDA(&log);
  add({a_});
  // Changed in memory and not saved here, so the archive can hold 1234 only if archiving saves the
  // list first.
  aupdSetTimes(tokenOf(a_), 1234, -1, -1);
  ASSERT_EQ(optArchiveConfig(1), 0);
  std::string archive;
  for (const auto& e : fs::directory_iterator(logs))
    if (e.path().filename().string().rfind("archivedConfig.", 0) == 0) archive = e.path().string();
  ASSERT_FALSE(archive.empty());
  std::string inside;
  // Needs the unzip program on the machine that runs the tests.
  ASSERT_EQ(testenv::run({"unzip", "-p", archive, "hlvAutoUpdateList.xml"}, &inside), 0);
  EXPECT_NE(inside.find(kUuidA), std::string::npos);
  EXPECT_NE(inside.find("<auUpdTime>1234</auUpdTime>"), std::string::npos);
}

TEST_F(AutoUpdate, EightThreadsAddRemoveAndHandOverAtOnce) {
  aupdSetWindowHooks(nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([this, i] {
      const uint32_t ids[] = {a_, b_, c_};
      for (int round = 0; round < 200; ++round) {
        // Catalog by remainder of 3, operation by remainder of 4: as these share no factor, each
        // thread meets all 12 pairs in any 12 rounds, shifted against the other threads.
        Token t = tokenOf(ids[(i + round) % 3]);
        DA one{};
        memInitDA(&one, sizeof(Token), 1, false);
        memAppendDA(&one, &t);
        switch ((i + round) % 4) {
          case 0: aupdAddItems(&one); break;
          case 1: aupdRemoveItems(&one); break;
          case 2: aupdHandOver(); break;
          default:
            // Statuses are ignored, because another thread may have removed the entry in between.
            // The mode runs through 0-23, so the next-due loops are covered for each one.
            aupdSetTimes(t, round % kDay, round % 24, -1);
            aupdNextDue(t);
            break;
        }
        memFreeDA(&one);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // What remains depends on the interleaving, so only the upper bound can be checked: more than 3
  // would mean that a catalog was listed twice.
  EXPECT_LE(aupdCount(), 3u);
}

}  // namespace
