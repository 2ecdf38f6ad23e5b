// The find window's widget.
#include "findui/find/findWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QResizeEvent>
#include <QTimerEvent>

#include "findui/find/findWindows.h"
#include "uiservices/appSignals.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"
#include "views/token/tokenListWidget.h"

// A new widget has the id 0 and no record behind it. The handlers below test the id before they
// lock a record, so resizes, timers, drops and closes that come before setWindowId touch no
// record.
findWindow::findWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("findWindow"));
  setAutoFillBackground(true);
}

// The id 0 connects nothing, and a later call with an id does not connect again, since
// connectEvents runs its body once.
void findWindow::setWindowId(uint32_t id) {
  windowId_ = id;
  setProperty("findWindowId", id);
  if (id) connectEvents();
}

// Signals are joined directly to signals, so a listener needs only the window and not the list.
// Call it once for a list: a second call would make the window emit each signal twice.
void findWindow::adoptResults(tokenListWidget* list) {
  if (!list) return;
  connect(list, &tokenListWidget::selectionChanged, this, &findWindow::selectionChanged);
  connect(list, &tokenListWidget::tokenActivated, this, &findWindow::tokenActivated);
  connect(list, &tokenListWidget::menuRequested, this, &findWindow::menuRequested);
  connect(list, &tokenListWidget::contentsChanged, this, &findWindow::contentsChanged);
}

// The lock lasts only while f runs. Without an id, or when the record cannot be locked, f is
// skipped without a word to the caller.
template <class F>
void findWindow::withRecord(F&& f) {
  if (!windowId_) return;
  findWndLocked rec(windowId_);
  if (rec) f(*rec.get());
}

void findWindow::connectEvents() {
  if (connected_) return;
  // A second set of connections would handle each signal twice. With the window as context object,
  // Qt drops the connections when the widget is destroyed.
  connected_ = true;
  appSignals* s = &appSignals::hub();
  connect(s, &appSignals::objectRemoved, this, [this](const Token* t) {
    if (t) withRecord([&](findWindowRec& r) { findWndObjectRemoved(r, *t); });
  });
  connect(s, &appSignals::objectChanged, this,
          [this](const Token& t) { withRecord([&](findWindowRec& r) { findWndObjectChanged(r, t); }); });
  connect(s, &appSignals::objectsMoved, this, [this](const wmMoveRecord& m) {
    withRecord([&](findWindowRec& r) { findWndObjectChanged(r, m.dragged); });
  });
  connect(s, &appSignals::databaseReloaded, this,
          [this] { withRecord([](findWindowRec& r) { findWndDatabaseReloaded(r); }); });
  connect(s, &appSignals::labelsChanged, this, [this] { withRecord([](findWindowRec& r) { findWndLabelsChanged(r); }); });
  // The docked find pane shown in the main window filters its results; the
  // info bar follows.
  connect(s, &appSignals::displayFilterChanged, this, [this] {
    // The filter acts here only when the pane is shown docked and its view is this window; every
    // other find window leaves the signal alone.
    if (!wmFindDockedShown() || !wmIsDocked(nullptr, paneFind, 0) || wmPaneViewId(paneFind) != int64_t(windowId_))
      return;
    withRecord([](findWindowRec& r) { findWndFilterChanged(r); });
    // The info bar is refreshed after withRecord has returned, so the record is no longer held and
    // the filter change has been handled.
    wmShellUp().refreshInfoBar();
  });
  connect(s, &appSignals::layoutChanged, this, [this] {
    if (wmPaneViewId(paneFind) == int64_t(windowId_)) repaint();
  });
  // The notices of the finds go to the window they name.
  connect(s, &appSignals::findNotice, this, [this](findNoticeKind kind, const wmFindNotice& n) {
    // The id is compared before locking, so a notice for another window does not touch this one's
    // record.
    if (n.findWindowId() == windowId_) withRecord([&](findWindowRec& r) { findWndNotice(r, kind, &n); });
  });
  connect(s, &appSignals::findItemsRemoved, this, [this](const wmFindListNotice& n) {
    if (n.notice.findWindowId() == windowId_) withRecord([&](findWindowRec& r) { findWndItemsRemoved(r, n); });
  });
  connect(s, &appSignals::findEndedWithoutNotice, this, [this](uint32_t id) {
    // findWndProgressEnd takes the id rather than a record, so it is called without withRecord.
    if (id == windowId_) findWndProgressEnd(id);
  });
  connect(s, &appSignals::findRunEndedFor, this, [this](uint32_t id) {
    if (id == windowId_) withRecord([](findWindowRec& r) { findWndNotice(r, findNoticeKind::runEnded, nullptr); });
  });
}

