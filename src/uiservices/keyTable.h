// The keys of the accelerator tables as Qt key sequences, and the one table
// of designed keys that Linux desktops take for themselves, each replaced by
// the nearest free one (README, "Keys"):
//
//   Ctrl+Alt+F1 .. F12 (switch to a virtual terminal)  -> Ctrl+Shift+F1 .. F12
//   Ctrl+Alt+Shift+F1 .. F12 (the same with Shift)     -> Ctrl+Shift+F1 .. F12
//   Alt+Space (the window menu)                        -> Ctrl+Shift+Space
//   Ctrl+Alt+L (lock the screen)                       -> Ctrl+Shift+L
//   Ctrl+Alt+Delete (log out)                          -> Ctrl+Shift+Delete
//   Ctrl+Alt+T (a terminal)                            -> Ctrl+Shift+T
//   Alt+F4 (close), Alt+Tab, Alt+F7, Alt+F8 (move, resize) -> without Alt
#pragma once
#include <QKeySequence>

#include "resources/menuTables.h"

// The designed key of the entry as Qt names it.
QKeySequence uiDesignedKey(const accelEntry& e);
// The key the program uses for the designed key: the replacement of the
// table above, or the key itself.
QKeySequence uiLinuxKey(const QKeySequence& designed);
