/*
 * Opens real message boxes and checks their look and their answers. Where a box is expected,
 * testui::clickWhenShown is armed first, because the call under test blocks until something
 * answers the box. Calls from a worker thread run while the main thread pumps events, as the box
 * itself lives on the UI thread. The fixture registers the Qt services that the calls through uiUp
 * and uiMessagesUp go to.
 */
#include "uiservices/messageBoxes.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QApplication>
#include <QAbstractButton>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "qtAnswers.h"
#include "strBlocks.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "uiservices/qtStrings.h"
#include "uiservices/uiServicesQt.h"
#include "database/dbCatNames.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/display.h"

namespace {

// Sets up the events and Qt services afresh for each test. The restart in SetUp matters because a
// shutdown left over from another test would make uiShowMessageBox answer without showing a box.
class MessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    appEventsInstall();
    appSendRestart();
    uiRegisterQtServices();
  }
  void TearDown() override {
    // Clears both service pointers, so that nothing after the test reaches the Qt services through
    // them.
    setUiServices(nullptr);
    setUiMessages(nullptr);
    optReleaseRecord();
  }
};

TEST_F(MessageBoxes, WorkersRetryQuestionWaitsForTheClickedButton) {
  struct row {
    const char* button;
    uint16_t answer;
  };
  // The answers are written as bare numbers, so a changed uiAnswer constant fails here.
  for (const row& r : {row{"cancel", 2}, row{"tryAgain", 10}, row{"continue", 11}}) {
    SCOPED_TRACE(r.button);
    bool looked = false;
    testui::clickWhenShown("retryQuestion", r.button, [&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->icon(), QMessageBox::Warning);
      ASSERT_NE(box->defaultButton(), nullptr);
      // uiBoxDefault3 selects index 2 of Cancel, Try Again, Continue.
      EXPECT_EQ(box->defaultButton()->objectName(), "continue");
      // The system error goes in as Windows number 112, disk full, and comes out as the platform's
      // ENOSPC text. That text has no full stop of its own; the composer adds the one before "Do
      // you want".
      EXPECT_EQ(box->text(), QString::fromUtf8("When copying /media/card/DCIM/IMG_0001.JPG the following error "
                                               "occurred : ") +
                                 QString::fromUtf8(std::strerror(ENOSPC)) +
                                 ". Do you want to cancel the operation, try again, or continue ?");
      testui::saveScreenshot(w, "retryQuestion");
      looked = true;
    });
    ownedBlock path(u"/media/card/DCIM/IMG_0001.JPG");
    // No button answers -1, so it can mark that the worker is still waiting.
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = uiAskRetry(112, verbCopying, path.s); });
    // The main thread has to pump events before it joins: the worker waits for a box which needs
    // this thread, and joining first would block both for good.
    ASSERT_TRUE(testui::pumpUntil([&] { return answer.load() != -1; }));
    worker.join();
    // Shows that the checks inside the handler did run.
    EXPECT_TRUE(looked);
    EXPECT_EQ(answer.load(), r.answer);
  }
}

TEST_F(MessageBoxes, StylesGiveTheirButtonsAndEscapeAnswers) {
  struct row {
    uint32_t style;
    const char* click;  // null: closed with Escape
    uint16_t answer;
  };
  const row rows[] = {
      {uiBoxOk, "ok", uiAnswerOk},
      {uiBoxOk, nullptr, uiAnswerOk},
      {uiBoxYesNo | uiBoxWarning, "yes", uiAnswerYes},
      {uiBoxYesNo, nullptr, uiAnswerNo},
      {uiBoxYesNoCancel, nullptr, uiAnswerCancel},
      {uiBoxRetryCancel | uiBoxError, "retry", uiAnswerRetry},
      {uiBoxOkCancel | uiBoxInformation, "cancel", uiAnswerCancel},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.style);
    testui::clickWhenShown("messageBox", r.click ? r.click : "", [&](QWidget* w) {
      // reject() ends the box with no button clicked, which leads to the escape answer at the end
      // of uiShowMessageBox.
      if (!r.click) qobject_cast<QMessageBox*>(w)->reject();
    });
    ownedBlock text(u"Catalog saved.");
    ownedBlock caption(u"");
    // Goes through the registered service, so the registration made in SetUp is tested along with
    // the box.
    EXPECT_EQ(uiUp().messageBox(text.s, r.style, caption.s), r.answer);
  }
}

