#include "uiservices/messageBoxes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

#include "core/memoryEngine.h"
#include "platform/sysError.h"
#include "resources/stringTable.h"
#include "uiservices/appEvents.h"
#include "uiservices/qtStrings.h"

namespace {

struct buttonSpec {
  uint16_t answer;
  const char* text;
  const char* name;
  QMessageBox::ButtonRole role;
};

const buttonSpec kOk{uiAnswerOk, "OK", "ok", QMessageBox::AcceptRole};
const buttonSpec kCancel{uiAnswerCancel, "Cancel", "cancel", QMessageBox::RejectRole};
const buttonSpec kAbort{3, "&Abort", "abort", QMessageBox::RejectRole};
const buttonSpec kRetry{uiAnswerRetry, "&Retry", "retry", QMessageBox::AcceptRole};
const buttonSpec kIgnore{5, "&Ignore", "ignore", QMessageBox::AcceptRole};
const buttonSpec kYes{uiAnswerYes, "&Yes", "yes", QMessageBox::YesRole};
const buttonSpec kNo{uiAnswerNo, "&No", "no", QMessageBox::NoRole};
const buttonSpec kTryAgain{uiAnswerTryAgain, "&Try Again", "tryAgain", QMessageBox::AcceptRole};
const buttonSpec kContinue{uiAnswerContinue, "&Continue", "continue", QMessageBox::AcceptRole};

std::vector<buttonSpec> buttonsOf(uint32_t style) {
  switch (style & 0x0F) {
    case uiBoxOkCancel: return {kOk, kCancel};
    case uiBoxAbortRetryIgnore: return {kAbort, kRetry, kIgnore};
    case uiBoxYesNoCancel: return {kYes, kNo, kCancel};
    case uiBoxYesNo: return {kYes, kNo};
    case uiBoxRetryCancel: return {kRetry, kCancel};
    case uiBoxCancelTryContinue: return {kCancel, kTryAgain, kContinue};
    default: return {kOk};
  }
}

QMessageBox::Icon iconOf(uint32_t style) {
  switch (style & 0xF0) {
    case uiBoxError: return QMessageBox::Critical;
    case uiBoxQuestion: return QMessageBox::Question;
    case uiBoxWarning: return QMessageBox::Warning;
    case uiBoxInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The answer of a box closed without a button: Cancel where there is one,
// else No, else the only button.
uint16_t escapeAnswer(const std::vector<buttonSpec>& buttons) {
  for (uint16_t a : {uint16_t(uiAnswerCancel), uint16_t(uiAnswerNo)})
    for (const buttonSpec& b : buttons)
      if (b.answer == a) return a;
  return buttons.back().answer;
}

}  // namespace

QString uiProgramName() { return qtResource(strIdProgramName); }

uint16_t uiShowMessageBox(const QString& text, uint32_t style, const QString& caption, const char* objectName) {
  QMessageBox box(mainWnd());
  box.setObjectName(QString::fromLatin1(objectName));
  box.setWindowTitle(caption.isEmpty() ? uiProgramName() : caption);
  box.setText(text);
  box.setIcon(iconOf(style));
  const std::vector<buttonSpec> buttons = buttonsOf(style);
  std::vector<QPushButton*> made;
  for (const buttonSpec& b : buttons) {
    QPushButton* p = box.addButton(QString::fromLatin1(b.text), b.role);
    p->setObjectName(QString::fromLatin1(b.name));
    made.push_back(p);
  }
  const size_t preselected = (style & uiBoxDefault3) ? 2 : (style & uiBoxDefault2) ? 1 : 0;
  box.setDefaultButton(made[preselected < made.size() ? preselected : 0]);
  const uint16_t escape = escapeAnswer(buttons);
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].answer == escape) box.setEscapeButton(made[i]);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (size_t i = 0; i < made.size(); ++i)
    if (made[i] == clicked) return buttons[i].answer;
  return escape;
}

QString uiRetryText(const sysErrQuery& q) {
  strBlock verb = strFromResource(q.verbId);
  strBlock error = strFromUtf8(pf::errorText(q.sysError));
  strBlock path = q.path ? strDuplicate(*q.path) : strBlock{};
  strBlock text = strFromResourceFormat(strIdRetryQuestion, verb, path, error);
  QString out = qtText(text) + qtResource(strIdRetryAsk);
  memFreeDA(&text);
  memFreeDA(&path);
  memFreeDA(&error);
  memFreeDA(&verb);
  return out;
}

uint16_t uiShowRetryQuestion(const sysErrQuery& q) {
  return uiShowMessageBox(uiRetryText(q), uiBoxCancelTryContinue | uiBoxWarning | uiBoxDefault3, QString(),
                          "retryQuestion");
}
