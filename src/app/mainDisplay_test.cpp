#include "app/mainDisplay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QMessageBox>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/appMessages.h"
#include "app/appPoster.h"
#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogfilesFixtures_test.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbExport.h"
#include "database/dbItemTree.h"
#include "database/dbSave.h"
#include "database/dbTokenValues.h"
#include "logCapture.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "scan/scanEntries.h"
#include "scan/scanRun.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "uiservices/appEvents.h"
#include "uiservices/progressDialog.h"
#include "uiservices/appSendState.h"
#include "uiservices/progress.h"
#include "uiservices/uiServicesQt.h"
#include "uiservices/appEventRecords.h"
#include "views/window/wmDispatch.h"

namespace {

// The main window's own handler (catalog requests, then the window manager).
int64_t dispatch(appEvent& e) { return amOnAppMessage(e); }

// The program's own routes: the poster, the window manager's dispatch and
// the display layer's boxes.
class DisplayRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    appEventsInstall();
    appSendRestart();
    setAppEventHandler(dispatch);
    mainRegisterPoster();
    uiRegisterQtServices();
    mainRegisterDisplay();
  }
  void TearDown() override {
    QCoreApplication::processEvents();
    setAppEventHandler(nullptr);
    appSendRestart();
    setShellUpcalls(nullptr);
    setUiServices(nullptr);
    setUiMessages(nullptr);
    setUiProgress(nullptr);
    wmSetShellHooks(nullptr);
    optReleaseRecord();
  }
  // The text of the next message box, closed with OK.
  static void readBox(QString* text, QString* caption = nullptr) {
    testui::clickWhenShown("messageBox", "ok", [=](QWidget* w) {
      *text = qobject_cast<QMessageBox*>(w)->text();
      if (caption) *caption = w->windowTitle();
    });
  }
};

TEST_F(DisplayRoutes, AWorkersRetryQuestionWaitsOnTheRealBox) {
  for (const bool fileLayer : {true, false}) {
    SCOPED_TRACE(fileLayer ? "uiAskRetry" : "32812");
    QString text;
    testui::clickWhenShown("retryQuestion", "tryAgain",
                           [&](QWidget* w) { text = qobject_cast<QMessageBox*>(w)->text(); });
    std::atomic<int> answer{-1};
    std::thread worker([&] {
      strBlock path = strFromView(u"/media/card/a.jpg");
      if (fileLayer) {
        answer = uiAskRetry(112, verbCopying, path);
      } else {
        sysErrQuery q{112, verbCopying, &path};
        answer = int(mainPostMessage(appEventRetryQuestion, nullptr, int64_t(reinterpret_cast<uintptr_t>(&q))));
      }
      memFreeDA(&path);
    });
    ASSERT_TRUE(testui::pumpUntil([&] { return answer.load() != -1; }));
    worker.join();
    EXPECT_EQ(answer.load(), uiAnswerTryAgain);
    EXPECT_TRUE(text.contains(QString::fromUtf8(std::strerror(ENOSPC)))) << text.toStdString();
    EXPECT_TRUE(text.startsWith("When copying /media/card/a.jpg"));
  }
}

TEST_F(DisplayRoutes, TheEnginesCallersReachTheirBoxes) {
  dbTestStorage storage;
  dbTestRootFolder(testenv::freshDir("catalogs"));
  optSetBool(prfWriteExtendedCatalogs, 0);
  CatHeader h = dbTestNewHeader();
  const uint32_t id = dbTestAdd(h, {{ceName, "Holiday"}});

  // A save whose file cannot be made: 32889, the save box naming the catalog.
  QString text, caption;
  readBox(&text, &caption);
  dbSaveInjectFailure(saveStepFile, stAccessDenied);
  EXPECT_EQ(dbSaveCatalog(id, nullptr), stAccessDenied);
  dbSaveInjectFailure(0, stOk);
  ASSERT_TRUE(testui::pumpUntil([&] { return !text.isEmpty(); }));
  EXPECT_TRUE(text.startsWith("The catalog file (Holiday, ") && text.contains(" could not be saved.")) << text.toStdString();
  EXPECT_TRUE(text.endsWith(" (14|0x005656)")) << text.toStdString();
  EXPECT_TRUE(caption.startsWith("Orvisto 7.8.7.714 - "));

  // A new catalog's scan that failed: status 2 through couldNotSave (22013).
  text.clear();
  readBox(&text);
  strBlock path = strFromView(u"/media/card");
  scnReportFailure(2, false, id, path);
  ASSERT_TRUE(testui::pumpUntil([&] { return !text.isEmpty(); }));
  EXPECT_EQ(text, "The scan was not completed, but encountered errors and was prematurely aborted. (2)");

  // And one the user stopped: 32778, the update-failure text.
  text.clear();
  readBox(&text);
  scnReportFailure(stCancelled, false, id, path);
  ASSERT_TRUE(testui::pumpUntil([&] { return !text.isEmpty(); }));
  EXPECT_EQ(text, "Update of catalog 'Holiday' failed. User canceled.");
  memFreeDA(&path);
}

// 32887 from a worker: the count, then a step, without waiting for the UI thread.
TEST_F(DisplayRoutes, AWorkersCountAndStepReachItsProgressWindow) {
  auto r = std::make_shared<dspWndRec>();
  const uint32_t id = dspPrgCreate(r, true, false, false);
  dspPrgSetRange(id, 10);
  std::atomic<int64_t> step{-1};
  std::thread worker([&] {
    wmProgressRecord rec{id, 42, 0, nullptr};
    step = mainPostMessage(appEventProgressCountStep, nullptr, int64_t(reinterpret_cast<uintptr_t>(&rec)));
  });
  worker.join();
  EXPECT_EQ(step.load(), 0);
  EXPECT_EQ(r->barValue, 1u);
  ASSERT_TRUE(testui::pumpUntil([&] {
    auto* count = dspPrgWindow(id)->findChild<QLabel*>(QString::number(dspCtlCount));
    return count && count->text() == "42";
  }));
  dspPrgDestroy(id);
  QCoreApplication::processEvents();
}

