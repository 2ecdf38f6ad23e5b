/*
 * Computes where the docked panes and splitter bars of the main window go, and places the windows
 * there. The bar positions live in the options, while layoutState keeps what the last layout
 * derived from them. wmLayout gathers options and slot states with wmCurrentSlotGeometry, clamps
 * the bars, turns the geometry into rectangles with wmSlotRectFor and wmSplitterRectFor, and hands
 * them to wmPlaceWindow. The mouse handlers store a new bar position first and then run wmLayout,
 * so dragging and resizing share one path. wmSetSlotHost has to come first, because wmLayout
 * returns -1 without a host.
 */
#include "views/window/windowLayout.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "frame/statusBar.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/rectangles.h"
#include "views/window/windowManager.h"
#include "uiservices/appSignals.h"
#include "views/window/wmDispatch.h"

namespace {
struct layoutState {
  QRect client, window;  // the last laid-out host and window rectangles (empty: none yet)
  bool maximised = false;
  bool live = false;     // a bar is dragged or the window is sized live
  bool keepBars = false; // the bars stay at their stored positions whatever the size
  // The number of the bar being dragged, -1 for none.
  int dragged = -1;
  int centreTop = 0;     // the centre slot's top, for the limits of bars 2 and 3
  QRect bars[4];         // the splitter hit rectangles, empty while their panes are not shown
};
layoutState& layout() {
  static layoutState s;
  return s;
}

// Indexed by bar number. Bars 0 and 1 are x positions and bars 2 and 3 are y positions, which the
// tests for bar < 2 rely on.
const uint32_t kBarOption[4] = {prfMainWndLeftBarPos, prfMainWndRightBarPos, prfMainWndLeftHrzBarPos,
                                prfMainWndRightHrzBarPos};

// QRect::right() is left + width - 1, so the far edge is computed here: a bar rectangle at x 198
// with width 4 holds 198 to 202.
bool holds(const QRect& r, const QPoint& p) {
  // The rectangles run from left to right and top to bottom, both edges included.
  return !r.isEmpty() && p.x() >= r.left() && p.x() <= r.left() + r.width() && p.y() >= r.top() &&
         p.y() <= r.top() + r.height();
}
}  // namespace

void wmLayoutInit(QWidget* mainWindow) {
  layoutState& s = layout();
  s.live = false;
  s.dragged = -1;
  s.client = s.window = QRect();
  for (QRect& r : s.bars) r = QRect();
  if (!mainWindow) return;
  // A larger minimum size that the window already has is kept.
  mainWindow->setMinimumSize(std::max(mainWindow->minimumWidth(), wmMinClientWidth),
                             std::max(mainWindow->minimumHeight(), wmMinClientHeight));
  s.maximised = mainWindow->isMaximized();
  s.window = mainWindow->frameGeometry();
  // Only a host that is shown has its real size to rescale from.
  if (QWidget* host = wmSlotHost(); host && host->isVisible()) s.client = host->rect();
  for (int bar = 0; bar < 4; ++bar) wmClampSplitter(bar);
}

QRect wmSplitterRect(int bar) { return bar >= 0 && bar < 4 ? layout().bars[bar] : QRect(); }

wmBarLimits wmSplitterLimitsFor(int bar, int width, int height, int centreTop) {
  // The division comes first, so the limits move in steps of 100 pixels of client size. A width of
  // 1050 gives w = 10: the left bar may stand from 120 to 330 and the right bar from 720 to 930,
  // so the two ranges can't cross. With a height of 800 and the centre top at 40, bars 2 and 3
  // range from 240 to 640.
  const int w = width / 100, h = height / 100;
  switch (bar) {
    case 0:
      return {w * 12, w * 33};
    case 1:
      return {width - w * 33, width - w * 12};
    case 2:
    case 3:
      return {centreTop + h * 25, centreTop + h * 75};
    default:
      return {};
  }
}

