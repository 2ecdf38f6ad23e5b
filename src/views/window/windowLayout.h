// The main window's layout state that the window table starts: the minimum
// client size, the last laid-out client and window rectangles, whether a
// splitter is being dragged, and the clamp of the four splitters (the bar
// positions of options 1000 to 1003) into the client area.
#pragma once
#include <QRect>
#include <cstdint>

class QWidget;

constexpr int wmMinClientWidth = 60, wmMinClientHeight = 60;

// Called by wmInit: no splitter dragged, the minimum client size, the main
// window's current rectangles as the last laid-out ones, the splitters clamped.
void wmLayoutInit(QWidget* mainWindow);
// The hit rectangle of a splitter bar (0 left, 1 right, 2 left horizontal,
// 3 right horizontal); empty while the bar's panes are not shown.
QRect wmSplitterRect(int bar);
// Fits a bar into its limits and stores its position; a bar with an empty
// rectangle is left alone.
void wmClampSplitter(int bar);
QRect wmLastClientRect();
QRect wmLastWindowRect();
bool wmSplitterDragging();

// What the slot rectangles are computed from: the client size, the four bar
// positions (options 1000 to 1003), the toolbar row's height (option 43), the
// status bar window's height and the slot-empty bytes (index 1 to 10).
struct wmSlotGeometry {
  int width = 0, height = 0;
  int leftBar = 0, rightBar = 0, leftSplit = 0, rightSplit = 0;
  int toolbarHeight = 0, statusBarHeight = 0;
  bool empty[11] = {};
};
// The rectangle of a dock slot in client coordinates: every bar takes a gap of
// 4 pixels around its position, the info bar and the display filter are 30
// pixels high, an empty slot gives its room to its neighbour in its column.
QRect wmSlotRectFor(uint32_t slot, const wmSlotGeometry& g);
// The same over the main window, the options, the status bar and the slot-empty bytes.
wmSlotGeometry wmCurrentSlotGeometry();
QRect wmSlotRect(uint32_t slot);
// Places every shown docked window of the table at its slot's rectangle (the
// host was resized or a slot changed). Returns -1 when the client area is
// below the minimum size, else 0.
int wmLayout();

// The slot host: the main window's central widget, whose children the docked
// panes are (null until the main window sets it).
void wmSetSlotHost(QWidget* host);
QWidget* wmSlotHost();

// Places one window through its module (token tree, token list, find window,
// map: their move operation), else by its handle: 0, -1 without a record or
// a handle.
int wmPlaceWindow(uint32_t windowNumber, const QRect& rect);
// Shows (show true) or hides one window (see the routine); window number 0
// or -1 shows or hides the given handle directly. Returns 0.
int wmShowWindow(uint32_t windowNumber, QWidget* window, bool show);
