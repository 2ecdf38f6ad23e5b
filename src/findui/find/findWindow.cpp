// The find window's widget.
#include "findui/find/findWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QTimerEvent>

#include "findui/find/findWindows.h"
#include "uiservices/appEvent.h"
#include "uiservices/controls.h"

findWindow::findWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("findWindow"));
  setAutoFillBackground(true);
}

void findWindow::setWindowId(uint32_t id) {
  windowId_ = id;
  setProperty("findWindowId", id);
}

void findWindow::startFocusTimer() { focusTimer_.start(findFocusTimerMs, this); }

bool findWindow::event(QEvent* e) {
  if (windowId_ && e->type() == appEvent::eventType()) {
    auto* a = static_cast<appEvent*>(e);
    QWidget* from = nullptr;
    if (auto* w = a->payloadAs<uiNoticeWidget>()) from = w->data();
    switch (a->number()) {
      case appEventKeyTab:
        // The notice names the control's holder for edits: the focused
        // control is the one the key came from.
        findWndTabNext(windowId_, QApplication::focusWidget() ? QApplication::focusWidget() : from);
        a->answer(1);
        return true;
      case appEventKeyReturn:
        findWndClickFind(windowId_);
        a->answer(1);
        return true;
      default:
        a->answer(findWndOnAppEvent(windowId_, a->number(), a->hasToken() ? &a->token() : nullptr, a->value(),
                                    a->payload()));
        return true;
    }
  }
  return QWidget::event(e);
}

void findWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!windowId_) return;
  findWndLocked rec(windowId_);
  if (rec) findWndLayout(*rec.get());
}

void findWindow::closeEvent(QCloseEvent* e) {
  if (!windowId_ || closing_) {
    QWidget::closeEvent(e);
    return;
  }
  // The window's own close: it hides and is destroyed by findWndClose.
  e->ignore();
  findWndUserClose(windowId_);
}

void findWindow::timerEvent(QTimerEvent* e) {
  if (e->timerId() != focusTimer_.timerId()) {
    QWidget::timerEvent(e);
    return;
  }
  focusTimer_.stop();
  if (windowId_) findWndFocusLastValue(windowId_);
}

void findWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void findWindow::dropEvent(QDropEvent* e) {
  if (!windowId_) return;
  for (const QUrl& u : e->mimeData()->urls()) {
    if (!u.isLocalFile()) continue;
    if (findWndDropQueryFile(windowId_, u.toLocalFile())) e->acceptProposedAction();
    return;  // the first local file only
  }
}
