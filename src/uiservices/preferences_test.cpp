// The Preferences sheet with its General and Database pages, offscreen: the
// pages found by their dialogs' numbers, the controls by their ids.
#include "uiservices/preferences.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileSync.h"
#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbUnload.h"
#include "prefs/optionsCatFolder.h"
#include "prefs/optionsEditing.h"
#include "prefs/optionsRegistry.h"
#include "prefs/optionsSave.h"
#include "prefs/prefsEnv_test.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "system/fileEngine.h"
#include "system/utilityRegistry.h"
#include "uiservices/appEvents.h"
#include "uiservices/databasePage.h"
#include "uiservices/display.h"
#include "uiservices/generalPage.h"
#include "uiservices/preferencesPage.h"
#include "preferencesSheet_test.h"
#include "uiservices/qtStrings.h"

namespace {

// What the pages asked of the layers above and of the shell.
struct recorder {
  std::vector<int64_t> posts;        // the flags of app event 32793
  std::vector<std::string> reloads;  // folders handed to the reload
  int inspector = 0;
  uint32_t finds = 0;
  std::string chosen;  // the folder chooser's answer
  uint64_t now = 1'000'000'000;
  int measured = 0;
  std::vector<uint32_t> errors;
  std::map<uint32_t, int> released;
};
recorder* g = nullptr;

// The page 1 that records what the sheet asks of it.
struct recordingPage : preferencesPage {
  using preferencesPage::preferencesPage;
  static inline int calls = 0;
  static inline bool refuseLeaving = false;
  void setActive() override { ++calls; }
  bool killActive() override {
    ++calls;
    return !refuseLeaving;
  }
  bool apply() override { return ++calls, true; }
};
preferencesPage* makeRecording(optionsRecord* copy, QWidget* parent) { return new recordingPage(copy, parent); }
preferencesPage* makeGeneral(optionsRecord* copy, QWidget* parent) { return new generalPage(copy, parent); }

void fillNames(QComboBox* box, FDA* list, uint32_t, int32_t select, uint32_t maxCount) {
  box->clear();
  for (uint32_t n = 0; n < maxCount; ++n) {
    strBlock s = optRecentCatFolderAt(list, n);
    if (!s.data) break;
    box->addItem(qtText(s));
    memFreeDA(&s);
  }
  box->setCurrentIndex(select);
}

using sheetScript::exported;
using sheetScript::fileBytes;

QString sizeText(uint64_t bytes) {
  strBlock s = strFromSize(bytes, 4);
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}

class Preferences : public prefsTest {
 protected:
  void SetUp() override {
    prefsTest::SetUp();
    optRegisterUpcalls();  // the temp folder in use is read through them
    appEventsInstall();
    rec_ = std::make_unique<recorder>();
    g = rec_.get();
    preferencesHooks h{};
    h.reloadCatalogFolder = [](const strBlock& f) -> int32_t { return g->reloads.push_back(strToFileName(f)), 0; };
    h.runningFinds = [] { return g->finds; };
    h.settingsToInspector = [] { ++g->inspector; };
    h.fillRecentCombo = fillNames;
    h.chooseFolder = [](strBlock, strBlock) { return g->chosen.empty() ? strBlock{} : strFromFileName(g->chosen); };
    h.nowMs = [] { return g->now; };
    h.freeSpace = [](const strBlock&, uint64_t* total, uint64_t* free) -> statusCode {
      ++g->measured;
      *total = 1000000;
      *free = 400000;
      return stOk;
    };
    setPreferencesHooks(&h);
    shellUpcalls s{};
    s.postMessage = [](uint32_t event, void*, int64_t value) -> uint16_t {
      if (event == appEventRefreshViews) g->posts.push_back(value);
      return 0;
    };
    setShellUpcalls(&s);
    uiServices ui{};
    ui.showError = [](uint32_t id) { g->errors.push_back(id); };
    setUiServices(&ui);
    optSetCopyReleaseWatch([](uint32_t id) { ++g->released[id]; });
    dspClearBeeps();

    root_ = testenv::freshDir("folders");
    strBlock f = strFromFileName(dir("Catalogs"));
    optSetString(RootCatFolder, f, 0);
    memFreeDA(&f);
    optSetBool(rtCatFolderFromCmdLine, 0);
  }
  void TearDown() override {
    sheet_.reset();
    optFreeCopy(copy_);
    copy_ = nullptr;
    optSetCopyReleaseWatch(nullptr);
    optRegisterPreferencesPage(prefsPageGeneral, makeGeneral);
    setPreferencesHooks(nullptr);
    setShellUpcalls(nullptr);
    g = nullptr;
    prefsTest::TearDown();
  }

