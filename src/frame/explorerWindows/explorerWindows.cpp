/*
 * Opens floating list and tree explorers and keeps a token for each. Both openers share
 * openExplorer(), which stores a record, makes a window under its id and asks the installed hooks
 * for a view. Afterwards callers name the window by the record id, and the token functions look
 * the record up by it.
 */
#include "frame/explorerWindows/explorerWindows.h"

#include <QPointer>

#include <memory>

#include "core/log.h"
#include "core/serviceTable.h"
#include "database/tokenEngine.h"
#include "frame/explorerWindows/explorerWindow.h"
#include "frame/iconPictures.h"
#include "uiservices/appEvents.h"
#include "uiservices/display.h"
#include "uiservices/progress.h"
#include "uiservices/qtStrings.h"
#include "uiservices/windowPlacement.h"

namespace {

// The initial hooks: with them windows open without a view, as id 0 means none.
uint32_t noView(QWidget*, const QRect&, bool, bool) { return 0; }
void noMove(uint32_t, const QRect&) {}
void noEnd(uint32_t) {}
constinit serviceTable<dspExplorerHooks> g_hooks{{noView, noMove, noEnd}};

// What an explorer's record owns: its window.
struct explorerLink {
  // Not an owning pointer: a closed window deletes itself and this turns null.
  QPointer<explorerWindow> window;
};

explorerWindow* windowOf(const dspWndRecPtr& r) {
  // The cast is unchecked, so the record must be one that openExplorer() stored.
  auto* link = r ? static_cast<explorerLink*>(r->ownerData.get()) : nullptr;
  return link ? link->window.data() : nullptr;
}

// A rectangle off every monitor is brought onto the nearest one.
QRect onScreen(const QRect& place) {
  const uRect r = fromQRect(place);
  const uRect monitor = uMonitorRect(r, nullptr, false);
  if (uRectEmpty(monitor) || uRectInside(r, monitor)) return place;
  return toQRect(uClipRect(r, monitor, 0, false));
}

uint32_t openExplorer(QRect* rect, QWidget** outWindow, uint32_t* outViewId, bool tree, bool dropTarget) {
  auto record = std::make_shared<dspWndRec>();
  auto link = std::make_shared<explorerLink>();
  record->ownerData = link;
  dspWndRecStore(record);
  QRect place = rect ? *rect : QRect();
  // A null rect counts as an empty one; the default is also written back to a caller that passed a
  // rectangle.
  if (place.width() <= 0 || place.height() <= 0) {
    place = dspExplorerDefaultRect;
    if (rect) *rect = place;
  }
  auto* w = new explorerWindow(record->id,
                               QString::fromLatin1(tree ? "HolmvaneTokenTreeExplorer" : "HolmvaneTokenExplorer"),
                               mainWnd());
  link->window = w;
  w->setGeometry(onScreen(place));
  // Comes after setGeometry(), so the view starts at its final size: an 800 by 600 window gives a
  // view of 784 by 584 at 8, 8.
  const uint32_t view = dspExplorerUp().makeView(w, w->viewRect(), tree, dropTarget);
  // The window opens all the same; with view id 0, finish() later has no view to destroy.
  if (!view) logMsg(logNormal, "explorer window: no view", 12, record->id, LOGSRC, __LINE__);
  w->setViewId(view);
  w->show();
  w->raise();
  w->activateWindow();
  if (outWindow) *outWindow = w;
  if (outViewId) *outViewId = view;
  return record->id;
}

}  // namespace

const dspExplorerHooks& dspExplorerUp() { return g_hooks.get(); }
void setDspExplorerHooks(const dspExplorerHooks* h) { g_hooks.set(h); }

statusCode dspRegisterExplorerClass() { return stOk; }

uint32_t dspOpenListExplorer(QRect* rect, QWidget** outWindow, uint32_t* outListId) {
  return openExplorer(rect, outWindow, outListId, false, true);
}

uint32_t dspOpenTreeExplorer(QRect* rect, QWidget** outWindow, uint32_t* outTreeId, bool ownerEvents) {
  return openExplorer(rect, outWindow, outTreeId, true, ownerEvents);
}

statusCode dspExplorerSetToken(uint32_t recordId, const Token& t) {
  const dspWndRecPtr r = dspWndRecFind(recordId);
  if (!r) return stNotFound;
  // Kept even if the window is gone, so dspExplorerToken() can answer as long as the record
  // exists.
  r->token = t;
  if (explorerWindow* w = windowOf(r)) {
    strBlock title = tokenInfoText(t);
    w->setWindowTitle(qtText(title));
    memFreeDA(&title);
    w->setWindowIcon(dspTokenIcon(t, 32));
  }
  return stOk;
}

Token dspExplorerToken(uint32_t recordId) {
  const dspWndRecPtr r = dspWndRecFind(recordId);
  return r ? r->token : Token{};
}
