/*
 * Drives mainStartupKeys with a scripted keyboard and compares the log, the flags, the cache file,
 * the stored options and the record with what the held keys ask for. A test sets g_held, the probe
 * installed by the fixture hands that value out, and the repairs then work on folders below the
 * test's own home. The table test runs the fixture's teardown and setup again for every row, so
 * that one row's deletions can't be taken for the next one's. The last test takes the scripted
 * probe out and lets the real one fail.
 */
#include "app/startupKeys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogfiles/catalogFile.h"
#include "logCapture.h"
#include "platform/keyProbe.h"
#include "platform/settingsStore.h"
#include "prefs/options.h"
#include "prefs/optionsRegistry.h"
#include "prefs/optionsSave.h"
#include "system/debug.h"
#include "testEnv.h"

namespace {

// Set before mainStartupKeys is called, as the probe is asked during that call.
uint32_t g_held = 0;
bool scripted(uint32_t* held) {
  *held = g_held;
  return true;
}

class startupKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    // Dropped before the folders change, so that no option of an earlier home is answered from
    // memory.
    optReleaseRecord();
    pf::settingsCloseThread();
    home_ = testenv::freshDir("keys");
    // Each variable points to a folder of its own name, such as home_/XDG_STATE_HOME; the paths
    // spelled out in the tests rely on this.
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
      ::setenv(v, (home_ + "/" + v).c_str(), 1);
    mainSetStartupKeyProbe(scripted);
  }
  void TearDown() override {
    mainSetStartupKeyProbe(nullptr);
    optReleaseRecord();
    pf::settingsCloseThread();
  }
  // The options texts written into the log folder.
  std::vector<std::string> optionTexts() const {
    std::vector<std::string> out;
    const std::string folder = home_ + "/XDG_STATE_HOME/Orvisto";
    // With no folder no text was written; directory_iterator would throw on the missing path.
    if (!std::filesystem::exists(folder)) return out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.path().filename().string().rfind("OrvistoPrefs.", 0) == 0) out.push_back(testenv::readFile(e.path()));
    return out;
  }
  std::string home_;
};

// Frees the block it is given, so the caller must neither use nor free its own handle afterwards.
std::string text(strBlock s) {
  std::string t = strToFileName(s);
  memFreeDA(&s);
  return t;
}

