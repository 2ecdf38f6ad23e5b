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