wmBarLimits wmSplitterLimits(int bar) {
  const QWidget* host = wmSlotHost();
  return wmSplitterLimitsFor(bar, host ? host->width() : 0, host ? host->height() : 0, layout().centreTop);
}

void wmClampSplitter(int bar) {
  // A bar whose panes are not shown has an empty rectangle and is left alone.
  const QRect r = wmSplitterRect(bar);
  if (r.isEmpty()) return;
  const wmBarLimits lim = wmSplitterLimits(bar);
  // std::clamp is undefined when the low bound is above the high one.
  if (lim.high < lim.low) return;
  const int at = int32_t(optGetInt(kBarOption[bar]));
  const int clamped = std::clamp(at, lim.low, lim.high);
  if (clamped != at) optSetInt(kBarOption[bar], uint32_t(clamped));
}

void wmSetSplitterPos(int bar, const QPoint& at) {
  if (bar < 0 || bar > 3) return;
  // The option is stored unsigned, so a point left of or above the host is stored as 0.
  optSetInt(kBarOption[bar], uint32_t(std::max(0, bar < 2 ? at.x() : at.y())));
}

int wmSplitterHit(const QPoint& at, bool* horizontal) {
  // Hit rectangles can touch or overlap where bars meet, and there the lower bar number wins.
  // *horizontal is left as it was when no bar is hit.
  for (int bar = 0; bar < 4; ++bar) {
    const QRect& r = layout().bars[bar];
    if (!holds(r, at)) continue;
    if (horizontal) *horizontal = r.height() < r.width();
    return bar;
  }
  return -1;
}

void wmInvalidateSplitters() {
  QWidget* host = wmSlotHost();
  if (!host) return;
  // Grown by one pixel to the right and below, because the hit test counts those edges as part of
  // the bar.
  for (const QRect& r : layout().bars)
    if (r.width() > 0 && r.height() > 0) host->update(r.adjusted(0, 0, 1, 1));
}

