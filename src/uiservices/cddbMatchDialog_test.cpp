/*
 * Drives the match dialog the way a lookup does: a second thread asks through the hook while the
 * test's thread runs the event loop and presses the buttons. Each click is arranged before ask is
 * called, because ask does not return until the dialog has been answered.
 */
#include "uiservices/cddbMatchDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <atomic>
#include <thread>

#include "qtAnswers.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "uiservices/uiServicesQt.h"

namespace {

cddbMatchList threeMatches() {
  cddbMatchList l{};
  l.count = 3;
  l.discId = "24025603";
  l.matches[0] = {"Singer / Songs", "rock", "24025603"};
  l.matches[1] = {"Singer / Songs (Live)", "misc", "0a0b0c0d"};
  // The two bytes \xC3\xA9 are one UTF-8 character; the expected line below matches only if the
  // title is decoded as UTF-8.
  l.matches[2] = {"Sing\xC3\xA9r / Chansons", "folk", "24025604"};
  return l;
}

class CddbMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    appEventsInstall();
    appSendRestart();
    uiRegisterQtServices();
  }
  void TearDown() override {
    setCddbUiHooks(nullptr);
    setUiServices(nullptr);
    setUiMessages(nullptr);
  }
  // The lookup asks from a scan thread; the answer once the dialog closed.
  int32_t ask() {
    // A start value outside the possible answers, which are -1 to 2 here, so any change means the
    // dialog has closed.
    std::atomic<int32_t> answer{12345};
    const cddbMatchList list = threeMatches();
    std::thread scan([&] { answer = cddbUiUp().chooseMatch(list); });
    // The dialog runs on this thread, so events have to be pumped before the join; joining first
    // would leave both threads waiting for each other.
    EXPECT_TRUE(testui::pumpUntil([&] { return answer.load() != 12345; }));
    scan.join();
    return answer.load();
  }
};

TEST_F(CddbMatch, TheChosenLineOrCancel) {
  bool looked = false;
  testui::clickWhenShown("cddbMatch", "ok", [&](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Found Inexact Match");
    auto* text = w->findChild<QLabel*>("text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "freedb returned inexact match(es) for the CD (ID: 24025603)");
    auto* list = w->findChild<QListWidget*>("matches");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), "Singer / Songs (Live)  ,   misc  (0a0b0c0d)");
    EXPECT_EQ(list->item(2)->text(), QString::fromUtf8("Sing\xC3\xA9r / Chansons  ,   folk  (24025604)"));
    auto* ok = w->findChild<QPushButton*>("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->isEnabled()) << "nothing selected yet";
    list->setCurrentRow(2);
    EXPECT_TRUE(ok->isEnabled());
    testui::saveScreenshot(w, "cddbMatch");
    // A failed ASSERT in the lambda leaves only the lambda, so this flag, checked after ask,
    // proves that all the steps above were reached.
    looked = true;
  });
  EXPECT_EQ(ask(), 2);
  EXPECT_TRUE(looked);

  testui::clickWhenShown("cddbMatch", "cancel", [](QWidget* w) {
    // A line is selected before cancel is pressed, so -1 shows that cancelling discards the
    // selection.
    w->findChild<QListWidget*>("matches")->setCurrentRow(0);
  });
  EXPECT_EQ(ask(), -1);
}

}  // namespace