// The progress window of a scan, once it is shown.
QWidget* scanWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->findChild<QToolButton*>(QString::number(dspCtlPause))) return w;
  return nullptr;
}

// A real scan on the program's tables: Pause holds its walk, Stop ends it
// (the walk's cancel, no catalog kept) and every window is given back. Then
// the folder export of a scanned catalog moves its window's bar and count
// over the items it takes (every 77th shows its place).
TEST_F(DisplayRoutes, AScanAndAFolderExportOnTheirProgressWindows) {
  dbTestStorage storage;
  struct typeTable {
    typeTable() { ftInitTypeTable(); }
    ~typeTable() { ftRelease(); }
  } types;
  lsRegisterHooks();
  cftest::useRootFolder(testenv::freshDir("catalogs"));
  optSetBool(prfAskForPartialCatalogs, 0);
  optSetBool(prfConfirmScanOpts, 0);  // no scan options dialog before the scan
  const std::string root = testenv::freshDir("tree");
  for (int d = 0; d < 40; ++d) {
    const std::string folder = root + "/f" + std::to_string(d);
    std::filesystem::create_directories(folder);
    for (int f = 0; f < 10; ++f) testenv::writeFile(folder + "/x" + std::to_string(f) + ".txt", "x");
  }
  std::filesystem::create_directories(root + "/big");
  for (int f = 0; f < 160; ++f) testenv::writeFile(root + "/big/y" + std::to_string(f) + ".txt", "y");
  logCapture log(1);
  const auto scanOf = [&](uint32_t* scanId) {
    strBlock p = strFromFileName(root);
    strSetTempMark(&p);
    return scanStart(&p, 0, false, scanId);
  };
  const auto join = [](uint32_t scanId, statusCode* st) {
    return testui::pumpUntil([&] { return scnJoinScan(scanId, 10, st); }, 60000);
  };

  uint32_t scanId = 0;
  ASSERT_EQ(scanOf(&scanId), stOk);
  QWidget* w = nullptr;
  ASSERT_TRUE(testui::pumpUntil([&] { return (w = scanWindow()) != nullptr; }));
  w->findChild<QToolButton*>(QString::number(dspCtlPause))->click();
  auto* count = w->findChild<QLabel*>(QString::number(dspCtlCount));
  ASSERT_TRUE(count);
  // Paused: the walk holds at its next step, its count stands still.
  ASSERT_TRUE(testui::pumpUntil([&] { return !count->text().isEmpty(); }));
  testui::pumpUntil([] { return false; }, 300);
  const QString held = count->text();
  testui::pumpUntil([] { return false; }, 400);
  EXPECT_EQ(count->text(), held);
  w->findChild<QPushButton*>(QString::number(dspCtlStop))->click();
  statusCode st = stFail;
  ASSERT_TRUE(join(scanId, &st));
  // The walk ended by the user; the thread itself ends as every scan does.
  EXPECT_EQ(st, stOk);
  EXPECT_TRUE(log.has("volume scan canceled by user."));
  EXPECT_EQ(dbCatCount(), 0u);
  QCoreApplication::processEvents();
  EXPECT_EQ(uiProgressWindows(), 0u);

  // Scanned whole, then its folder "big" exported with a window.
  ASSERT_EQ(scanOf(&scanId), stOk);
  ASSERT_TRUE(join(scanId, &st));
  ASSERT_EQ(st, stOk);
  ASSERT_EQ(dbCatCount(), 1u);
  const uint32_t catId = dbLastCatalogId();
  DA top{};
  ASSERT_EQ(dbListItemChildren(catId, 0, &top, childrenAll), stOk);
  Token big{};
  for (uint64_t i = 0; i < memCountDA(&top); ++i) {
    const Token t = *static_cast<const Token*>(memAtDA(&top, i));
    strBlock name = dbTokenText(t, 1, 0, -1);
    if (strViewToUtf8(strView(name)) == "big") big = t;
    memFreeDA(&name);
  }
  memFreeDA(&top);
  ASSERT_NE(big.id3, 0u);
  auto r = std::make_shared<dspWndRec>();
  const uint32_t window = dspPrgCreate(r, true, true, false);
  std::atomic<statusCode> exported{stFail};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    exported = dbExportFolder(catId, big.id3, false, window, 0);
    done = true;
  });
  ASSERT_TRUE(testui::pumpUntil([&] { return done.load(); }, 60000));
  worker.join();
  EXPECT_EQ(exported.load(), stOk);
  {
    std::lock_guard lock(r->lock);
    EXPECT_EQ(r->total, 160u);
    EXPECT_EQ(r->barValue, 155u * r->barMaximum / 160);
  }
  ASSERT_TRUE(testui::pumpUntil([&] {
    QWidget* p = dspPrgWindow(window);
    auto* shown = p ? p->findChild<QLabel*>(QString::number(dspCtlCount)) : nullptr;
    return shown && shown->text() == "155";
  }));
  EXPECT_EQ(dbCatCount(), 2u);
  dspPrgDestroy(window);
  QCoreApplication::processEvents();
}

}  // namespace
