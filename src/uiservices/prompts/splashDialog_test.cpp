/*
 * Tests the splash through the services table and its own functions: texts, colours, counts from
 * two threads, hiding by id, Escape, and the counter during a real catalog load. The fixture makes
 * a record whose cleanup writes its argument to g_cleanedUp, so a test can tell whether the
 * cleanup ran.
 */
#include "uiservices/prompts/splashDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <atomic>
#include <thread>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/startFixtures_test.h"
#include "qtAnswers.h"
#include "system/uiServices.h"
#include "uiservices/prompts/promptsFixture_test.h"

namespace {

std::atomic<uint32_t> g_cleanedUp{0};

// Null when there is no splash or no label of that name.
QLabel* control(const char* name) {
  splashDialog* w = dspSplashWindow();
  return w ? w->findChild<QLabel*>(name) : nullptr;
}

class Splash : public starttest::world {
 protected:
  void SetUp() override {
    starttest::world::SetUp();
    prompttest::install();
    g_cleanedUp = 0;
  }
  void TearDown() override {
    // Also works after a test has closed the window: the record is still in the table, and with no
    // splash nothing is closed.
    if (record) dspHideSplash(record->id);
    starttest::world::TearDown();
    prompttest::uninstall();
  }
  void show() {
    record = std::make_shared<dspWndRec>();
    record->callbackArgument = 4711;
    record->cleanup = [](uint32_t arg) { g_cleanedUp = arg; };
    ASSERT_EQ(dspShowSplash(record), stOk);
    // The record started with id 0, so a nonzero id shows that it was stored.
    ASSERT_NE(record->id, 0u);
  }
  dspWndRecPtr record;
};

TEST_F(Splash, TextCounterAndColours) {
  show();
  splashDialog* w = dspSplashWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  ASSERT_NE(control("1"), nullptr);
  EXPECT_EQ(control("1")->text(), "Orvisto 7.8.7, loading catalogs... please wait");
  for (const char* c : {"1", "1007"}) {
    const QPalette p = control(c)->palette();
    EXPECT_EQ(p.color(QPalette::WindowText), QColor(222, 222, 222)) << c;
    EXPECT_EQ(p.color(QPalette::Window), QColor(44, 44, 44)) << c;
  }
  EXPECT_EQ(w->palette().color(QPalette::Window), QColor(44, 44, 44));
  // The count from the UI thread at once, from a worker once delivered.
  uiUp().splashCount(12);
  EXPECT_EQ(control("1007")->text(), "12");
  std::thread worker([] { uiUp().splashCount(345); });
  worker.join();
  // The worker's number is a queued call, so it reaches the label only once this thread runs its
  // event loop.
  EXPECT_TRUE(testui::pumpUntil([] { return control("1007")->text() == "345"; }));
  testui::saveScreenshot(w, "Dialog108-splash");

  // An id not in the table leaves the window; the splash's own closes it, the record stays.
  EXPECT_EQ(dspHideSplash(record->id + 1000), stNotFound);
  EXPECT_NE(dspSplashWindow(), nullptr);
  EXPECT_EQ(dspHideSplash(record->id), stOk);
  EXPECT_TRUE(testui::pumpUntil([] { return dspSplashWindow() == nullptr; }));
  EXPECT_NE(dspWndRecFind(record->id), nullptr);
  uiUp().splashCount(1);  // no splash: nothing happens
  // Hiding by id closes the window without the record's cleanup; only Escape runs it.
  EXPECT_EQ(g_cleanedUp.load(), 0u);
}

TEST_F(Splash, EscapeRunsTheCleanupAndCloses) {
  show();
  QTest::keyClick(dspSplashWindow(), Qt::Key_Escape);
  EXPECT_EQ(g_cleanedUp.load(), 4711u);
  // Escape leaves g_splash set until the deferred deletion, hence the pumping.
  EXPECT_TRUE(testui::pumpUntil([] { return dspSplashWindow() == nullptr; }));
}

TEST_F(Splash, LoadingTheCatalogsCounts) {
  const std::string lib = testenv::freshDir("library");
  starttest::catalogFile(lib + "/Holiday.orvisto7", "Holiday");
  starttest::catalogFile(lib + "/Work/Disc 1.orvisto7", "Disc 1");
  starttest::catalogFile(lib + "/Work/Disc 2.orvisto7", "Disc 2");
  store(lib);
  ASSERT_EQ(lsInitRCF(false), stOk);
  show();
  ASSERT_EQ(lsLoadCatalogs(true, false), stOk);
  // One file at the top and two in the subfolder make 3. The label is read without pumping, so the
  // counts must have arrived directly on this thread.
  EXPECT_EQ(control("1007")->text(), "3");
}

}  // namespace
