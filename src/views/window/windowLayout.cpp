#include "views/window/windowLayout.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>

#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "views/window/windowManager.h"

namespace {
struct layoutState {
  QRect client, window;
  bool dragging = false;
  QRect bars[4];  // the splitter hit rectangles, empty while their panes are not shown
};
layoutState& layout() {
  static layoutState s;
  return s;
}
}  // namespace

void wmLayoutInit(QWidget* mainWindow) {
  layoutState& s = layout();
  s.dragging = false;
  s.client = s.window = QRect();
  if (!mainWindow) return;
  mainWindow->setMinimumSize(std::max(mainWindow->minimumWidth(), wmMinClientWidth),
                             std::max(mainWindow->minimumHeight(), wmMinClientHeight));
  s.client = mainWindow->rect();
  s.window = mainWindow->frameGeometry();
  for (int bar = 0; bar < 4; ++bar) wmClampSplitter(bar);
}

QRect wmSplitterRect(int bar) { return bar >= 0 && bar < 4 ? layout().bars[bar] : QRect(); }

void wmClampSplitter(int bar) {
  // A bar whose panes are not shown has an empty rectangle and is left alone.
  QRect r = wmSplitterRect(bar);
  if (r.isEmpty()) return;
}

QRect wmLastClientRect() { return layout().client; }
QRect wmLastWindowRect() { return layout().window; }
bool wmSplitterDragging() { return layout().dragging; }

namespace {
QRect fromEdges(int l, int t, int r, int b) { return QRect(QPoint(l, t), QSize(r - l, b - t)); }
}  // namespace

QRect wmSlotRectFor(uint32_t slot, const wmSlotGeometry& g) {
  auto present = [&](uint32_t s) { return !g.empty[s]; };
  const int W = g.width, H = g.height, L = g.leftBar;
  const int T = present(7) ? g.toolbarHeight : 0;
  const int B = present(8) ? g.statusBarHeight : 0;
  const int I = present(9) ? 30 : 0;
  const int F = present(10) ? 30 : 0;
  const bool rightColumn = present(4) || present(5);
  const int Rv = rightColumn ? g.rightBar : 0;
  const int RH = present(4) && present(5) ? g.rightSplit : 0;
  const int LH = present(2) ? g.leftSplit : 0;
  const int centreRight = rightColumn ? Rv - 2 : W;
  switch (slot) {
    case 1:
      return fromEdges(0, T, L - 2, present(2) ? LH - 2 : H - B);
    case 2:
      return present(2) ? fromEdges(0, LH + 2, L - 2, H - B) : QRect();
    case 3:
      return fromEdges(L + 2, T + I, centreRight, H - B - F);
    case 9:
      return present(9) ? fromEdges(L + 2, T, centreRight, T + I) : QRect();
    case 10:
      return fromEdges(L + 2, H - B - F, centreRight, H - B);
    case 4:
      return present(4) ? fromEdges(Rv + 2, T, W, present(5) ? RH - 2 : H - B) : QRect();
    case 5:
      return present(5) ? fromEdges(Rv + 2, present(4) ? RH + 2 : T, W, H - B) : QRect();
    default:
      return fromEdges(0, 0, W, H);
  }
}

namespace {
QPointer<QWidget>& slotHost() {
  static QPointer<QWidget> host;
  return host;
}
}  // namespace

void wmSetSlotHost(QWidget* host) { slotHost() = host; }
QWidget* wmSlotHost() { return slotHost().data(); }

wmSlotGeometry wmCurrentSlotGeometry() {
  wmSlotGeometry g;
  QWidget* host = wmSlotHost();
  if (host) {
    g.width = host->width();
    g.height = host->height();
  }
  g.leftBar = int32_t(optGetInt(prfMainWndLeftBarPos));
  g.rightBar = int32_t(optGetInt(prfMainWndRightBarPos));
  g.leftSplit = int32_t(optGetInt(prfMainWndLeftHrzBarPos));
  g.rightSplit = int32_t(optGetInt(prfMainWndRightHrzBarPos));
  int32_t toolbar = int32_t(optGetInt(rtToolbarHeight));
  g.toolbarHeight = toolbar > 0 ? toolbar : 0;
  if (QWidget* bar = wmWindowHandle(0, paneStatusBar)) g.statusBarHeight = bar->sizeHint().height();
  for (uint32_t s = 1; s <= wmSlotCount; ++s) g.empty[s] = wmSlotEmpty(s) != 0;
  // A slot without a window gives its room as an empty one does.
  for (uint32_t s : {2u, 4u, 5u, 7u, 8u, 9u, 10u})
    if (wmWindowInSlot(s) == 0) g.empty[s] = true;
  return g;
}

QRect wmSlotRect(uint32_t slot) { return wmSlotRectFor(slot, wmCurrentSlotGeometry()); }

int wmLayout() {
  const wmSlotGeometry g = wmCurrentSlotGeometry();
  if (g.width < wmMinClientWidth || g.height < wmMinClientHeight) return -1;
  for (const wmWinInfo& r : wmAllWindows()) {
    if (!r.docked || r.hidden || r.dockSlot == slotOwnWindow) continue;
    QRect rect;
    if (r.dockSlot == slotStatusBar)
      rect = fromEdges(0, g.height - g.statusBarHeight, g.width, g.height);
    else if (r.dockSlot == slotToolbar)
      rect = fromEdges(0, 0, g.width, g.toolbarHeight);
    else
      rect = wmSlotRectFor(r.dockSlot, g);
    wmPlaceWindow(r.windowNumber, rect);
  }
  return 0;
}

int wmPlaceWindow(uint32_t windowNumber, const QRect& rect) {
  wmWinInfo r = wmGetWinInfo(windowNumber, 0, nullptr, 0, 0);
  if (!wmPresent(r)) return -1;
  if (r.viewKind == vkTokenTree || r.viewKind == vkTokenList || r.viewKind == vkFindWindow || r.viewKind == vkMap) {
    if (auto move = wmOps(r.viewKind).move) return move(r, rect);
  }
  if (!r.window) return -1;
  r.window->setGeometry(rect);
  return 0;
}

int wmShowWindow(uint32_t windowNumber, QWidget* window, bool show) {
  if (windowNumber == 0 || windowNumber == wmNoNumber) {
    if (window) window->setVisible(show);
    return 0;
  }
  wmWinInfo r = wmGetWinInfo(windowNumber, 0, nullptr, 0, 0);
  if (!wmPresent(r)) return 0;
  if (r.hidden == (show ? 0 : 1)) {
    // Already so: an own window comes to the top, without moving.
    if (show && r.dockSlot == slotOwnWindow && r.window) r.window->raise();
    return 0;
  }
  auto viaModule = wmOps(r.viewKind == vkExplorer ? uint32_t(vkTokenList) : r.viewKind).show;
  if (viaModule && r.viewKind != vkStatusBar && r.viewKind != vkToolbar && r.viewKind != vkInfoBar)
    viaModule(r, show);
  else if (r.window)
    r.window->setVisible(show);
  if (!show && (r.docked || r.dockSlot != slotOwnWindow)) wmPlaceWindow(windowNumber, QRect());
  wmUpdateWindow(windowNumber, [&](wmWinInfo& rec) { rec.hidden = show ? 0 : 1; });
  return 0;
}