namespace {
void setSizingCursor(const QPoint& at) {
  QWidget* host = wmSlotHost();
  if (!host) return;
  bool horizontal = false;
  // During a drag the pointer may be outside the bar's rectangle, so the dragged bar decides the
  // cursor and not the hit test.
  const int bar = layout().dragged >= 0 ? layout().dragged : wmSplitterHit(at, &horizontal);
  if (layout().dragged >= 0) horizontal = layout().dragged >= 2;
  if (bar < 0)
    host->unsetCursor();
  else
    host->setCursor(horizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}
}  // namespace

int wmSplitterMouseButton(bool press, const QPoint& at) {
  layoutState& s = layout();
  if (press) {
    const int bar = wmSplitterHit(at, nullptr);
    if (bar < 0) return 0;
    s.dragged = bar;
    s.live = true;
    // The grab keeps moves and the release coming to the host while the pointer is over a child
    // pane or outside the window; the release branch gives it back.
    if (QWidget* host = wmSlotHost()) host->grabMouse();
    // Stores the press point without checking the limits; the clamping in the next wmLayout brings
    // it into range.
    wmSetSplitterPos(bar, at);
    setSizingCursor(at);
    return 0;
  }
  if (s.dragged < 0) return 0;
  // Only the dragged bar takes the release point, and only within its limits
  // (past them it stays where the last move left it); a bar that happens to
  // lie under the release point is not touched.
  const int bar = s.dragged;
  // Cleared before wmEndLiveResize emits layoutChanged, so that a receiver asking
  // wmSplitterDragging already gets false.
  s.dragged = -1;
  const wmBarLimits lim = wmSplitterLimits(bar);
  const int v = bar < 2 ? at.x() : at.y();
  if (v >= lim.low && v <= lim.high) wmSetSplitterPos(bar, at);
  wmEndLiveResize();
  if (QWidget* host = wmSlotHost()) host->releaseMouse();
  wmLayout(true);
  wmInvalidateSplitters();
  // Comes last because it needs the new hit rectangles and no dragged bar to pick the cursor for
  // the release point.
  setSizingCursor(at);
  return 0;
}

int wmSplitterMouseMove(const QPoint& at, Qt::MouseButtons buttons) {
  layoutState& s = layout();
  if (s.dragged >= 0 && (buttons & Qt::LeftButton)) {
    const wmBarLimits lim = wmSplitterLimits(s.dragged);
    const int v = s.dragged < 2 ? at.x() : at.y();
    // A move outside the limits is dropped, not clamped, and causes no layout.
    if (v >= lim.low && v <= lim.high) {
      wmSetSplitterPos(s.dragged, at);
      wmLayout(true);
    }
  }
  setSizingCursor(at);
  return 0;
}

void wmBeginLiveResize() { layout().live = true; }

void wmSetKeepBars(bool keep) { layout().keepBars = keep; }

void wmEndLiveResize() {
  layout().live = false;
  emit appSignals::hub().layoutChanged();
  wmInvalidateSplitters();
  if (QWidget* host = wmSlotHost()) host->update();
}

QRect wmLastClientRect() { return layout().client; }
QRect wmLastWindowRect() { return layout().window; }
bool wmSplitterDragging() { return layout().live || layout().dragged >= 0; }
int wmDraggedBar() { return layout().dragged; }

namespace {
// Takes the right and bottom edges as exclusive, unlike QRect's constructor from two corners, so
// rectangles that share an edge value don't overlap. Edges in the wrong order give an empty
// rectangle.
QRect fromEdges(int l, int t, int r, int b) { return QRect(QPoint(l, t), QSize(r - l, b - t)); }
}  // namespace

// Works from g alone. With a 1000 by 700 client, bars at 200 and 800, a toolbar of 40, a status
// bar of 20, the info bar present and slot 10 empty, the centre slot 3 runs from (202, 70) to
// (798, 680). With slots 4 and 5 both present and split at 350, slot 4 ends at y 348 and slot 5
// starts at 352.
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
  // Without a right column the centre reaches the client's edge and leaves no gap for bar 1.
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
      // The toolbar and the status bar have no case of their own here; wmLayout computes their
      // rectangles itself.
      return fromEdges(0, 0, W, H);
  }
}

