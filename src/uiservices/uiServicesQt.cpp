/*
 * Implements the UI services and the message boxes of the engine on Qt, then registers them as two
 * tables of function pointers. Many entries only convert arguments and forward to the dsp
 * functions. The others deal with threads themselves: waiting delivers events only on the UI
 * thread, reading the clipboard blocks a worker until the picture has been taken, and
 * qtRunOnUiThread queues its call and returns. uiRegisterQtServices fills its table completely
 * before handing it over, and registers the messages last.
 */
#include "uiservices/uiServicesQt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QBuffer>
#include <QImage>
#include <QThread>

#include "core/memoryEngine.h"
#include "uiservices/appEvents.h"
#include "uiservices/choosers.h"
#include "uiservices/clipboard.h"
#include "uiservices/display.h"
#include "uiservices/keyTracker.h"
#include "uiservices/kmzSaveDialog.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/progress.h"
#include "uiservices/qtStrings.h"
#include "uiservices/scanOptionsDialog.h"

namespace {

uint16_t qtRetryQuestion(const sysErrQuery& q) {
  strBlock none{};
  return dspSysErrMsg(q.sysError, q.verbId, q.path ? *q.path : none, true);
}

uint16_t qtMessageBox(const strBlock& text, uint32_t style, const strBlock& caption) {
  // An empty text shows no box and counts as a refusal: No for a yes/no box, Cancel for every
  // other set of buttons.
  if (!strLength(text)) return (style & uiBoxButtonsMask) == uiBoxYesNo ? uiAnswerNo : uiAnswerCancel;
  // The style word is split in two, since dspMsgBox takes the icon bits apart from the rest.
  return uint16_t(dspMsgBox(text, int32_t(style & ~uiBoxIconMask), int32_t(style & uiBoxIconMask), caption));
}

void qtShowError(uint32_t messageId) { dspErrCouldNotSaveMsg(messageId, false, 0, nullptr); }

void qtCouldNotSave(uint32_t code, statusCode status, const Token* t) {
  dspErrCouldNotSaveMsg(code, false, int16_t(status), t);
}

void qtShowSysError(uint32_t sysError, uint32_t verbId, const strBlock& path) {
  dspSysErrMsg(sysError, verbId, path, false);
}

uint16_t qtAsk(uint32_t questionId) { return dspAskMsg(questionId); }

// On the user-interface thread the posted and sent events go on being
// delivered (never the user's input) while the condition is waited for.
bool qtWaitDelivering(bool (*done)(void*), void* context, uint32_t boundMs) {
  QElapsedTimer t;
  t.start();
  const bool ui = onUiThread();
  for (;;) {
    // The condition is tested before the time, so one that already holds succeeds even with a
    // bound of 0. Without a condition there is nothing to wait for.
    if (!done || done(context)) return true;
    if (t.elapsed() >= boundMs) return false;
    if (ui) {
      QCoreApplication::sendPostedEvents();
      // Handles events for at most 10 ms a round, so that the condition and the bound are looked
      // at again soon. Leaving out user input keeps clicks and keys from starting new work inside
      // the wait.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    } else {
      // A worker has no events to deliver here, so it only sleeps briefly between two tests of the
      // condition.
      QThread::msleep(2);
    }
  }
}

void qtBeep(uint32_t kind) { dspBeep(kind); }

void qtWaitCursor(bool on) {
  if (on) dspSetWaitCursor();
  else dspSetArrowCursor();
}

uint32_t qtModifierKeys() {
  const uint32_t held = keyTrackerModifiers();
  uint32_t keys = 0;
  // Left and right keys are folded into one flag, so holding both Shift keys still gives a single
  // uiKeyShift.
  if (held & (keyHeldLeftAlt | keyHeldRightAlt)) keys |= uiKeyAlt;
  if (held & (keyHeldLeftShift | keyHeldRightShift)) keys |= uiKeyShift;
  return keys;
}

// The clipboard's picture as PNG bytes (the clipboard belongs to the UI
// thread: a worker's call goes there).
// The path that no program opened, in a warning that offers to copy it.
void qtOpenFailed(const strBlock& path, bool) {
  // Widgets may be used only on the application's thread, so a call from another thread, or
  // without an application, returns without a box.
  if (!QApplication::instance() || QThread::currentThread() != QApplication::instance()->thread()) return;
  const QString where = qtText(path);
  const QString text = qtResource(9315).replace(QStringLiteral("@@"), where);
  if (uiShowMessageBox(text, uiBoxYesNo | uiBoxWarning, QString(), "openFailedBox") == uiAnswerYes)
    amSetClipboardText(where);
}

statusCode qtClipboardPicture(DA* out) {
  if (!out) return stInvalid;
  QImage image;
  auto take = [&image] {
    image = amClipboardImage();
  };
  // The thread is compared first because a blocking queued call to one's own thread would wait for
  // itself forever. The lambda may write to the local image, since the worker stays here until it
  // has run.
  if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
    QMetaObject::invokeMethod(QCoreApplication::instance(), take, Qt::BlockingQueuedConnection);
  else
    take();
  if (image.isNull()) return stInvalid;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // An encoder that fails or writes nothing gives stInvalid, and out has not been touched by then.
  if (!image.save(&buffer, "PNG") || bytes.isEmpty()) return stInvalid;
  return memInitDAWith(out, 1, static_cast<uint64_t>(bytes.size()), bytes.constData(),
                       static_cast<uint64_t>(bytes.size()));
}

void qtRunOnUiThread(void (*fn)(void*), void* context) {
  if (!fn) return;
  QCoreApplication* app = QCoreApplication::instance();
  // On the application's thread, or without an application, the function has finished when this
  // returns.
  if (!app || QThread::currentThread() == app->thread()) {
    fn(context);
    return;
  }
  // Queued, the function runs after this call has returned. The context must therefore live until
  // then and cannot be a local of the caller.
  QMetaObject::invokeMethod(app, [fn, context] { fn(context); }, Qt::QueuedConnection);
}

}  // namespace

void uiRegisterQtServices() {
  uiServices t{};
  t.retryQuestion = qtRetryQuestion;
  t.messageBox = qtMessageBox;
  dspFillChooserServices(t);
  t.beep = qtBeep;
  t.waitCursor = qtWaitCursor;
  t.modifierKeys = qtModifierKeys;
  t.showError = qtShowError;
  t.showSysError = qtShowSysError;
  t.ask = qtAsk;
  t.chooseKmzFile = qtChooseKmzFile;
  t.waitDelivering = qtWaitDelivering;
  t.clipboardPicture = qtClipboardPicture;
  t.runOnUiThread = qtRunOnUiThread;
  t.scanOptions = scanOptionsEntry;
  dspFillProgressServices(t);
  setUiServices(&t);
  dspRegisterProgressTables();
  uiRegisterQtMessages();
}

void uiRegisterQtMessages() {
  uiMessages m{};
  m.couldNotSave = qtCouldNotSave;
  m.openFailed = qtOpenFailed;
  setUiMessages(&m);
}