// Starting a timer that is already running restarts it, so several calls within 10 ms end in one
// focus change, made from the event loop.
void findWindow::startFocusTimer() { focusTimer_.start(findFocusTimerMs, this); }

void findWindow::watchKeys(QWidget* control) {
  if (!control) return;
  control->installEventFilter(this);
  // The line edit of an editable combo box gets the keys itself and needs the filter too; other
  // combo boxes have none.
  if (auto* c = qobject_cast<QComboBox*>(control); c && c->lineEdit()) c->lineEdit()->installEventFilter(this);
}

// Returning true ends the event here, false lets the control have it. Key releases of the taken
// keys are swallowed as well, but only a press acts.
bool findWindow::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
  const int key = static_cast<QKeyEvent*>(e)->key();
  const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (!tab && !enter && key != Qt::Key_Escape) return false;
  // The key is the window's, not a shortcut's, and goes no further.
  if (type == QEvent::ShortcutOverride) {
    // An accepted override makes Qt deliver the key as an ordinary press, which then comes through
    // this filter again and acts there.
    e->accept();
    return true;
  }
  if (type == QEvent::KeyPress && windowId_) {
    // The focused widget is preferred to the watched one, which serves only when the application
    // has no focus widget.
    QWidget* from = QApplication::focusWidget();
    if (!from) from = qobject_cast<QWidget*>(watched);
    if (tab) findWndTabNext(windowId_, from);
    else if (enter) findWndClickFind(windowId_);
  }
  return true;
}

void findWindow::resizeEvent(QResizeEvent* e) {
  // For a visible window this can run inside setGeometry, for instance from findWndMove, which
  // holds the record locked at that moment.
  QWidget::resizeEvent(e);
  if (!windowId_) return;
  findWndLocked rec(windowId_);
  if (rec) findWndLayout(*rec.get());
}

void findWindow::closeEvent(QCloseEvent* e) {
  // Without a record, or once findWndClose has called setClosing, the close is left to Qt;
  // otherwise it would start the user's close again.
  if (!windowId_ || closing_) {
    QWidget::closeEvent(e);
    return;
  }
  // The window's own close: it hides and is destroyed by findWndClose.
  e->ignore();
  // The widget outlives this call, because findWndClose deletes it with deleteLater and not at
  // once.
  findWndUserClose(windowId_);
}

void findWindow::timerEvent(QTimerEvent* e) {
  if (e->timerId() != focusTimer_.timerId()) {
    QWidget::timerEvent(e);
    return;
  }
  // A QBasicTimer repeats until stopped, so without this the focus would be pulled back every 10
  // ms.
  focusTimer_.stop();
  if (windowId_) findWndFocusLastValue(windowId_);
}

void findWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void findWindow::dropEvent(QDropEvent* e) {
  if (!windowId_) return;
  for (const QUrl& u : e->mimeData()->urls()) {
    // Entries that are not local files are passed over: for a web link, then a.query, then
    // b.query, only a.query is tried.
    if (!u.isLocalFile()) continue;
    if (findWndDropQueryFile(windowId_, u.toLocalFile())) e->acceptProposedAction();
    return;  // the first local file only
  }
}