namespace {
QPointer<QWidget>& slotHost() {
  // The QPointer turns null when the host is destroyed, so wmSlotHost never returns a dangling
  // pointer.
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
  // The size hint is used because the bar's current height is itself a result of the layout.
  if (QWidget* bar = wmWindowHandle(0, paneStatusBar)) g.statusBarHeight = bar->sizeHint().height();
  for (uint32_t s = 1; s <= wmSlotCount; ++s) g.empty[s] = wmSlotEmpty(s) != 0;
  // A slot without a window gives its room as an empty one does.
  for (uint32_t s : {2u, 4u, 5u, 7u, 8u, 9u, 10u})
    if (wmWindowInSlot(s) == 0) g.empty[s] = true;
  return g;
}

QRect wmSlotRect(uint32_t slot) { return wmSlotRectFor(slot, wmCurrentSlotGeometry()); }

// Each bar is a band of 2 pixels on either side of its position, matching the gap that
// wmSlotRectFor leaves. Bar 0 has no condition, while bar 1 needs a pane in the right column and
// bars 2 and 3 need both panes of their column. Bar 3 starts at Rv - 2 and so overlaps bar 1,
// which wins the hit test there.
QRect wmSplitterRectFor(int bar, const wmSlotGeometry& g) {
  auto present = [&](uint32_t slot) { return !g.empty[slot]; };
  const int T = present(7) ? g.toolbarHeight : 0;
  const bool rightColumn = present(4) || present(5);
  const int L = g.leftBar, Rv = g.rightBar;
  switch (bar) {
    case 0:
      return fromEdges(L - 2, T, L + 2, g.height);
    case 1:
      return rightColumn ? fromEdges(Rv - 2, T, Rv + 2, g.height) : QRect();
    case 2:
      return present(1) && present(2) ? fromEdges(0, g.leftSplit - 2, L - 2, g.leftSplit + 2) : QRect();
    case 3:
      return present(4) && present(5) ? fromEdges(Rv - 2, g.rightSplit - 2, g.width, g.rightSplit + 2) : QRect();
    default:
      return QRect();
  }
}

wmBars wmRescaleBars(const wmBars& bars, QSize oldClient, QSize newClient) {
  wmBars b = bars;
  const int ow = oldClient.width(), nw = newClient.width();
  // From a width of 1000 to 1500, a left bar at 300 moves to 450, one at 150 stays, and a right
  // bar at 800 moves to 1200. From 1000 to 900 the right bar goes from 800 to 700. The products
  // are 64-bit so that they can't overflow, and an old width of 0 is skipped because it is a
  // divisor.
  if (ow > 0 && nw != ow) {
    if (double(bars.left) / ow > 0.2) b.left = int(int64_t(nw) * bars.left / ow);
    if (nw > ow)
      b.right = int(int64_t(nw) * bars.right / ow);
    else
      b.right = bars.right + (nw - ow);
  }
  const int dh = newClient.height() - oldClient.height();
  if (oldClient.height() > 0 && dh != 0) {
    b.top += dh;
    b.bottom += dh;
  }
  return b;
}

namespace {
wmBars barsFrom(const optRect& r) { return {r.left, r.top, r.right, r.bottom}; }
optRect rectFrom(const wmBars& b) { return {b.left, b.top, b.right, b.bottom}; }
wmBars currentBars() {
  return {int32_t(optGetInt(prfMainWndLeftBarPos)), int32_t(optGetInt(prfMainWndLeftHrzBarPos)),
          int32_t(optGetInt(prfMainWndRightBarPos)), int32_t(optGetInt(prfMainWndRightHrzBarPos))};
}
void storeBars(const wmBars& b) {
  // Rescaling can push a bar below zero, for example when the height shrinks by more than a
  // horizontal bar's position; such a bar is stored at 0.
  optSetInt(prfMainWndLeftBarPos, uint32_t(std::max(0, b.left)));
  optSetInt(prfMainWndLeftHrzBarPos, uint32_t(std::max(0, b.top)));
  optSetInt(prfMainWndRightBarPos, uint32_t(std::max(0, b.right)));
  optSetInt(prfMainWndRightHrzBarPos, uint32_t(std::max(0, b.bottom)));
}
bool usable(const wmBars& b, QSize client) {
  if (b.left == b.right && b.top == b.bottom) return false;  // never stored
  // Top and bottom are not compared with each other, since they are the split positions of two
  // different columns.
  return b.left >= 0 && b.right <= client.width() && b.top >= 0 && b.bottom <= client.height() && b.left <= b.right;
}

// The bars follow a new client size: back to the set kept for the state the
// window enters when it fits, else moved with the window.
void rescale(layoutState& s, QSize client, bool maximised) {
  const wmBars now = currentBars();
  optRect saved{};
  bool haveSaved = false;
  // The current bars are first kept as the set of the state being left, so that the next change
  // back finds them.
  if (s.maximised && !maximised) {
    optSetRect(prfMainWndBBM, rectFrom(now));
    saved = optGetRect(prfMainWndBB);
    haveSaved = true;
  } else if (!s.maximised && maximised) {
    optSetRect(prfMainWndBB, rectFrom(now));
    saved = optGetRect(prfMainWndBBM);
    haveSaved = true;
  }
  if (haveSaved && usable(barsFrom(saved), client)) {
    storeBars(barsFrom(saved));
    return;
  }
  // s.client still holds the old size here, because wmLayout updates it after this call.
  const wmBars moved = wmRescaleBars(now, s.client.size(), client);
  if (!(moved == now)) storeBars(moved);
  optSetRect(maximised ? prfMainWndBBM : prfMainWndBB, rectFrom(moved));
}
}  // namespace

wmStatusParts wmStatusPartsFor(int width, int firstEnd, int rightBar) {
  wmStatusParts p;
  const int P = firstEnd;
  if (rightBar < 0) {
    // Without a right column the parts share the whole width: width 1000 and first end 200 give
    // 200, 466, 600 and 800. With the right bar at 800 the other branch gives 200, 400, 650 and
    // 800, so the fifth part starts under the bar.
    const int rest = width - P;
    p.ends[0] = P;
    p.ends[1] = P + rest / 3;
    p.ends[2] = P + 2 * rest / 4;
    p.ends[3] = P + 3 * rest / 4;
  } else {
    const int D = rightBar - P;
    p.ends[0] = P;
    p.ends[1] = P + D / 3;
    p.ends[2] = P + 3 * D / 4;
    p.ends[3] = rightBar;
  }
  p.ends[4] = -1;
  return p;
}

int wmLayoutStatusBar() {
  QWidget* bar = wmWindowHandle(0, paneStatusBar);
  if (!bar) return -1;
  const wmSlotGeometry g = wmCurrentSlotGeometry();
  const bool rightColumn = !g.empty[4] || !g.empty[5];
  const wmStatusParts p = wmStatusPartsFor(g.width, int32_t(optGetInt(prfMainWndVBarPos)), rightColumn ? g.rightBar : -1);
  // The property is also what wmStatusPartAt reads back, so it is set whatever class the bar's
  // window has.
  bar->setProperty("partEnds", QVariantList{p.ends[0], p.ends[1], p.ends[2], p.ends[3], p.ends[4]});
  if (auto* parts = dynamic_cast<dspStatusBar*>(bar)) parts->setEdges({p.ends[0], p.ends[1], p.ends[2], p.ends[3], p.ends[4]});
  return 0;
}

int wmStatusPartAt(int x) {
  const QWidget* bar = wmWindowHandle(0, paneStatusBar);
  if (!bar || x < 0) return -1;
  const QVariantList ends = bar->property("partEnds").toList();
  for (int i = 0; i < ends.size(); ++i) {
    const int end = ends[i].toInt();
    // An end is exclusive, so x equal to an end belongs to the next part. The negative last end
    // takes everything that remains.
    if (end < 0 || x < end) return i;
  }
  return -1;
}

int wmLayout(bool rescaleBars) {
  layoutState& s = layout();
  QWidget* host = wmSlotHost();
  QWidget* main = wmMainWindow();
  const QSize client = host ? host->size() : QSize();
  // Without a host the size is the invalid QSize of -1 by -1 and fails this test, which is why
  // host is used unchecked below.
  if (client.width() < wmMinClientWidth || client.height() < wmMinClientHeight) return -1;
  const bool maximised = main && main->isMaximized();
  // s.client stays empty until a shown host has been seen, so before that the stored positions are
  // used as they are.
  if (rescaleBars && !s.keepBars && !s.client.isEmpty() && (s.client.size() != client || s.maximised != maximised))
    rescale(s, client, maximised);

  wmSlotGeometry g = wmCurrentSlotGeometry();
  // Set before the clamping, since the limits of bars 2 and 3 start from it.
  s.centreTop = wmSlotRectFor(slotCentre, g).top();
  // A host not shown yet has no real size: the bars are clamped only into
  // the limits of one that is.
  if (host->isVisible()) {
    for (int bar = 0; bar < 4; ++bar) {
      // The rectangle has to be there before the clamp, which leaves a bar with an empty one
      // alone.
      s.bars[bar] = wmSplitterRectFor(bar, g);
      wmClampSplitter(bar);
    }
    // Clamping may have changed the options, so the geometry is read again and the hit rectangles
    // are computed once more from it.
    g = wmCurrentSlotGeometry();
  }
  for (int bar = 0; bar < 4; ++bar) s.bars[bar] = wmSplitterRectFor(bar, g);

  if (host->isVisible()) s.client = QRect(QPoint(0, 0), client);
  s.maximised = maximised;
  if (main) {
    s.window = main->frameGeometry();
    // A maximised, minimised or full-screen frame must not replace the stored normal rectangle.
    if (!maximised && !main->isMinimized() && !main->isFullScreen())
      optSetRect(prfMainWndRect, optRect{s.window.left(), s.window.top(), s.window.left() + s.window.width(),
                                         s.window.top() + s.window.height()});
  }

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
    // The parts depend on the width and the right bar, so they are renewed whenever the bar is
    // placed.
    if (r.viewKind == vkStatusBar) wmLayoutStatusBar();
  }
  return 0;
}

