// The two phases of the start in the main window: every step's log line in
// its order with the reader switches that are on, the internet state only
// from logging level 2, the auto-updates a further instance leaves to the
// first, and the warning of the helpers the options loader switched off.
#include "app/singleInstance.h"
#include "prefs/optionsSave.h"
#include "shell_test.h"

namespace {

size_t lineAt(const std::vector<std::string>& all, const std::string& line, size_t from = 0) {
  for (size_t i = from; i < all.size(); ++i)
    if (all[i].find(line) != std::string::npos) return i;
  return SIZE_MAX;
}

// The events the start posts, before the program's poster gets them.
std::vector<std::pair<uint32_t, int64_t>>* g_posted = nullptr;
shellUpcalls g_poster{};
void recordPosts() {
  g_poster = shellUp();
  shellUpcalls recording = g_poster;
  recording.postMessage = [](uint32_t event, void* payload, int64_t value) -> uint16_t {
    if (g_posted) g_posted->emplace_back(event, value);
    // The warning's box is not wanted here: it is only counted.
    if (event == appEventCouldNotSave) return 0;
    return g_poster.postMessage(event, payload, value);
  };
  setShellUpcalls(&recording);
}

TEST_F(shell, EveryStartUpStepLogsItsLineInItsOrder) {
  mainHooks h{};
  h.loadPeople = [] { return int16_t(7); };
  h.loadPresets = [] { return int16_t(8); };
  h.loadAnnotations = [] { return int16_t(9); };
  mergeMainHooks(h);
  optSetBool(prfDisarmXMP, 1);
  optSetBool(prfScnIgnoreVOB, 1);
  optSetBool(prfScnReadZipWith7zip, 1);
  logCapture log(2);
  auto w = started();
  const std::vector<std::string> all = log.all();
  const char* order[] = {
      "Orvisto starting, version",
      "7.8.7.714",
      "startup: database initialized",
      "startup: checked exiftool availability",
      "startup: checked Fennick availability",
      "startup: checked barcode availability",
      "startup: global people list loaded! : 7",
      "disarm: disarmed XMP",
      "disarm: ignoring VOBs",
      "disarm: read ZIP archives with 7zip, ignore internal reader",
      "init: preferences obtained ----------------------------------------------",
      "init: catalogs loaded ---------------------------------------------------",
      "init: smartFolder and albums loaded -------------------------------------",
      "init: global keywords list loaded!---------------------------------------",
      "init: global metadata presets list loaded!------------------------------- : 8",
      "init: global annotations list loaded!------------------------------------ : 9",
      "init: ClipboardFormats registered ---------------------------------------",
      "init: wmWindowLayout created --------------------------------------------",
  };
  size_t last = 0;
  for (const char* line : order) {
    const size_t i = lineAt(all, line, last);
    ASSERT_NE(i, SIZE_MAX) << line;
    last = i;
  }
  // Only the switches that are on.
  EXPECT_EQ(lineAt(all, "disarm: disarmed RAW !"), SIZE_MAX);
  EXPECT_EQ(lineAt(all, "disarm: ignoring MTS files"), SIZE_MAX);
}

TEST_F(shell, TheInternetStateIsLoggedFromLevelTwo) {
  for (uint32_t level : {1u, 2u}) {
    SCOPED_TRACE(level);
    optReleaseRecord();
    optSetInt(prfLoggingLevel, level);
    logCapture log(2);
    mainWindow w(optRect{0, 0, 900, 600});
    ASSERT_EQ(mainInit(&w), 0);
    EXPECT_EQ(log.has("init: internet connection state"), level >= 2);
    scnStopAllScans(60000);
    EXPECT_TRUE(lsStopSyncThread(10000));
    wmFree();
    dbReleaseAllCatalogs();
  }
}

// A further instance started without arguments leaves the auto-updates to
// the first one for its run (430 off, 450 on, nothing of it stored); "/au"
// and a first instance leave step 17 alone.
TEST_F(shell, AFurtherInstanceWithoutArgumentsLeavesTheAutoUpdatesToTheFirst) {
  const char* const step17 = "switching off AutoUpdates, since another instance is handling them already!";
  const char* const byAu = "cmdLn: switching off AutoUpdates inspite of /au parameter";
  struct row {
    const char* what;
    bool first;
    std::vector<std::string> args;
    bool switchedOff;
    const char* line;  // the line that says so; null: neither
  } rows[] = {
      {"a further instance, no arguments", false, {}, true, step17},
      // "/au" is the command line's: it switches them off itself, not step 17.
      {"a further instance with /au", false, {"/au"}, true, byAu},
      {"a further instance with /au and /dbf", false, {"/au", "/dbf"}, false, nullptr},
  };
  const bool wasFirst = firstInstance;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    optReleaseRecord();
    pf::settingsCloseThread();
    optSetBool(prfDoAutoUpdate, 1);
    optSave();
    firstInstance = r.first;
    mainSetArguments(r.args);
    logCapture log(1);
    {
      mainWindow w(optRect{0, 0, 900, 600});
      ASSERT_EQ(mainInit(&w), 0);
      EXPECT_EQ(optGetBool(prfDoAutoUpdate), r.switchedOff ? 0 : 1);
      EXPECT_EQ(optGetBool(rtAutoUpdateThisRun), r.switchedOff ? 1 : 0);
      EXPECT_EQ(log.has(step17), r.line == step17);
      EXPECT_EQ(log.has(byAu), r.line == byAu);
      optSave();
      scnStopAllScans(60000);
      EXPECT_TRUE(lsStopSyncThread(10000));
      wmFree();
      dbReleaseAllCatalogs();
    }
    // What the next start reads: the switch as the user left it.
    optReleaseRecord();
    pf::settingsCloseThread();
    EXPECT_EQ(optGetBool(prfDoAutoUpdate), 1);
  }
  firstInstance = wasFirst;
  mainSetArguments({});
}

TEST_F(shell, HelpersSwitchedOffAtTheLoadAreToldOnceAtTheEnd) {
  struct row {
    uint16_t missing;
    int64_t value;  // 0: nothing raised
  } rows[] = {
      {helperFFmpeg | helperXpdf, 6 * 65536 + 22046},
      {helperGenerator, 65536 + 22046},
      {helperSevenZip, 0},  // 7-Zip alone raises nothing
      {0, 0},
  };
  std::vector<std::pair<uint32_t, int64_t>> posted;
  g_posted = &posted;
  recordPosts();
  for (const row& r : rows) {
    SCOPED_TRACE(r.missing);
    posted.clear();
    optReleaseRecord();
    optRecord()->missingHelpers = r.missing;
    mainWindow w(optRect{0, 0, 900, 600});
    ASSERT_EQ(mainInit(&w), 0);
    std::vector<int64_t> warnings;
    for (const auto& [event, value] : posted)
      if (event == appEventCouldNotSave) warnings.push_back(value);
    EXPECT_EQ(warnings, r.value ? std::vector<int64_t>{r.value} : std::vector<int64_t>{});
    scnStopAllScans(60000);
    EXPECT_TRUE(lsStopSyncThread(10000));
    wmFree();
    dbReleaseAllCatalogs();
  }
  setShellUpcalls(&g_poster);
  g_posted = nullptr;
}

}  // namespace
