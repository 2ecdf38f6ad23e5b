// The fixed window arrangements of the debug menu's "Window Sizes" popup
// (47001 to 47008), for screenshots and for bringing back a layout that went
// off screen. 47005 is also the Window submenu's "Reset window layout"
// (Ctrl+W, Ctrl+Shift+W), which works with the debug menu hidden too.
//
// 47001-47003 and 47006 place the main window at a fixed size, 47004 and
// 47007 give the find pane and the inspector their own windows, 47005 the
// default layout of this version; each stores its options first (window
// rectangles, bar positions, the panes' open and docked switches), places
// the main window without re-reading the bars, then docks or floats the
// panes. 47008 only moves the main window onto a monitor. User-interface
// thread only.
#pragma once
#include <cstdint>

// Carries out the preset: true for 47001 to 47008, false for other commands.
bool amWindowPreset(uint32_t command);
