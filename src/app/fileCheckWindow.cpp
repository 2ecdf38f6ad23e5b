/*
 * Starts a check of the selected items and gathers the differences it finds in one modeless list
 * window. The command handlers pass their selection to startOn; differences come back as an
 * application signal to dspFileCheckAddDiff, which opens the window when none is there, and a hook
 * lets the run enable Close. g_window and g_recordId are shared by these functions, and the
 * window's destructor clears the record. amRegisterFileCheckCommands has to run first to connect
 * all this.
 */
#include "app/fileCheckWindow.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include <memory>
#include <vector>

#include "app/tokenCommands.h"
#include "core/log.h"
#include "core/memoryEngine.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "uiservices/actions.h"
#include "uiservices/appSignals.h"
#include "uiservices/fileCheck.h"
#include "uiservices/progress.h"
#include "views/token/tokenListMenu.h"
#include "views/token/tokenListView.h"
#include "views/window/windowManager.h"

namespace {

constexpr int kSide = 8, kTop = 28, kBottom = 48;

// The one open window and its record's id.
QPointer<fileCheckWindow> g_window;
uint32_t g_recordId = 0;

// The client area less the margins: 640 x 460 leaves a list of 624 x 384 at (8, 28), with the text
// above and the button below.
QRect listArea(const QRect& client) { return client.adjusted(kSide, kTop, -kSide, -kBottom); }

// The focused item leads the check, or the first selected one when nothing is focused (kind 0).
// Returns 0 when there is neither, 1 once the check was asked for.
uint8_t startOn(const Token& focused, const std::vector<Token>& tokens) {
  if (!focused.kind && tokens.empty()) return 0;
  DA list = amTokenList(tokens);
  dspStartFileCheck(focused.kind ? focused : tokens.front(), &list);
  memFreeDA(&list);
  return 1;
}

uint8_t mainVerify(uint32_t, const actTarget&) {
  std::vector<Token> selected;
  Token t{};
  amMainSelection(&selected, &t);
  return startOn(t, selected);
}

uint8_t viewVerify(uint32_t, const actTarget& a) {
  const tlvSelection& s = amSelectionOf(a);
  return startOn(s.first, s.tokens);
}

}  // namespace

fileCheckWindow::fileCheckWindow(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Dialog162"));
  // Closing destroys the window, which empties the QPointer g_window, so the next difference finds
  // none open.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("Orvisto : FileCheck Differences"));
  setMinimumSize(dspFileCheckDiffMinWidth, dspFileCheckDiffMinHeight);
  resize(640, 460);
  text_ = new QLabel(QStringLiteral("The following files showed differences in their FileCheck values:"), this);
  text_->setObjectName(QStringLiteral("text"));
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName(QStringLiteral("2"));
  close_->setEnabled(false);
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  tlvRecord r{};
  r.listKind = tlvKindFileCheck;
  r.parentWindow = this;
  r.ownerData = 1;
  r.viewMode = 2;
  r.rect = listArea(rect());
  optGetList(&r.columns, prfLvColsFind);
  // On failure listId_ stays 0, which dspFileCheckDiffOpen takes as the sign to drop the window.
  if (tlvCreate(&r) == stOk) listId_ = r.listId;
  else logMsg(logNormal, "fileCheck: no differences list", 0, 0, LOGSRC, __LINE__);
  memFreeDA(&r.columns);
}

fileCheckWindow::~fileCheckWindow() {
  if (listId_) tlvDestroy(listId_);
  // The record belongs to the window in g_window, so a different window leaves it alone when
  // destroyed.
  if (g_window == this || !g_window) {
    if (g_recordId) dspWndRecRemove(g_recordId);
    g_recordId = 0;
  }
}

void fileCheckWindow::setCloseEnabled(bool on) { close_->setEnabled(on); }

void fileCheckWindow::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  text_->setGeometry(kSide, 6, width() - 2 * kSide, kTop - 8);
  if (listId_) tlvMove(listId_, listArea(rect()), 0);
  const QSize b = close_->sizeHint();
  close_->setGeometry(width() - kSide - b.width(), height() - kSide - b.height(), b.width(), b.height());
}

// Does not look for a window already open: callers must test g_window first, as
// dspFileCheckAddDiff does, or the old window's record id is overwritten.
uint32_t dspFileCheckDiffOpen() {
  auto* w = new fileCheckWindow(wmMainWindow());
  if (!w->listId()) {
    delete w;
    return 0;
  }
  auto r = std::make_shared<dspWndRec>();
  dspWndRecStore(r);
  g_window = w;
  g_recordId = r->id;
  w->show();
  w->raise();
  return g_recordId;
}

statusCode dspFileCheckAddDiff(const Token& t) {
  if (!g_window && !dspFileCheckDiffOpen()) return stNotFound;
  // Each row disables Close again, also in a window that an earlier run left enabled.
  g_window->setCloseEnabled(false);
  return tlvAddToken(g_window->listId(), t, false) == stOk ? stOk : stNotFound;
}

statusCode dspFileCheckDiffEnableClose() {
  if (!g_window) return stNotFound;
  g_window->setCloseEnabled(true);
  return stOk;
}

fileCheckWindow* dspFileCheckDiffWindow() { return g_window; }

void amRegisterFileCheckCommands() {
  actRegister(actContext::mainWindow, {{cmdVerifyFileCheck, 0, "item.verifyFileCheck", mainVerify}});
  actRegister(actContext::list, {{cmdVerifyFileCheck, 0, "item.verifyFileCheck", viewVerify}});
  // A list without an owner that carries the command out itself hands its
  // selection here.
  tlvCommandHooks lists{};
  lists.fileCheck = [](const Token& first, const DA* selection) { return dspStartFileCheck(first, selection); };
  setTlvCommandHooks(&lists);
  actRegister(actContext::tree, {{cmdVerifyFileCheck, 0, "item.verifyFileCheck", viewVerify}});
  // With the hub as context the lambda runs on the hub's thread, so a signal sent by the worker
  // does not touch the window from there.
  QObject::connect(&appSignals::hub(), &appSignals::fileCheckDifference, &appSignals::hub(),
                   [](const Token& t) { dspFileCheckAddDiff(t); });
  static const fileCheckHooks hooks{dspFileCheckDiffEnableClose};
  setFileCheckHooks(&hooks);
}