// A report of many lines scrolls inside a box that keeps to the screen with
// its button; a short text is laid out as before.
TEST_F(MessageBoxes, ALongTextScrollsInsideABoxThatFitsTheScreen) {
  QString report;
  // 400 lines are meant to pass the limit of two thirds of the screen height by far.
  for (int i = 0; i < 400; ++i) report += QStringLiteral("line %1 of a tool's report\n").arg(i);
  for (const QString& text : {report, QStringLiteral("Catalog saved.")}) {
    const bool longText = text == report;
    SCOPED_TRACE(longText ? "long" : "short");
    bool looked = false;
    testui::clickWhenShown(
        "messageBox", "ok",
        [&](QWidget* w) {
          auto* box = qobject_cast<QMessageBox*>(w);
          ASSERT_NE(box, nullptr);
          const QRect screen = box->screen()->availableGeometry();
          EXPECT_LE(box->frameGeometry().height(), screen.height());
          auto* ok = box->findChild<QPushButton*>("ok");
          ASSERT_NE(ok, nullptr);
          // Maps the lower edge of the button into the box: a button at y 560 that is 30 high
          // gives 590, which must not exceed the height of the box.
          EXPECT_LE(ok->mapTo(box, QPoint(0, ok->height())).y(), box->height()) << "the button inside the box";
          // The scroll area must exist for the long text and be absent for the short one.
          EXPECT_EQ(box->findChild<QScrollArea*>("messageBoxScroll") != nullptr, longText);
          // The box must still report its full text after the label has moved into the scroll
          // area.
          EXPECT_EQ(box->text(), text);
          looked = true;
        },
        60000);
    EXPECT_EQ(uiShowMessageBox(text, uiBoxOk, QString(), "messageBox"), uiAnswerOk);
    EXPECT_TRUE(looked);
  }
}

// Once the shutdown began a question is not shown (nobody would answer it
// and it would hold the shutdown): it gets the answer of its Escape.
TEST_F(MessageBoxes, NoBoxDuringTheShutdown) {
  appEventsShutdown();
  // A box shown all the same would wait for its answer: the watchdog
  // answers Yes to it, which the test would see.
  QTimer watchdog;
  // The timer fires while events are processed, as they would be inside the exec of a box shown by
  // mistake. Its Yes differs from the expected No, so the first check would fail instead of
  // hanging.
  watchdog.setInterval(50);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
        if (auto* yes = box->findChild<QAbstractButton*>("yes")) yes->click();
  });
  watchdog.start();
  ownedBlock text(u"Orvisto needs helpers. Configure them now?");
  ownedBlock caption(u"");
  // Yes and No have no Cancel, so the answer is No; OK and Cancel in the next check give Cancel.
  EXPECT_EQ(uiUp().messageBox(text.s, uiBoxYesNo | uiBoxQuestion, caption.s), uiAnswerNo);
  EXPECT_EQ(uiUp().messageBox(text.s, uiBoxOkCancel, caption.s), uiAnswerCancel);
  // Ends the shutdown state begun at the top of the test.
  appSendRestart();
}