QRect wmFitRect(const QRect& rect, const QWidget* window, bool byRect) {
  QScreen* screen = nullptr;
  // The screen is looked up by the rectangle's centre. If no screen holds it, the window's own
  // screen is used, then the primary one; with no screen at all the rectangle comes back
  // unchanged.
  if (byRect || !window) screen = QGuiApplication::screenAt(rect.center());
  if (!screen && window) screen = window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return rect;
  const QRect area = screen->availableGeometry();
  // uRect gets exclusive right and bottom edges, which fromEdges expects back.
  const uRect r{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
  const uRect b{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
  const uRect fitted = uClipRect(r, b, 2, false);
  return fromEdges(fitted.left, fitted.top, fitted.right, fitted.bottom);
}

void wmSetTopmost(QWidget* window, bool on) {
  if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
  // Read before the flag changes, because afterwards the window counts as hidden.
  const bool visible = window->isVisible();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) window->show();  // a change of the flags hides the window
}

void wmFitOnScreen(QWidget* window, QRect* rect) {
  if (!window) return;
  const QRect now = window->frameGeometry();
  const QRect fitted = wmFitRect(now, window, false);
  if (fitted == now) return;
  window->move(fitted.topLeft());  // a window's position is that of its frame
  // resize takes the size without the frame, so the difference of the frame sizes is applied: a
  // frame cut from 816 to 800 makes the window's content 16 pixels narrower.
  window->resize(window->size() + (fitted.size() - now.size()));
  if (rect && *rect != fitted) *rect = fitted;
}

int wmPlaceWindow(uint32_t windowNumber, const QRect& rect) {
  wmWinInfo r = wmGetWinInfo(windowNumber, 0, nullptr, 0, 0);
  if (!wmPresent(r)) return -1;
  // These kinds place themselves through moveView; without a view object they fall back to their
  // window handle.
  if (r.viewKind == vkTokenTree || r.viewKind == vkTokenList || r.viewKind == vkFindWindow || r.viewKind == vkMap) {
    if (wmView* v = wmViewOf(r)) return v->moveView(rect);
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
  wmView* view = wmViewOf(r);
  // The status bar, toolbar and info bar are shown and hidden through their window handle even
  // when they have a view object.
  if (view && r.viewKind != vkStatusBar && r.viewKind != vkToolbar && r.viewKind != vkInfoBar)
    view->showView(show);
  else if (r.window)
    r.window->setVisible(show);
  // A window hidden in a slot gets an empty rectangle. wmLayout passes over hidden windows, so the
  // slot's rectangle comes back with the first layout after it is shown again.
  if (!show && (r.docked || r.dockSlot != slotOwnWindow)) wmPlaceWindow(windowNumber, QRect());
  // r is a local record, so the new state has to be written to the table through wmUpdateWindow.
  wmUpdateWindow(windowNumber, [&](wmWinInfo& rec) { rec.hidden = show ? 0 : 1; });
  return 0;
}
