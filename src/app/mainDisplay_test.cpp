#include "app/mainDisplay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "app/appPoster.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbSave.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "scan/scanEntries.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "uiservices/appEvents.h"
#include "uiservices/Dialog126.h"
#include "uiservices/appSendState.h"
#include "uiservices/progress.h"
#include "uiservices/uiServicesQt.h"
#include "views/window/appEventRecords.h"
#include "views/window/wmDispatch.h"

namespace {

int64_t dispatch(appEvent& e) { return wmDispatchEvent(e); }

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
    wmSetDispatchHooks(nullptr);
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

}  // namespace