  std::string dir(const std::string& name) {
    const std::string p = root_ + "/" + name;
    ::mkdir(p.c_str(), 0755);
    return p;
  }
  // The sheet shown on the page, over a fresh working copy.
  preferencesSheet* open(uint32_t page) {
    sheet_.reset();
    optFreeCopy(copy_);
    copy_ = optCopyForEditing();
    sheet_ = std::make_unique<preferencesSheet>(copy_, page, nullptr);
    sheet_->show();
    return sheet_.get();
  }
  template <class T = QWidget>
  T* control(uint32_t id) {
    return sheet_->findChild<T*>(QString::number(id));
  }
  QCheckBox* box(uint32_t id) { return control<QCheckBox>(id); }
  QSlider* slider(uint32_t id) { return control<QSlider>(id); }
  QString label(uint32_t id) { return control<QLabel>(id)->text(); }
  void showPage(int index) { sheet_->findChild<QTabWidget*>("pages")->setCurrentIndex(index); }
  int shownPage() { return sheet_->findChild<QTabWidget*>("pages")->currentIndex(); }
  void ok() { sheet_->accept(); }
  bool closed() { return !sheet_->isVisible(); }

  std::unique_ptr<recorder> rec_;
  std::unique_ptr<preferencesSheet> sheet_;
  optionsRecord* copy_ = nullptr;
  std::string root_;
};

// Opened on page 2, OK applies the Database page alone: page 1 was never
// made. A start page without a page opens page 1; a page may keep the user.
TEST_F(Preferences, OkAppliesOnlyThePagesThatWereShown) {
  optRegisterPreferencesPage(prefsPageGeneral, makeRecording);
  recordingPage::calls = 0;
  recordingPage::refuseLeaving = false;
  open(prefsPageDatabase);
  EXPECT_EQ(sheet_->windowTitle(), "Preferences");
  auto* tabs = sheet_->findChild<QTabWidget*>("pages");
  ASSERT_GE(tabs->count(), 2);  // with the pages registered after these two
  EXPECT_EQ(tabs->tabText(0), "General");
  EXPECT_EQ(tabs->tabText(1), "Database");
  EXPECT_EQ(sheet_->page(prefsPageGeneral), nullptr);
  ASSERT_NE(sheet_->findChild<databasePage*>("153"), nullptr);
  slider(1176)->setValue(30);
  ok();
  EXPECT_TRUE(closed());
  EXPECT_EQ(recordingPage::calls, 0);
  EXPECT_EQ(optGetInt(prfMemUsage), 30u);

  open(prefsPageCount + 1);
  EXPECT_EQ(shownPage(), 0);
  ASSERT_NE(sheet_->findChild<recordingPage*>("139"), nullptr);
  recordingPage::refuseLeaving = true;
  showPage(1);
  EXPECT_EQ(shownPage(), 0) << "the page refused to be left";
  EXPECT_EQ(sheet_->page(prefsPageDatabase), nullptr);
  recordingPage::refuseLeaving = false;
}

// Cancel after changes on both pages leaves the live options and the
// settings store as they were; the copy's members are released once each.
TEST_F(Preferences, CancelWritesNothing) {
  optSave();
  const std::string before = exported(root_ + "/before.txt");
  open(prefsPageGeneral);
  box(1087)->click();
  box(1415)->click();
  slider(1241)->setValue(320);
  g->chosen = dir("Other");
  control<QPushButton>(1063)->click();
  EXPECT_EQ(strToFileName(copy_->RootCatFolder), g->chosen);
  showPage(1);
  box(1170)->click();
  slider(1176)->setValue(70);
  sheet_->reject();
  EXPECT_TRUE(closed());
  EXPECT_EQ(exported(root_ + "/after.txt"), before);
  EXPECT_EQ(optGetInt(prfDspImgThumbnailSize), 192u);
  EXPECT_EQ(strToFileName(optRecord()->RootCatFolder), root_ + "/Catalogs");
  EXPECT_TRUE(g->posts.empty());
  EXPECT_TRUE(g->reloads.empty());
}

// Opened and closed again and again through the dialog's own entry: every
// owned member of each copy is released once (LeakSanitizer sees the rest).
TEST_F(Preferences, ManyOpeningsReleaseEveryCopy) {
  constexpr int kTimes = 200;
  for (int i = 0; i < kTimes; ++i) {
    testui::clickWhenShown("Preferences", i % 2 ? "ok" : "cancel", [&](QWidget* w) {
      if (i % 3 == 0) w->findChild<QTabWidget*>("pages")->setCurrentIndex(1);
    });
    EXPECT_EQ(optPreferencesDialog(1 + i % 2), i % 2 ? QDialog::Accepted : QDialog::Rejected);
  }
  ASSERT_EQ(g->released.size(), std::size(optEditingOwned));
  for (uint32_t id : optEditingOwned) EXPECT_EQ(g->released[id], kTimes) << id;
}

// What OK writes on both pages is what the next start reads.
TEST_F(Preferences, TheChoicesSurviveARestart) {
  open(prefsPageGeneral);
  box(1266)->click();
  box(1415)->click();
  slider(1241)->setValue(448);
  showPage(1);
  if (!box(1170)->isChecked()) box(1170)->click();
  slider(1171)->setValue(12000);
  slider(1176)->setValue(60);
  ok();
  ASSERT_TRUE(closed());
  sheet_.reset();
  optFreeCopy(copy_);
  copy_ = nullptr;
  // The program ends and starts again.
  optReleaseRecord();
  pf::settingsCloseThread();
  EXPECT_EQ(optGetBool(prfSortSimulateExplorer), 1);
  EXPECT_EQ(optGetBool(prfEnableFileDelete), 0);
  EXPECT_EQ(optGetInt(prfDspImgThumbnailSize), 448u);
  EXPECT_EQ(optGetBool(prfUseAutoSync), 1);
  EXPECT_EQ(optGetInt(prfAutoSyncDelay), 4000u);
  EXPECT_EQ(optGetInt(prfMemUsage), 60u);
  lsStopSyncThread(10000);
}

// ---- General ----

TEST_F(Preferences, GeneralSwitchesFollowTheirRules) {
  // The catalog folder given on the command line cannot be changed here.
  optSetBool(rtCatFolderFromCmdLine, 1);
  open(prefsPageGeneral);
  EXPECT_FALSE(control(10621)->isEnabled());
  EXPECT_FALSE(control(1063)->isEnabled());
  EXPECT_TRUE(box(1169)->isEnabled());
  optSetBool(rtCatFolderFromCmdLine, 0);

  open(prefsPageGeneral);
  EXPECT_TRUE(control(10621)->isEnabled());
  // 1180 follows 1169 at once; its own state is still stored.
  box(1169)->setChecked(true);
  box(1180)->setChecked(true);
  box(1169)->click();
  EXPECT_FALSE(box(1180)->isEnabled());
  // The slider stops between its ticks.
  slider(1241)->setValue(200);
  EXPECT_EQ(label(1245), "200");
  ok();
  EXPECT_EQ(optGetBool(prfUseQlc), 0);
  EXPECT_EQ(optGetBool(prfKeepCatsLoaded), 1);
  EXPECT_EQ(optGetInt(prfDspImgThumbnailSize), 200u);
}

// Which refreshes a change asks for: the tree for 10 and 69, the list for 39
// and 69, the inspector alone for 15.
TEST_F(Preferences, GeneralRefreshesWhatTheChangeNeeds) {
  struct change {
    uint32_t control;  // a check box to click, or 1241 for the slider
    std::vector<int64_t> posts;
    int inspector;
  };
  const change cases[] = {
      {1266, {0, 1}, 0}, {1087, {0}, 0}, {1241, {1}, 0}, {1161, {}, 1}, {1080, {}, 0},
  };
  for (const change& c : cases) {
    g->posts.clear();
    g->inspector = 0;
    open(prefsPageGeneral);
    if (c.control == 1241) slider(1241)->setValue(int(optGetInt(prfDspImgThumbnailSize)) + 64);
    else box(c.control)->click();
    ok();
    EXPECT_TRUE(closed()) << c.control;
    EXPECT_EQ(g->posts, c.posts) << c.control;
    EXPECT_EQ(g->inspector, c.inspector) << c.control;
    EXPECT_TRUE(g->reloads.empty());
  }
}

// A new folder (here one that differs only in case) with a new thumbnail
// size: the reload takes the folder, then the list is refreshed; the recent
// list shows it first.
TEST_F(Preferences, GeneralSwitchesTheCatalogFolderOnOk) {
  open(prefsPageGeneral);
  g->chosen = dir("catalogs");
  control<QPushButton>(1063)->click();
  auto* recent = control<QComboBox>(10621);
  ASSERT_GE(recent->count(), 1);
  EXPECT_EQ(recent->itemText(0).toStdString(), g->chosen);
  slider(1241)->setValue(256);
  ok();
  EXPECT_TRUE(closed());
  EXPECT_EQ(g->reloads, std::vector<std::string>{g->chosen});
  EXPECT_EQ(g->posts, std::vector<int64_t>{1});
  EXPECT_EQ(optGetInt(prfDspImgThumbnailSize), 256u);
}

// A chosen folder that vanished before OK, and a running find: the sheet
// stays open on page 1 (22014; the box) and nothing is applied until the
// user chooses again, or the find has ended.
TEST_F(Preferences, GeneralRefusesOkWhileTheFolderCannotBeSwitched) {
  open(prefsPageGeneral);
  const std::string chosen = dir("Gone");
  g->chosen = chosen;
  control<QPushButton>(1063)->click();
  box(1087)->click();
  const uint8_t sorted = optGetBool(prfSortTreeView);
  std::filesystem::remove(chosen);
  showPage(1);
  ok();
  EXPECT_FALSE(closed());
  EXPECT_EQ(shownPage(), 0);
  EXPECT_EQ(g->errors, std::vector<uint32_t>{optCatFolderNotFoundMsg});
  EXPECT_EQ(optGetBool(prfSortTreeView), sorted);
  EXPECT_TRUE(g->reloads.empty());

  dir("Gone");
  g->finds = 1;
  QString shown;
  testui::clickWhenShown("messageBox", "ok", [&](QWidget* w) {
    if (auto* l = w->findChild<QLabel*>("qt_msgbox_label")) shown = l->text();
  });
  ok();
  EXPECT_FALSE(closed());
  EXPECT_TRUE(shown.startsWith("A search is running.")) << shown.toStdString();
  EXPECT_TRUE(g->reloads.empty());
  EXPECT_EQ(optGetBool(prfSortTreeView), sorted);

  g->finds = 0;
  ok();
  EXPECT_TRUE(closed());
  EXPECT_EQ(g->reloads, std::vector<std::string>{chosen});
  EXPECT_NE(optGetBool(prfSortTreeView), sorted);
}

// ---- Database ----

TEST_F(Preferences, DatabaseAutoSyncAndItsDelay) {
  struct row {
    bool sync;
    int position;
    uint32_t stored;
  };
  for (const row& r : {row{false, 0, 1234}, row{true, 500, 15500}, row{true, 16000, 0}}) {
    optSetBool(prfUseAutoSync, 0);
    optSetInt(prfAutoSyncDelay, 1234);
    open(prefsPageDatabase);
    EXPECT_FALSE(slider(1171)->isEnabled());
    if (r.sync) {
      box(1170)->click();
      EXPECT_TRUE(slider(1171)->isEnabled());
      EXPECT_TRUE(control(1177)->isEnabled());
      slider(1171)->setValue(r.position);
    }
    ok();
    EXPECT_EQ(optGetBool(prfUseAutoSync), r.sync ? 1 : 0);
    EXPECT_EQ(optGetInt(prfAutoSyncDelay), r.stored) << r.position;
  }
  lsStopSyncThread(10000);
}

// The share follows the slider at once; the free space is measured at most
// once in 20 seconds, however often it is asked for.
TEST_F(Preferences, DatabaseMemoryAndFreeSpace) {
  open(prefsPageDatabase);
  slider(1176)->setValue(25);
  memStatus m{};
  memGetStatus(&m);
  EXPECT_EQ(label(1173), "25% / " + sizeText(std::min(m.totalPhysical, m.totalVirtual) / 4));
  EXPECT_EQ(label(1374), sizeText(400000));

  g->now += 20000;  // the last measurement is old now
  const int before = g->measured;
  QTest::mouseDClick(control(1374), Qt::LeftButton);
  EXPECT_EQ(g->measured, before + 2) << "the catalog folder and the temp folder";
  g->now += 5000;
  QTest::mouseDClick(control(1375), Qt::LeftButton);
  g->now += 5000;
  QTest::mouseDClick(control(1374), Qt::LeftButton);
  EXPECT_EQ(g->measured, before + 2);
  g->now += 10000;
  QTest::mouseDClick(control(1375), Qt::LeftButton);
  EXPECT_EQ(g->measured, before + 4);
}

// "Change" takes only a usable folder, at once; "Remove custom" stays after
// Cancel; a run that saves nothing keeps the stored value.
std::vector<std::string> g_lines;
void tapLine(const char* line, size_t n) { g_lines.emplace_back(line, n); }
size_t linesWith(const std::string& text) {
  size_t n = 0;
  for (const std::string& l : g_lines) n += l.find(text) != std::string::npos;
  return n;
}

TEST_F(Preferences, DatabaseCustomTempFolder) {
  optSetInt(prfLoggingLevel, 1);
  g_lines.clear();
  logSetTap(tapLine);
  open(prefsPageDatabase);
  EXPECT_FALSE(control(1407)->isEnabled());
  strBlock inUse = feGtp(false);
  const std::string systemTemp = strToFileName(inUse);
  memFreeDA(&inUse);

  // The folder in use, a plain file, a name of 1,900 characters: refused.
  g->chosen = systemTemp;
  control<QPushButton>(1406)->click();
  EXPECT_FALSE(optHasCustomTempPath());
  EXPECT_TRUE(dspBeepsRequested().empty());
  const std::string file = testenv::writeFile(root_ + "/plain", "x");
  std::string longName = root_ + "/";
  longName += std::string(1900 - longName.size(), 'a');
  for (const std::string& bad : {file, longName}) {
    dspClearBeeps();
    g->chosen = bad;
    control<QPushButton>(1406)->click();
    EXPECT_FALSE(optHasCustomTempPath()) << bad.size();
    EXPECT_EQ(dspBeepsRequested().size(), 1u) << bad.size();
  }
  EXPECT_EQ(linesWith("chosen customTempFilePath is unusable and was ignored: "), 2u);
  EXPECT_EQ(linesWith("chosen customTempFilePath is unusable and was ignored: " + file), 1u);

  // A usable folder: live and stored at once.
  const std::string temp = dir("Temp");
  g->chosen = temp;
  control<QPushButton>(1406)->click();
  EXPECT_TRUE(optHasCustomTempPath());
  EXPECT_EQ(label(1394).toStdString(), temp + "/");
  EXPECT_TRUE(control(1407)->isEnabled());
  strBlock stored{};
  ASSERT_EQ(optRegReadText(prfCustomTempPath, &stored), stOk);
  EXPECT_EQ(strToFileName(stored), temp);
  memFreeDA(&stored);

  // Removed, then Cancel: it stays removed, in the record and the store.
  control<QPushButton>(1407)->click();
  EXPECT_EQ(label(1394).toStdString(), systemTemp);
  sheet_->reject();
  EXPECT_FALSE(optHasCustomTempPath());
  optRegReadText(prfCustomTempPath, &stored);
  EXPECT_EQ(strLength(stored), 0u);
  memFreeDA(&stored);

  // With nothing saved in this run, the store keeps its value both ways.
  strBlock kept = strFromFileName(temp);
  optRegWriteString(prfCustomTempPath, kept);
  memFreeDA(&kept);
  optSetBool(rtNoSave, 1);
  open(prefsPageDatabase);
  g->chosen = dir("Other");
  control<QPushButton>(1406)->click();
  EXPECT_TRUE(optHasCustomTempPath());
  control<QPushButton>(1407)->click();
  EXPECT_FALSE(optHasCustomTempPath());
  ASSERT_EQ(optRegReadText(prfCustomTempPath, &stored), stOk);
  EXPECT_EQ(strToFileName(stored), temp);
  memFreeDA(&stored);
  optSetBool(rtNoSave, 0);
}

}  // namespace

// "Release" unloads every loaded catalog at once.
TEST(PreferencesRelease, ReleaseLeavesNoCatalogInMemory) {
  appEventsInstall();
  scannedCatalogs lib;
  for (const char* name : {"one", "two", "three"})
    ASSERT_NE(lib.scan(name, 0, {{"a.txt", "alpha"}, {"b/c.txt", "gamma"}}), 0u);
  optionsRecord* copy = optCopyForEditing();
  {
    preferencesSheet sheet(copy, prefsPageDatabase, nullptr);
    sheet.show();
    auto* in = sheet.findChild<QLabel*>("1174");
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(in->text().startsWith("3 (")) << in->text().toStdString();
    EXPECT_TRUE(sheet.findChild<QLabel*>("1052")->text().startsWith("3 ("));
    testui::saveScreenshot(&sheet, "preferencesDatabase");
    sheet.findChild<QPushButton*>("1181")->click();
    EXPECT_TRUE(in->text().startsWith("0 (")) << in->text().toStdString();
    sheet.reject();
  }
  optFreeCopy(copy);
  for (CatHeader* h : dbCatSnapshot()) EXPECT_FALSE(dbCatDataCounts(h) && h->itemData.data);
  dbReleaseAllCatalogs();
}
