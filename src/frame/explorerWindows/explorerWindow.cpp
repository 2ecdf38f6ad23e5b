/*
 * Keeps a hosted view sized to its floating window and ends both together. Closing and destruction
 * both lead to finish(), which takes the window record as the sign that the closing steps are
 * still due.
 */
#include "frame/explorerWindows/explorerWindow.h"

#include <QCloseEvent>
#include <QResizeEvent>

#include <utility>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "frame/explorerWindows/explorerWindows.h"
#include "uiservices/display.h"
#include "uiservices/progress.h"

explorerWindow::explorerWindow(uint32_t recordId, const QString& title, QWidget* owner)
    : QWidget(owner, Qt::Tool), recordId_(recordId) {
  setObjectName(QString::fromLatin1(dspTokenExplorerName));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  setMinimumSize(dspExplorerMinWidth, dspExplorerMinHeight);
}

explorerWindow::~explorerWindow() { finish(); }

QRect explorerWindow::viewRect() const {
  return rect().adjusted(dspExplorerInset, dspExplorerInset, -dspExplorerInset, -dspExplorerInset);
}

void explorerWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The id is 0 until setViewId(), so earlier resizes reach no view.
  if (viewId_) dspExplorerUp().moveView(viewId_, viewRect());
}

void explorerWindow::closeEvent(QCloseEvent* e) {
  finish();
  e->accept();
}

// Whichever of the close and the destruction comes first finds the record;
// the other finds none and does nothing.
void explorerWindow::finish() {
  const dspWndRecPtr r = recordId_ ? dspWndRecFind(recordId_) : nullptr;
  if (!r) return;
  // Taken out before the call, so a callback that leads back here cannot run twice.
  if (auto cleanup = r->cleanup.exchange(nullptr)) cleanup(recordId_);
  // Cleared first, so a resize during destroyView() finds no view to move; the local copy serves
  // the message and the signal.
  const uint32_t view = std::exchange(viewId_, 0);
  if (view) dspExplorerUp().destroyView(view);
  dspWndRecRemove(recordId_);
  shellUp().postMessage(appEventWindowClosed, nullptr, int64_t(view));
  emit ended(view);
}
