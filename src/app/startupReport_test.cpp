// The start-up report after the keys held at start (a scripted key probe)
// and the frameworks information with and without Fennick.
#include "app/startupReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/startupKeys.h"
#include "generatorlink/scanMetadata.h"
#include "platform/keyProbe.h"
#include "platform/settingsStore.h"
#include "platform/thisProcess.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "uiservices/display.h"

namespace {

// The keys that the next mainStartupKeys call finds held.
uint32_t g_held = 0;
bool scripted(uint32_t* held) {
  *held = g_held;
  return true;
}

// What one messageBox call was given. The texts are converted during the call, because
// mainStartupReport frees its blocks right after it.
struct shownBox {
  std::string text, caption;
  uint32_t style;
};
// The messageBox hook is a lambda without captures and reaches the running fixture's boxes_
// through this pointer.
std::vector<shownBox>* g_boxes = nullptr;

class startupReport : public ::testing::Test {
 protected:
  void SetUp() override {
    optReleaseRecord();
    pf::settingsCloseThread();
    home_ = testenv::freshDir("report");
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
      ::setenv(v, (home_ + "/" + v).c_str(), 1);
    // A log of an earlier run, for the right Shift to pack.
    testenv::writeFile(home_ + "/XDG_STATE_HOME/Orvisto/OrvistoEvents.log", "an earlier run\n");
    mainSetStartupKeyProbe(scripted);
    // Set before the hook is installed and cleared after it is taken out, so the hook never meets
    // a null pointer.
    g_boxes = &boxes_;
    uiServices ui{};
    ui.messageBox = [](const strBlock& t, uint32_t style, const strBlock& caption) -> uint16_t {
      g_boxes->push_back({strToFileName(t), strToFileName(caption), style});
      return uiAnswerOk;
    };
    setUiServices(&ui);
  }
  void TearDown() override {
    setUiServices(nullptr);
    g_boxes = nullptr;
    mainSetStartupKeyProbe(nullptr);
    // The flags are global; left set, they would make a later test find a report to show.
    mainStartupKeyFlags = {};
    smdSetGeneratorPathForTest("");
    optReleaseRecord();
    pf::settingsCloseThread();
  }
  std::string home_;
  std::vector<shownBox> boxes_;
};

// The heading and most lines bring their own line break, so the expected text is plain
// concatenation. The row with Space and F7 shows that the order is that of the repairs: F7's line
// comes first.
TEST_F(startupReport, TheReportNamesTheRepairsOfTheKeysHeld) {
  const std::string heading = "Orvisto performed StartUp Maintenance\naccording to the command keys you pressed.\n";
  struct row {
    const char* what;
    uint32_t keys;
    std::string text;  // empty: no report
  } rows[] = {
      {"right Shift, the logs packed", pf::keyRightShift, heading + "Latest Logfiles were packed and provided (RSHIFT)."},
      {"Space and F7", pf::keySpace | pf::keyF7,
       heading + "Library Folder (RCF) was reset to default values (F7).\nLogging was enabled at Level 2 (SPACE).\n"},
      {"Esc", pf::keyEscape, heading + "Preferences were reset to default values (ESC).\n"},
      {"Ctrl+Alt+F8, the debug menu only", pf::keyCtrl | pf::keyAlt | pf::keyF8, ""},
      {"no key", 0, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    boxes_.clear();
    // Cleared so that a row can't report the repairs of the row before it.
    mainStartupKeyFlags = {};
    g_held = r.keys;
    ASSERT_EQ(mainStartupKeys(), 0);
    // Set after the keys have run, since Esc puts all options back to their defaults and would
    // undo an earlier setting.
    optSetBool(prfPlaySound, 1);
    // The list of beeps may hold older ones, so only its growth counts.
    const size_t beeps = dspBeepsRequested().size();
    EXPECT_EQ(mainStartupReport(), stOk);
    if (r.text.empty()) {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_EQ(dspBeepsRequested().size(), beeps);
      continue;
    }
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, r.text);
    EXPECT_EQ(boxes_[0].caption, "Orvisto");
    EXPECT_EQ(boxes_[0].style, uint32_t(uiBoxOk | uiBoxInformation));
    ASSERT_GT(dspBeepsRequested().size(), beeps) << "the information beep with prfPlaySound";
    EXPECT_EQ(dspBeepsRequested().back(), uint32_t(dspSystemSoundDefault));
    // F7 and Space change the record only; once it is released, the next row reads its options
    // anew.
    optReleaseRecord();
    pf::settingsCloseThread();
  }
}

// Starts from an empty block, so the result is exactly what mainFrameworksInfo appends.
std::string frameworks() {
  strBlock out{};
  mainFrameworksInfo(&out);
  std::string t = strToFileName(out);
  memFreeDA(&out);
  return t;
}

TEST_F(startupReport, TheFrameworksInformation) {
  const std::string first = "Orvisto 7.8.7.714 [64bit|" + std::to_string(pf::processId()) + "]\n\nmain application:\n";
  // Without Fennick the text ends after the 7-Zip line.
  smdSetGeneratorPathForTest(home_ + "/no such Fennick");
  std::string t = frameworks();
  // Fennick's line is checked whole because the test sets its path. The other tools may or may not
  // be installed on the machine, so only the start of their lines is checked.
  EXPECT_EQ(t.rfind(first + "Fennick NOT available\nexiftool ", 0), 0u) << t;
  const size_t sevenZip = t.find("\n7zip ");
  ASSERT_NE(sevenZip, std::string::npos) << t;
  // No line break after the 7zip line means that the generator's section was left out.
  EXPECT_EQ(t.find('\n', sevenZip + 1), std::string::npos) << t;
  for (const char* tool : {"\nexiftool ", "\nffmpeg "}) EXPECT_NE(t.find(tool), std::string::npos) << t;

  // Found, but it could not be started, and it reported nothing of itself.
  smdSetGeneratorPathForTest(ORV_FENNICK_PATH);
  optSetBool(rtGenNotStarted, 1);
  for (uint32_t id : {rtGenReportsRaw, rtGenReportsMovies, rtGenReportsFFmpeg}) optSetBool(id, 0);
  t = frameworks();
  EXPECT_EQ(t.rfind(first + "Fennick available\n", 0), 0u) << t;
  // QuickTime is missing from this tail because its absence has no line of its own.
  const std::string tail =
      "\n\nmetaData Generator (Fennick):\nFennick found but not useable!\nFennick has NO libRAW\nFennick has NO ffmpeg";
  // The sizes are unsigned: a text of 10 characters less a tail of 100 would wrap round and make
  // substr throw. With min the position becomes 0 and the comparison fails with the text shown.
  EXPECT_EQ(t.substr(t.size() - std::min(t.size(), tail.size())), tail) << t;
  // Before Fennick answered (255) the text says it uses each.
  optSetBool(rtGenNotStarted, 0);
  for (uint32_t id : {rtGenReportsRaw, rtGenReportsMovies, rtGenReportsFFmpeg}) optSetBool(id, 255);
  t = frameworks();
  EXPECT_NE(t.find("\nFennick uses libRAW\nFennick uses QuickTime\nFennick uses ffmpeg"), std::string::npos) << t;
  // The caller's text goes first.
  strBlock out = strFromView(u"before:");
  // The block already holds text here, unlike in frameworks(), so this proves appending rather
  // than replacing.
  mainFrameworksInfo(&out);
  EXPECT_EQ(strToFileName(out).rfind("before:Orvisto 7.8.7.714", 0), 0u);
  memFreeDA(&out);
}

}  // namespace
