#include "views/window/windowLayout.h"

#include <QWidget>
#include <algorithm>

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
