// The Logging page offscreen: the level's controls, the log path chosen and
// typed, the switch to another log file with its lines, the pack and the
// flush of the log files.
#include "uiservices/loggingPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "prefs/optionsLabelsFile.h"
#include "preferencesSheet_test.h"
#include "system/debug.h"

namespace {

class Logging : public sheetTest {
 protected:
  void SetUp() override {
    sheetTest::SetUp();
    folder_ = testenv::freshDir("logs");
    useLog(folder_ + "/OrvistoEvents.log", 1);
  }
  void TearDown() override {
    logCloseAll();  // the next test's lines go to its own log
    sheetTest::TearDown();
  }
  // The live log path and level, the log reopened on it.
  void useLog(const std::string& path, uint32_t level) {
    strBlock p = strFromFileName(path);
    optSetString(prfLogFilePath, p, 0);
    memFreeDA(&p);
    optSetInt(prfLoggingLevel, level);
    logCloseAll();
  }
  static std::vector<std::string> lines(const std::string& path) {
    logCloseAll();
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string l; std::getline(in, l);) all.push_back(l);
    return all;
  }
  QLineEdit* path() { return control<QLineEdit>(1235); }
  std::string folder_;
};

bool has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

// The slider at 0 disables the path and every file button at once; the
// captions follow the level.
TEST_F(Logging, TheLevelEnablesItsControls) {
  open(prefsPageLogging);
  EXPECT_EQ(control<QSlider>(1234)->value(), 1);
  EXPECT_TRUE(control<QLabel>(1321)->isEnabled());
  EXPECT_FALSE(control<QLabel>(1320)->isEnabled());
  control<QSlider>(1234)->setValue(0);
  for (uint32_t id : {1235, 1240, 1236, 1237, 1238, 1324, 1239}) EXPECT_FALSE(control(id)->isEnabled()) << id;
  EXPECT_TRUE(control<QLabel>(1320)->isEnabled());
  control<QSlider>(1234)->setValue(2);
  for (uint32_t id : {1235, 1240, 1236, 1237, 1238, 1324, 1239}) EXPECT_TRUE(control(id)->isEnabled()) << id;
  EXPECT_TRUE(control<QLabel>(1322)->isEnabled());
  EXPECT_FALSE(control<QLabel>(1321)->isEnabled());
}

// Level 0 to 1 writes the two header lines into the current log and enables
// "Show logfile" in the main menu; stored across a restart.
TEST_F(Logging, RaisingTheLevelWritesTheHeaderLines) {
  const std::string log = folder_ + "/OrvistoEvents.log";
  useLog(log, 0);
  open(prefsPageLogging);
  control<QSlider>(1234)->setValue(1);
  ASSERT_TRUE(ok());
  std::vector<std::string> all = lines(log);
  ASSERT_GE(all.size(), 2u);
  EXPECT_TRUE(has(all[all.size() - 2], "-------  Orvisto logfile starting, logLvl 1/1")) << all[all.size() - 2];
  EXPECT_TRUE(has(all.back(), "-------  version 7.8.7.714 / ")) << all.back();
  EXPECT_TRUE(has(all.back(), " / 714 - 64bit, PID " + std::to_string(::getpid()))) << all.back();
  EXPECT_EQ(rec_->menuStates, (std::vector<std::pair<uint32_t, bool>>{{40053, true}}));
  restart();
  EXPECT_EQ(optGetInt(prfLoggingLevel), 1u);

  // Back to 0: nothing written, the command greyed.
  const size_t before = lines(log).size();
  open(prefsPageLogging);
  control<QSlider>(1234)->setValue(0);
  ASSERT_TRUE(ok());
  EXPECT_EQ(lines(log).size(), before);
  EXPECT_EQ(rec_->menuStates.back(), (std::pair<uint32_t, bool>{40053, false}));
}

