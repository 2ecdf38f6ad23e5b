// The main window's layout state that the window table starts: the minimum
// client size, the last laid-out client and window rectangles, whether a
// splitter is being dragged, and the clamp of the four splitters (the bar
// positions of options 1000 to 1003) into the client area.
#pragma once
#include <QRect>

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
