// The media inspector in the program: the command that shows and hides its
// pane, and the inspector following the selection of the item list.
#pragma once
#include <cstdint>

class QWidget;

// Command 40024 "Show Media Inspector": shows the pane (made when it has no
// window yet) and the current selection in it; hides it when it is shown,
// with Shift held also closing its window. 1.
uint8_t mainToggleInspector(bool shift);
// The inspector's part of the shutdown: its lists freed (step 19).
void mainRegisterInspector();
// The selection of a list or tree changed: the inspector shows it while its
// window exists.
void mainInspectorFollow();
// The lists tell the inspector of their selection changes their owners
// leave to it (tlvInspectorHooks), and so does a list or tree that takes the
// focus and becomes the active view (once, after the panes are made).
void mainInspectorWatchList(QWidget* mainWindow);
