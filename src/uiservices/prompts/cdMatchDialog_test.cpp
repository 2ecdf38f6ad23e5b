/*
 * Runs the match dialog in two ways: through the UI services from a second thread, with the test's
 * thread pumping events, and built directly without being shown. The first covers the texts, the
 * state of OK and both buttons; the second covers the limits on the count and the double click.
 */
#include "uiservices/prompts/cdMatchDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <atomic>
#include <thread>

#include "qtAnswers.h"
#include "system/uiServices.h"
#include "uiservices/prompts/promptsFixture_test.h"

namespace {

cddbMatchList threeMatches() {
  cddbMatchList l{};
  l.count = 3;
  l.discId = "24025603";
  l.matches[0] = {"Singer / Songs", "rock", "24025603"};
  l.matches[1] = {"Singer / Songs (Live)", "misc", "0a0b0c0d"};
  // The two bytes C3 A9 are one UTF-8 character, so this title shows whether the line is decoded
  // as UTF-8.
  l.matches[2] = {"Sing\xC3\xA9r / Chansons", "folk", "24025604"};
  return l;
}

class InexactMatch : public ::testing::Test {
 protected:
  prompttest::installed ui_;
  // The lookup asks from a scan thread; the answer once the dialog closed.
  int32_t ask() {
    // 12345 stands for "no answer yet": it is neither -1 nor a row, so the wait below can tell
    // when the dialog has closed.
    std::atomic<int32_t> answer{12345};
    const cddbMatchList list = threeMatches();
    std::thread scan([&] { answer = cddbUiUp().chooseMatch(list); });
    // This thread has to serve the dialog while the scan thread waits; joining first would block
    // both.
    EXPECT_TRUE(testui::pumpUntil([&] { return answer.load() != 12345; }));
    scan.join();
    return answer.load();
  }
};

TEST_F(InexactMatch, TheChosenLineOrCancel) {
  bool looked = false;
  testui::clickWhenShown("Dialog145", "1", [&](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Found Inexact Match");
    auto* text = w->findChild<QLabel*>("1014");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "freedb returned inexact match(es) for the CD (ID: 24025603)");
    auto* list = w->findChild<QListWidget*>("1067");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), "Singer / Songs (Live)  ,   misc  (0a0b0c0d)");
    EXPECT_EQ(list->item(2)->text(), QString::fromUtf8("Sing\xC3\xA9r / Chansons  ,   folk  (24025604)"));
    auto* ok = w->findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->isEnabled()) << "nothing selected yet";
    // The line the list makes current as it takes the focus is no choice.
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    EXPECT_FALSE(ok->isEnabled()) << "a current line the user did not choose";
    // Without the NoUpdate flag the call also selects the line, which enables OK and makes row 2
    // the answer.
    list->setCurrentRow(2);
    EXPECT_TRUE(ok->isEnabled());
    testui::saveScreenshot(w, "Dialog145-inexactMatch");
    looked = true;
  });
  EXPECT_EQ(ask(), 2);
  EXPECT_TRUE(looked);

  // A line is selected before Cancel, so the expected -1 shows that Cancel discards the selection.
  testui::clickWhenShown("Dialog145", "2", [](QWidget* w) {
    w->findChild<QListWidget*>("1067")->setCurrentRow(0);
  });
  EXPECT_EQ(ask(), -1);
}

// Never more than ten lines; a double click ends with that line's index.
TEST_F(InexactMatch, AtMostTenLinesAndADoubleClick) {
  cddbMatchList l{};
  l.count = 14;  // more than the list holds: only its ten are read
  l.discId = "0badf00d";
  for (uint32_t i = 0; i < cddbMaxMatches; ++i) l.matches[i] = {"Title " + std::to_string(i), "rock", "0badf00d"};
  cdMatchDialog d(l, nullptr);
  auto* list = d.findChild<QListWidget*>("1067");
  ASSERT_EQ(list->count(), 10);
  EXPECT_FALSE(d.findChild<QPushButton*>("1")->isEnabled());
  // The signal runs the handler directly, so the answer is set without an event loop.
  emit list->itemDoubleClicked(list->item(7));
  EXPECT_EQ(d.answer(), 7);
  l.count = -3;
  cdMatchDialog none(l, nullptr);
  EXPECT_EQ(none.findChild<QListWidget*>("1067")->count(), 0);
}

}  // namespace