// "..." names "OrvistoEvents.log" in the chosen folder, also for the same
// folder; a typed path counts only at OK, only as a ".log" name in an
// existing folder (else a box keeps the sheet open); the switch puts its
// line last in the old log and the header lines first in the new one, and
// the path is there after a restart.
TEST_F(Logging, ThePathChosenTypedAndSwitched) {
  const std::string old = folder_ + "/custom.log";
  useLog(old, 1);
  logFmt(logNormal, LOGSRC, __LINE__, "a line before the switch");
  open(prefsPageLogging);
  EXPECT_EQ(path()->text().toStdString(), old);
  rec_->chosenFolder = folder_;
  control<QPushButton>(1240)->click();
  EXPECT_EQ(path()->text().toStdString(), folder_ + "/OrvistoEvents.log");

  const std::string other = testenv::freshDir("other logs");
  for (const std::string& refused : {other + "/notes.txt", other + "/missing/x.log", std::string("x.log")}) {
    path()->setText(QString::fromStdString(refused));
    testui::clickWhenShown("messageBox", "", [](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
    EXPECT_FALSE(ok()) << refused;
    EXPECT_EQ(shownPage(), prefsPageLogging);
  }
  const std::string next = other + "/next.log";
  path()->setText(QString::fromStdString(next));
  ASSERT_TRUE(ok());
  std::vector<std::string> was = lines(old);
  ASSERT_FALSE(was.empty());
  EXPECT_TRUE(has(was.back(), "switching logfile to new path:" + next)) << was.back();
  std::vector<std::string> now = lines(next);
  ASSERT_GE(now.size(), 2u);
  EXPECT_TRUE(has(now[0], "Orvisto logfile starting, logLvl 1/1")) << now[0];
  EXPECT_TRUE(has(now[1], "version 7.8.7.714")) << now[1];
  restart();
  EXPECT_EQ(text(optGetString(prfLogFilePath, false)), u16(next));
}

// The buttons use the copy's path: Shift+"Send logfile" packs the
// configuration files too (never the key), a plain send does not, and both
// open the mail link; "Flush logfile" deletes the log and the generator's
// logs beside it, and refuses a folder, a link and a file not named ".log".
TEST_F(Logging, PackSendAndFlush) {
  const std::string log = folder_ + "/OrvistoEvents.log";
  logFmt(logNormal, LOGSRC, __LINE__, "something to pack");
  optSaveLabels();  // a configuration file for the extended pack
  testenv::writeFile(folder_ + "/FennickEvents.log", "generator\n");
  testenv::writeFile(folder_ + "/FennickEvents.4711.log", "generator\n");
  open(prefsPageLogging);
  auto packed = [&] {
    for (const auto& e : std::filesystem::directory_iterator(folder_))
      if (e.path().extension() == ".zip") {
        std::string listing;
        FILE* p = ::popen(("7zz l '" + e.path().string() + "'").c_str(), "r");
        char buf[512];
        while (p && std::fgets(buf, sizeof buf, p)) listing += buf;
        if (p) ::pclose(p);
        std::filesystem::remove(e.path());
        return listing;
      }
    return std::string();
  };
  control<QPushButton>(1239)->click();
  ASSERT_FALSE(rec_->opened.empty());
  EXPECT_EQ(rec_->opened.back().rfind("mailto:", 0), 0u);
  std::string plain = packed();
  EXPECT_TRUE(has(plain, "OrvistoEvents.log")) << plain;
  EXPECT_FALSE(has(plain, "OrvistoLastUsedLabels.xml"));
  rec_->modifiers = uiKeyShift;
  control<QPushButton>(1239)->click();
  std::string extended = packed();
  EXPECT_TRUE(has(extended, "OrvistoLastUsedLabels.xml")) << extended;
  EXPECT_TRUE(has(extended, "FennickEvents.log"));
  EXPECT_FALSE(has(extended, "protect.key"));
  rec_->modifiers = 0;

  control<QPushButton>(1238)->click();
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/FennickEvents.log"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/FennickEvents.4711.log"));
  EXPECT_EQ(dspBeepsRequested(), std::vector<uint32_t>{dspSystemSoundDefault});
  cancel();

  const std::string notes = testenv::writeFile(folder_ + "/notes.txt", "mine\n");
  const std::string target = testenv::writeFile(folder_ + "/kept.txt", "mine\n");
  ::symlink(target.c_str(), (folder_ + "/link.log").c_str());
  std::filesystem::create_directories(folder_ + "/folder.log");
  for (const std::string& p : {notes, folder_ + "/link.log", folder_ + "/folder.log"}) {
    dspClearBeeps();
    useLog(p, 1);
    open(prefsPageLogging);
    control<QPushButton>(1238)->click();
    EXPECT_EQ(dspBeepsRequested(), std::vector<uint32_t>{dspSystemSoundAsterisk}) << p;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(p))) << p;
    cancel();
  }
  EXPECT_TRUE(std::filesystem::exists(target));
  useLog(log, 1);
}

}  // namespace
