// The floating explorer windows in the program: their hosted views made of
// the window manager's token list and tree (frame/explorerWindows), and the
// floating list pane 98765 that "Show Item in New Window" opens, one record
// of the window table per window (view kind 247874, its list id, its
// explorer record as second id).
#pragma once
#include <cstdint>

#include "core/token.h"
#include "views/viewNotice.h"

// Registers the views' hooks and the pane's module; at start-up.
void mainRegisterExplorers();

// Opens a tree explorer window for the pane (the floating form of the
// duplicates pane 98766): a record of the window table under the pane id
// (view kind 247874, its tree id, its explorer record as second id) whose
// token is t, captioned with the string of the id, its tree's notices
// connected through owner. The tree is left empty for the caller to fill.
// The tree id, 0 when no window could be made.
uint32_t mainOpenTreeExplorer(uint32_t paneId, const Token& t, uint32_t captionId, viewOwnerConnect owner);
