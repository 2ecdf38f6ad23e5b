// The Find pane with the window manager: its module (creation in a slot or
// as a window of its own, docking, its state at shutdown) and the operations
// of view kind 247868 (close, show, move, app events, the selection of its
// results list).
#include <QStatusBar>

#include "findui/find/findWindows.h"
#include "views/panes/viewPanes.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenListView.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"
#include "search/findEngine.h"

namespace {

QWidget* makeWindow(QWidget* host, const QRect& rect, uint32_t* viewId, uint32_t* listViewId) {
  auto* bar = qobject_cast<QStatusBar*>(wmWindowHandle(0, paneStatusBar));
  const uint32_t id = findWndCreate(rect, host, bar);
  if (!id) return nullptr;
  *viewId = id;
  *listViewId = uint32_t(findWndListViewId(id));
  return findWndHwnd(id);
}

statusCode dock(const wmWinInfo& r, bool docked, QWidget* host, const QRect& rect) {
  return findWndDock(r.viewId, !docked, rect, host);
}

void saveState(const wmWinInfo& r, bool own) { findWndSaveState(r.viewId, !own); }
void loadLastQuery(const wmWinInfo& r) { findWndLoadLastQuery(r.viewId); }

statusCode closeView(const wmWinInfo& r) { return findWndUserClose(r.viewId); }
statusCode showView(const wmWinInfo& r, bool shown) { return findWndShow(r.viewId, shown); }
statusCode moveView(const wmWinInfo& r, const QRect& rect) { return findWndMove(r.viewId, rect); }
statusCode selection(uint32_t viewId, tlvSelection* out) {
  const int64_t list = findWndListViewId(viewId);
  return list > 0 ? tlvGetSelection(uint32_t(list), out) : stNotFound;
}

}  // namespace

void findUiRegister() {
  wmViewPane pane;
  pane.paneId = paneFind;
  pane.viewKind = vkFindWindow;
  pane.make = makeWindow;
  pane.dock = dock;
  pane.saveState = saveState;
  pane.loadLastQuery = loadLastQuery;
  pane.close = closeView;
  pane.show = showView;
  pane.move = moveView;
  pane.selection = selection;
  wmRegisterViewPane(pane);
  // The engine's removal of found items reaches the windows.
  fndeRunHooks runs = fndeRun();
  runs.removeToken = [](uint32_t windowId, const Token& t) {
    const int64_t list = findWndListViewId(windowId);
    if (list > 0) tlvRemoveToken(uint32_t(list), t);
  };
  fndeSetRunHooks(&runs);
}
