#include "uiservices/uiServicesQt.h"

#include <QApplication>
#include <QFileDialog>

#include "uiservices/appEvents.h"
#include "uiservices/keyTracker.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/qtStrings.h"

namespace {

uint16_t qtRetryQuestion(const sysErrQuery& q) {
  uint16_t answer = uiAnswerCancel;
  uiRunOnUiThread([&] { answer = uiShowRetryQuestion(q); });
  return answer;
}

uint16_t qtMessageBox(const strBlock& text, uint32_t style, const strBlock& caption) {
  uint16_t answer = (style & 0x0F) == uiBoxYesNo ? uiAnswerNo : uiAnswerCancel;
  uiRunOnUiThread([&] { answer = uiShowMessageBox(qtText(text), style, qtText(caption)); });
  return answer;
}

bool qtChooseFolder(strBlock* out, uint32_t promptId, const strBlock& start) {
  QString chosen;
  uiRunOnUiThread([&] {
    chosen = QFileDialog::getExistingDirectory(mainWnd(), promptId ? qtResource(promptId) : QString(), qtPath(start));
  });
  if (chosen.isEmpty()) return false;
  *out = strFromQtPath(chosen);
  return true;
}

bool qtChooseFile(strBlock* out, const strBlock& initial, bool save, uint32_t kind) {
  QString chosen;
  uiRunOnUiThread([&] {
    QFileDialog d(mainWnd());
    d.setObjectName(QStringLiteral("chooseFile"));
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (kind == uiFileKindXml) {
      d.setNameFilter(QStringLiteral("XML (*.xml)"));
      d.setDefaultSuffix(QStringLiteral("xml"));
    }
    if (strLength(initial)) d.selectFile(qtPath(initial));
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) chosen = d.selectedFiles().first();
  });
  if (chosen.isEmpty()) return false;
  *out = strFromQtPath(chosen);
  return true;
}

void qtBeep(uint32_t) {
  uiRunOnUiThread([] { QApplication::beep(); });
}

void qtWaitCursor(bool on) {
  uiRunOnUiThread([on] {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  });
}

uint32_t qtModifierKeys() {
  const uint32_t held = keyTrackerModifiers();
  uint32_t keys = 0;
  if (held & (keyHeldLeftAlt | keyHeldRightAlt)) keys |= uiKeyAlt;
  if (held & (keyHeldLeftShift | keyHeldRightShift)) keys |= uiKeyShift;
  return keys;
}

}  // namespace

void uiRegisterQtServices() {
  uiServices t{};
  t.retryQuestion = qtRetryQuestion;
  t.messageBox = qtMessageBox;
  t.chooseFolder = qtChooseFolder;
  t.chooseFile = qtChooseFile;
  t.beep = qtBeep;
  t.waitCursor = qtWaitCursor;
  t.modifierKeys = qtModifierKeys;
  setUiServices(&t);
}
