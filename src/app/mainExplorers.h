// The floating explorer windows in the program: their hosted views made of
// the window manager's token list and tree (frame/explorerWindows), and the
// floating list pane 98765 that "Show Item in New Window" opens, one record
// of the window table per window (view kind 247874, its list id, its
// explorer record as second id).
#pragma once

// Registers the views' hooks and the pane's module; at start-up.
void mainRegisterExplorers();
