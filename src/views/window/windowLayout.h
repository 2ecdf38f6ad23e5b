// The main window's layout: the slot rectangles of the slot host (the main
// window's central widget, whose children the docked panes are), the four
// splitter bars between the columns and between the upper and lower panes
// (their positions are options 1000 to 1003, in host pixels), dragging them,
// their rescaling with the window (one set of positions for the normal and
// one for the maximised window), the live resize, the status bar's parts and
// fitting windows onto their screen. The layout state belongs to the
// user-interface thread.
#pragma once
#include <QRect>
#include <cstdint>

class QWidget;

constexpr int wmMinClientWidth = 60, wmMinClientHeight = 60;

// Called by wmInit: no splitter dragged, the minimum client size, the main
// window's current rectangles as the last laid-out ones, the splitters clamped.
void wmLayoutInit(QWidget* mainWindow);
// The hit rectangle of a splitter bar (0 left, 1 right, 2 left horizontal,
// 3 right horizontal) as the last layout computed it; empty while the bar's
// panes are not shown.
QRect wmSplitterRect(int bar);
// Fits a bar into its limits and stores its position; a bar with an empty
// rectangle is left alone.
void wmClampSplitter(int bar);
// The range a bar's position may take (lowest, highest), edges included.
struct wmBarLimits {
  int low = 0, high = 0;
};
wmBarLimits wmSplitterLimits(int bar);
// Stores the point's x (bars 0 and 1) or y (bars 2 and 3) as the bar's option.
void wmSetSplitterPos(int bar, const QPoint& at);
// The first bar (0 to 3) whose hit rectangle holds the point, edges
// included; -1 for none. *horizontal tells whether it is wider than high.
int wmSplitterHit(const QPoint& at, bool* horizontal);
// Repaints the hit rectangles of the bars in the host.
void wmInvalidateSplitters();
// The mouse over the slot host: a press on a bar starts dragging it, a move
// within its limits moves it and lays the window out, the release ends the
// drag (the bar under the release point takes it). 0.
int wmSplitterMouseButton(bool press, const QPoint& at);
int wmSplitterMouseMove(const QPoint& at, Qt::MouseButtons buttons);
// A live size or move of the main window (or a bar drag) begins and ends;
// the end tells the find pane (app event 32816) and repaints the bars.
void wmBeginLiveResize();
void wmEndLiveResize();
QRect wmLastClientRect();
QRect wmLastWindowRect();
// True while a bar is dragged or the window is sized live.
bool wmSplitterDragging();
int wmDraggedBar();  // -1 when none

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
// The hit rectangle of a splitter bar over the same geometry (empty while
// the bar's panes are not shown).
QRect wmSplitterRectFor(int bar, const wmSlotGeometry& g);
// The limits of a bar over the client size and the centre slot's top.
wmBarLimits wmSplitterLimitsFor(int bar, int width, int height, int centreTop);
// The four bars as the rectangle of options 467 and 468 (left 1000, top
// 1002, right 1001, bottom 1003), and the bars after a resize of the client
// from old to new: the left bar keeps its share of the width when that share
// is above 0.2; the right bar keeps its share when the window grew and its
// distance from the right edge when it shrank; both horizontal bars move by
// the change of height.
struct wmBars {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const wmBars&) const = default;
};
wmBars wmRescaleBars(const wmBars& bars, QSize oldClient, QSize newClient);
// The ends of the status bar's five parts over the client width, the end of
// the first part (option 314) and the right bar when the right column is
// present (-1 otherwise); the fifth part reaches the right edge (-1).
struct wmStatusParts {
  int ends[5] = {};
};
wmStatusParts wmStatusPartsFor(int width, int firstEnd, int rightBar);
// Gives the status bar its parts (the "partEnds" property of its window,
// read by the frame's status bar): -1 when there is no status bar window.
int wmLayoutStatusBar();
// The part (0 to 4) of the status bar under x, -1 for none.
int wmStatusPartAt(int x);
// The same over the main window, the options, the status bar and the slot-empty bytes.
wmSlotGeometry wmCurrentSlotGeometry();
QRect wmSlotRect(uint32_t slot);
// Lays the main window out: with rescale the bars follow the new client
// size (or take back the set kept for the new state, normal or maximised,
// when it fits), the bars are clamped into their limits and their hit
// rectangles kept, the window rectangle becomes option 385 when the window
// is normal, and every shown docked window of the table is placed at its
// slot's rectangle. Returns -1 when the client area is below the minimum
// size, else 0.
int wmLayout(bool rescale = true);
// While on, no layout rescales the bars: they keep the positions stored in
// the options (a window arrangement that sets them, then sizes the window).
void wmSetKeepBars(bool keep);

// A rectangle fitted onto the work area of the screen of the window (or,
// with byRect, of the screen that holds the rectangle), and a window moved
// onto its screen's work area (*rect, when given, takes its new rectangle).
QRect wmFitRect(const QRect& rect, const QWidget* window, bool byRect);
void wmFitOnScreen(QWidget* window, QRect* rect);
// Keeps the window above the others or not (its stays-on-top flag); a shown
// window stays shown.
void wmSetTopmost(QWidget* window, bool on);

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