TEST_F(MessageBoxes, TheOperationsShowTheirComposedBoxes) {
  // The save box: captioned with the version and the time, the information icon, OK.
  testui::clickWhenShown("messageBox", "ok", [](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    EXPECT_TRUE(box->windowTitle().startsWith("Orvisto 7.8.7.714 - ")) << box->windowTitle().toStdString();
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    // Without a token the @@ marker for the catalog's name is removed, so the full stop follows
    // "saved" directly.
    EXPECT_TRUE(box->text().startsWith("The catalog file could not be saved."));
    testui::saveScreenshot(w, "couldNotSave22011");
  });
  EXPECT_EQ(dspErrCouldNotSaveMsg(22011, false, 0, nullptr), uiAnswerOk);

  // The default button of 24012 is No.
  testui::clickWhenShown("messageBox", "", [](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box->defaultButton(), nullptr);
    // Clicks whichever button is preselected, so the answer tells which one it was: uiBoxDefault2
    // picks the second of Yes, No.
    box->defaultButton()->click();
  });
  EXPECT_EQ(dspAskMsg(24012), uiAnswerNo);
  // 4711 is in no row, so no box opens and no click needs arming.
  EXPECT_EQ(dspAskMsg(4711), 0);

  // An empty text shows nothing; a caption longer than the text shows whole.
  dspClearBeeps();
  EXPECT_EQ(dspMsgBox(strFromView(u"", true), -1, -1, strBlock{}), -1);
  const QString caption = QStringLiteral("A caption that is much longer than the text of its box");
  int width = 0;
  testui::clickWhenShown("messageBox", "ok", [&](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), caption);
    // Taken while the box is open, since the widget is gone once dspMsgBox returns.
    width = w->width();
  });
  optSetBool(prfPlaySound, 1);
  EXPECT_EQ(dspMsgBox(strFromView(u"Done.", true), -1, -1, strFromView(u"A caption that is much longer than the text of its box", true)),
            uiAnswerOk);
  EXPECT_GE(width, QFontMetrics(QApplication::font()).horizontalAdvance(caption));
  // An icon of -1 stands for the information icon, and its bits are also the sound requested. The
  // empty text before it requested none.
  EXPECT_EQ(dspBeepsRequested(), std::vector<uint32_t>{uiBoxInformation});

  // A worker's box waits for its answer: 24005 through dspErrMsgW.
  testui::clickWhenShown("messageBox", "yes", [](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Catalog: \"Holiday\"");
  });
  std::atomic<int> answer{-1};
  std::thread worker([&] {
    strBlock name = strFromView(u"Holiday");
    // The name is passed by pointer and must outlive the box. The call returns after the answer,
    // so it can be freed on the next line.
    answer = dspErrMsgW(24005, 0, &name);
    memFreeDA(&name);
  });
  ASSERT_TRUE(testui::pumpUntil([&] { return answer.load() != -1; }));
  worker.join();
  EXPECT_EQ(answer.load(), uiAnswerYes);
}

TEST_F(MessageBoxes, PathBoxOfAnItemNamesItsVolumeRootAndPath) {
  dbTestStorage storage;
  dbTestRootFolder("/srv/Catalog Library");
  CatHeader h = dbTestHeader(30);
  // A stored root lets volumeRoot answer without asking the drive layer. It has no trailing
  // separator, so the test also covers the slash being added.
  dbTestAdd(h, {{ceName, "Holiday"}, {ceUncRoot, "/media/u/HOLIDAY"}});
  dbTestLoadItems(30, {itemInfo{1, 0, 0, itemFlagFolder, 1, 0, 0, 0}, itemInfo{2, 1, 10, 0, 0, 0, 0, 0}},
                  {{1, ieName, "DCIM"}, {2, ieName, "IMG_0001.JPG"}});
  testui::clickWhenShown("messageBox", "ok", [](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    // The root, the folder and the file name are joined into the path, then come an empty line and
    // the message.
    EXPECT_TRUE(box->text().startsWith("/media/u/HOLIDAY/DCIM/IMG_0001.JPG\n\nA file or path could not be found"))
        << box->text().toStdString();
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    testui::saveScreenshot(w, "pathNotFound22101");
  });
  const Token t = tokenItem(30, 2);
  // With sub-code 0 no number is added to the text, yet the token still puts the path in front.
  // The call returns once OK has been clicked.
  uiMessagesUp().couldNotSave(22101, 0, &t);
}

}  // namespace