TEST_F(startupKeys, EachKeyItsRepairInOneTable) {
  struct row {
    const char* what;
    uint32_t keys;
    const char* line;  // the repair's log line; empty: none
    bool used;         // startupKeyUsed
  } rows[] = {
      {"left Shift, cache present", pf::keyLeftShift, "quickLaunchCache override by startup command key.", true},
      {"Esc", pf::keyEscape, "preferences override (reset to defaults!) by startup command key.", true},
      {"the digit 1", pf::keyDigit1, "preferences override (reset to defaults!) by startup command key.", true},
      {"F7", pf::keyF7, "preferences override (reset RCF to default!) by startup command key.", true},
      {"Space", pf::keySpace, "set Logging to Level 2 by startup command key.", true},
      {"Ctrl and F8", pf::keyCtrl | pf::keyF8, "activated the internal debug menu by startup command key.", false},
      {"Ctrl, Alt and F8", pf::keyCtrl | pf::keyAlt | pf::keyF8,
       "activated the internal debug menu by startup command key.", false},
      {"F8 alone", pf::keyF8, "", false},
      {"no key", 0, "", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // gtest has run SetUp once already and runs TearDown after the last row, so this order keeps
    // the pairs balanced.
    TearDown();
    SetUp();
    // What the repairs find: the cache in use and present, a stored catalog
    // folder and a stored switch.
    ASSERT_TRUE(optSetBool(prfUseQlc, 1));
    strBlock old = strFromView(u"/srv/old catalogs");
    ASSERT_TRUE(optSetString(RootCatFolder, old, 1));
    memFreeDA(&old);
    // Saved and not only set: the checks with optRegRead tell a value deleted from the store from
    // one changed in the record.
    ASSERT_EQ(optSave(), 0);
    strBlock qlc{};
    ASSERT_EQ(lsQlcPath(true, &qlc), 0);
    testenv::writeFile(text(qlc), "cache");
    // Put together by hand, so the rows that keep the cache also prove where lsQlcPath places it.
    const std::string qlcPath = home_ + "/XDG_DATA_HOME/Orvisto/" + lsQlcFileName;

    logCapture log(1);
    g_held = r.keys;
    EXPECT_EQ(mainStartupKeys(), 0);
    if (*r.line) {
      EXPECT_TRUE(log.has(r.line));
    }
    // Checks both directions: the line must be there for left Shift and missing for every other
    // row.
    EXPECT_EQ(log.has("quickLaunchCache override"), r.keys == pf::keyLeftShift);
    EXPECT_EQ(mainStartupKeyFlags.startupKeyUsed, r.used);
    EXPECT_EQ(std::filesystem::exists(qlcPath), r.keys != pf::keyLeftShift);

    const bool reset = r.keys == pf::keyEscape || r.keys == pf::keyDigit1;
    uint8_t b[8];
    uint32_t size = sizeof b;
    EXPECT_EQ(optRegRead(prfUseQlc, b, &size) == stNotFound, reset) << "only Esc/1 delete stored values";
    const std::string folder = text(optGetString(RootCatFolder, false));
    if (reset || r.keys == pf::keyF7) {
      ASSERT_EQ(optionTexts().size(), 1u);
      // The stored path "/srv..." as the export writes UTF-16 values.
      EXPECT_NE(optionTexts()[0].find("2f,00,73,00,72,00,76,00"), std::string::npos) << "written before the change";
      if (r.keys == pf::keyF7) {
        EXPECT_EQ(folder, "") << "the default folder for this run";
      }
    } else {
      EXPECT_TRUE(optionTexts().empty());
      EXPECT_EQ(folder, "/srv/old catalogs");
    }
    // The store still has the path although the record answers an empty one; a null buffer with
    // size 0 is enough to learn that.
    if (r.keys == pf::keyF7) {
      size = 0;
      EXPECT_EQ(optRegRead(RootCatFolder, nullptr, &size), 0) << "F7 changes the record only";
    }
    EXPECT_EQ(optGetInt(prfLoggingLevel) == 2, r.keys == pf::keySpace);
    // Ctrl and F8 are both needed and Alt makes no difference, so the row with F8 alone expects
    // false.
    EXPECT_EQ(optGetBool(prfShowDebugMenu) != 0, (r.keys & pf::keyCtrl) && (r.keys & pf::keyF8));
  }
}

// The flags tell what succeeded, not what was pressed: qlcRemoved stays false while Space, whose
// repair comes later, still sets loggingRaised.
TEST_F(startupKeys, AFailedRepairIsLoggedAndTheStartGoesOn) {
  ASSERT_TRUE(optSetBool(prfUseQlc, 1));
  logCapture log(1);
  g_held = pf::keyLeftShift | pf::keySpace;  // no cache file to delete
  EXPECT_EQ(mainStartupKeys(), 0);
  EXPECT_TRUE(log.has("the quick launch cache could not be removed"));
  EXPECT_FALSE(mainStartupKeyFlags.qlcRemoved);
  EXPECT_TRUE(mainStartupKeyFlags.loggingRaised);
  EXPECT_TRUE(mainStartupKeyFlags.startupKeyUsed);
}

TEST_F(startupKeys, LeftShiftWithoutTheCacheInUseDoesNothing) {
  ASSERT_TRUE(optSetBool(prfUseQlc, 0));
  logCapture log(1);
  g_held = pf::keyLeftShift;
  EXPECT_EQ(mainStartupKeys(), 0);
  // These are the words of the failure line; the success line spells quickLaunchCache and is ruled
  // out by startupKeyUsed staying false.
  EXPECT_FALSE(log.has("quick launch cache"));
  EXPECT_FALSE(mainStartupKeyFlags.startupKeyUsed);
}

TEST_F(startupKeys, WithoutAnXServerNoKeyIsHeld) {
  // Null brings back the real probe, which goes by DISPLAY; the variable is removed at the end so
  // that later tests don't inherit it.
  mainSetStartupKeyProbe(nullptr);
  ::setenv("DISPLAY", ":9999", 1);  // nobody listens there
  logCapture log(2);
  EXPECT_EQ(mainStartupKeys(), 0);
  EXPECT_EQ(log.count("no X server"), 1u);
  EXPECT_FALSE(mainStartupKeyFlags.startupKeyUsed);
  ::unsetenv("DISPLAY");
}

}  // namespace
