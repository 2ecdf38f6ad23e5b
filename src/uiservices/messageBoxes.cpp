/*
 * Builds modal message boxes from a style word and texts, and turns the pressed button back into
 * an answer number. The dsp operations near the end have a dspMessage composed first and pass it
 * to dspShowMessage, which drops one marked as not shown and otherwise calls uiShowMessageBox by
 * way of uiRunOnUiThread. One button list per style supplies the labels, the answers and the
 * Escape answer, so a box refused during shutdown answers just as a closed one does.
 */
#include "uiservices/messageBoxes.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/memoryEngine.h"
#include "resources/stringTable.h"
#include "uiservices/appEvents.h"
#include "uiservices/display.h"
#include "uiservices/messageTexts.h"
#include "uiservices/qtStrings.h"

namespace {

// One button: answer is the number the caller gets back, an ampersand in text marks the shortcut
// letter, name becomes the object name, and role lets Qt order the buttons as the platform does.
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

// The order matters, since uiBoxDefault2 and uiBoxDefault3 pick by position. An unlisted value
// falls to OK, so the list is never empty; escapeAnswer and the preselection in uiShowMessageBox
// rely on that.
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
  // Looping over the answers first makes Cancel win over No wherever it stands: Yes, No, Cancel
  // gives Cancel, and Yes, No gives No.
  for (uint16_t a : {uint16_t(uiAnswerCancel), uint16_t(uiAnswerNo)})
    for (const buttonSpec& b : buttons)
      if (b.answer == a) return a;
  return buttons.back().answer;
}

// A text taller than two thirds of the screen (a tool's report of many
// lines) scrolls inside the box, so that the box and its buttons stay on the
// screen.
void scrollLongText(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  // This is the name Qt itself gives the text label inside the box. If the label, the grid or a
  // screen cannot be found, the box keeps its ordinary layout.
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
  if (!grid || !label || !screen) return;
  const QRect area = screen->availableGeometry();
  // With 900 usable pixels the limit is 600: a label wanting 600 stays as it is, one wanting 601
  // scrolls.
  const int limit = area.height() * 2 / 3;
  if (label->sizeHint().height() <= limit) return;
  const int index = grid->indexOf(label);
  if (index < 0) return;
  int row = 0, column = 0, rows = 0, columns = 0;
  // The cell must be read before removeWidget, because the label's index is gone afterwards; the
  // scroll area then takes over the same cell and spans.
  grid->getItemPosition(index, &row, &column, &rows, &columns);
  grid->removeWidget(label);
  auto* scroll = new QScrollArea(&box);
  scroll->setObjectName(QStringLiteral("messageBoxScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The scroll area becomes the label's owner, and is itself a child of the box, so both go when
  // the box does.
  scroll->setWidget(label);
  // Reserves the width of the vertical scroll bar, so that it does not cover the ends of the
  // lines. A label still wider than two thirds of the screen scrolls sideways too.
  const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
  scroll->setFixedSize(std::min(label->sizeHint().width() + bar, area.width() * 2 / 3), limit);
  grid->addWidget(scroll, row, column, rows, columns);
}

}  // namespace

QString uiProgramName() { return qtResource(strIdProgramName); }

uint16_t uiShowMessageBox(const QString& text, uint32_t style, const QString& caption, const char* objectName) {
  // Once the program shuts down nobody is there to answer (an end signal, a
  // logout): a question still queued would hold the shutdown for good. It
  // is logged and answered as its Escape would answer it.
  if (appEventsShuttingDown()) {
    // At most the first 200 UTF-16 units of the text go into the log.
    const std::string t = text.left(200).toStdString();
    logFmt(logNormal, LOGSRC, __LINE__, "message not shown during shutdown: %hs", t.c_str());
    return escapeAnswer(buttonsOf(style));
  }
  QMessageBox box(mainWnd());
  box.setObjectName(QString::fromLatin1(objectName));
  box.setWindowTitle(caption.isEmpty() ? uiProgramName() : caption);
  box.setText(text);
  box.setIcon(iconOf(style));
  // Has to follow setText, since it measures the label with its text.
  scrollLongText(box);
  // A caption longer than the text widens the box, so that it shows whole.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int wanted = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 120;
    // The spacer has no height of its own; placed in a new last row across every column, it forces
    // the width, up to 1600 pixels.
    grid->addItem(new QSpacerItem(std::min(wanted, 1600), 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  const std::vector<buttonSpec> buttons = buttonsOf(style);
  // Stays parallel to buttons: made[i] is the widget whose answer is buttons[i].answer.
  std::vector<QPushButton*> made;
  for (const buttonSpec& b : buttons) {
    QPushButton* p = box.addButton(QString::fromLatin1(b.text), b.role);
    p->setObjectName(QString::fromLatin1(b.name));
    made.push_back(p);
  }
  const size_t preselected = (style & uiBoxDefault3) ? 2 : (style & uiBoxDefault2) ? 1 : 0;
  // A position past the last button falls back to the first, so a lone OK styled with
  // uiBoxDefault2 still has OK preselected.
  box.setDefaultButton(made[preselected < made.size() ? preselected : 0]);
  const uint16_t escape = escapeAnswer(buttons);
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].answer == escape) box.setEscapeButton(made[i]);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (size_t i = 0; i < made.size(); ++i)
    if (made[i] == clicked) return buttons[i].answer;
  // Reached when the box ended without one of these buttons, for instance through reject().
  return escape;
}

uint16_t dspShowMessage(const dspMessage& m, const char* objectName) {
  if (!m.shown) return 0;
  // Preset with the Escape answer, which stands unless the lambda replaces it.
  uint16_t answer = escapeAnswer(buttonsOf(m.style));
  // The lambda holds references to this call's locals, so the call must not return before the
  // lambda has run.
  uiRunOnUiThread([&] {
    // Played before the box, because uiShowMessageBox blocks until it is answered.
    if (m.sound) dspSystemSound(m.style & uiBoxIconMask);
    answer = uiShowMessageBox(qtText(m.text), m.style, qtText(m.caption), objectName);
  });
  return answer;
}

uint16_t dspSysErrMsg(uint32_t sysError, uint32_t verbId, const strBlock& path, bool askRetry) {
  const dspMessage m = dspComposeSysErr(sysError, verbId, strView(path), askRetry);
  return dspShowMessage(m, askRetry ? "retryQuestion" : "messageBox");
}

uint16_t dspErrCouldNotSaveMsg(uint32_t code, bool plain, int16_t subCode, const Token* t) {
  return dspShowMessage(dspComposeCouldNotSave(code, plain, subCode, t));
}

int32_t dspErrMsgW(uint32_t code, int16_t subCode, const strBlock* catalogName) {
  const dspMessage m = dspComposeErrMsgW(code, subCode, catalogName);
  const uint16_t answer = dspShowMessage(m);
  // The other codes show a lone OK, whose answer is of no use to the caller and is reported as 0.
  return code == dspAskKeepPartial && m.shown ? answer : 0;
}

uint16_t dspAskMsg(uint32_t code) { return dspShowMessage(dspComposeAsk(code)); }

int32_t dspMsgBox(strBlock text, int32_t buttons, int32_t icon, strBlock caption) {
  const dspMessage m = dspComposeMsgBox(strView(text), buttons, icon, strView(caption));
  // The message holds its own copies of both texts by now, so the blocks can go before the box
  // starts waiting, and they are also freed when nothing is shown.
  strFreeIfTemp(&text);
  strFreeIfTemp(&caption);
  if (!m.shown) return -1;
  return dspShowMessage(m);
}
