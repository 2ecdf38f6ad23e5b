#include "uiservices/messageBoxes.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <thread>

#include "qtAnswers.h"
#include "strBlocks.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "uiservices/qtStrings.h"
#include "uiservices/uiServicesQt.h"

namespace {

class MessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    appEventsInstall();
    appSendRestart();
    uiRegisterQtServices();
  }
  void TearDown() override { setUiServices(nullptr); }
};

TEST_F(MessageBoxes, WorkersRetryQuestionWaitsForTheClickedButton) {
  struct row {
    const char* button;
    uint16_t answer;
  };
  for (const row& r : {row{"cancel", 2}, row{"tryAgain", 10}, row{"continue", 11}}) {
    SCOPED_TRACE(r.button);
    bool looked = false;
    testui::clickWhenShown("retryQuestion", r.button, [&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->icon(), QMessageBox::Warning);
      ASSERT_NE(box->defaultButton(), nullptr);
      EXPECT_EQ(box->defaultButton()->objectName(), "continue");
      EXPECT_EQ(box->text(),
                "When copying /media/card/DCIM/IMG_0001.JPG the following error occurred : Access is denied."
                " Do you want to cancel the operation, try again, or continue ?");
      testui::saveScreenshot(w, "retryQuestion");
      looked = true;
    });
    ownedBlock path(u"/media/card/DCIM/IMG_0001.JPG");
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = uiAskRetry(5, verbCopying, path.s); });
    ASSERT_TRUE(testui::pumpUntil([&] { return answer.load() != -1; }));
    worker.join();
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
      if (!r.click) qobject_cast<QMessageBox*>(w)->reject();
    });
    ownedBlock text(u"Catalog saved.");
    ownedBlock caption(u"");
    EXPECT_EQ(uiUp().messageBox(text.s, r.style, caption.s), r.answer);
  }
}

}  // namespace
