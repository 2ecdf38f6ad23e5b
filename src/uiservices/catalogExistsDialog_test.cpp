/*
 * Plays a scan thread that asks about an existing catalog while the test thread pumps events, so
 * that the dialog can run and be answered. A click on a named button is scheduled before each
 * thread starts. The fixture sends shell messages into g_posted, which the last part compares with
 * the one event that showing the catalog must post.
 */
#include "uiservices/catalogExistsDialog.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "dbCatalogs.h"
#include "qtAnswers.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "uiservices/uiServicesQt.h"

namespace {

std::mutex g_lock;
std::vector<uint32_t> g_posted;

class CatalogExists : public ::testing::Test {
 protected:
  void SetUp() override {
    appEventsInstall();
    appSendRestart();
    uiRegisterQtServices();
    shellUpcalls s{};
    s.postMessage = [](uint32_t event, void*, int64_t) -> uint16_t {
      std::lock_guard l(g_lock);
      g_posted.push_back(event);
      return 0;
    };
    setShellUpcalls(&s);
    catId = dbTestAdd(dbTestHeader(), {{ceName, "Holiday 2019"}});
  }
  void TearDown() override {
    setShellUpcalls(nullptr);
    setUiServices(nullptr);
    setUiMessages(nullptr);
  }
  dbTestStorage storage;
  uint32_t catId = 0;
};

// A scan thread asks; each button gives its answer, "Show Catalog" shows the
// catalog and leaves the dialog open.
TEST_F(CatalogExists, ButtonsGiveTheirAnswers) {
  const struct {
    const char* button;
    int32_t answer;
  } rows[] = {{"update", uiCatalogUpdate}, {"createNew", uiCatalogCreateNew}, {"cancel", -1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.button);
    // A failed ASSERT_NE in the callback leaves just the callback, so this flag stays false and
    // the check after the join reports it.
    bool looked = false;
    testui::clickWhenShown("catalogExists", r.button, [&](QWidget* w) {
      auto* text = w->findChild<QLabel*>("text");
      ASSERT_NE(text, nullptr);
      EXPECT_TRUE(text->text().startsWith("There is already a catalog for the given media :"));
      EXPECT_TRUE(text->text().contains("Holiday 2019"));
      EXPECT_EQ(w->windowTitle(), "Catalog for Media exists...");
      testui::saveScreenshot(w, "catalogExists");
      looked = true;
    });
    // 12345 stands for "no answer yet", as -1 is what Cancel gives. Joining before pumping would
    // block both threads: the scan waits for the answer, the dialog for this thread's events.
    std::atomic<int32_t> answer{12345};
    std::thread scan([&] { answer = uiUp().catalogExists(catId); });
    ASSERT_TRUE(testui::pumpUntil([&] { return answer.load() != 12345; }));
    scan.join();
    EXPECT_TRUE(looked);
    EXPECT_EQ(answer.load(), r.answer);
  }
  // Drops what the earlier rounds posted, so the final comparison sees this round's events alone.
  g_posted.clear();
  testui::clickWhenShown("catalogExists", "showCatalog", [](QWidget* w) {
    // Still open after "Show Catalog": then Create New closes it.
    QTimer::singleShot(50, w, [w] {
      EXPECT_TRUE(w->isVisible());
      if (auto* b = w->findChild<QAbstractButton*>("createNew")) b->click();
    });
  });
  std::atomic<int32_t> answer{12345};
  std::thread scan([&] { answer = uiUp().catalogExists(catId); });
  ASSERT_TRUE(testui::pumpUntil([&] { return answer.load() != 12345; }));
  scan.join();
  EXPECT_EQ(answer.load(), uiCatalogCreateNew);
  EXPECT_EQ(g_posted, std::vector<uint32_t>{appEventShowToken});
}

}  // namespace
