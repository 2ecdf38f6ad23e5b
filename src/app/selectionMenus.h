// What the shell gives the token lists' own menus and what the main menu
// takes of a pane's selection: the lists' command hooks (tlvCommandHooks of
// views/token/tokenListMenu.h) filled with the shell's finds, clipboard,
// info sheets, exports, copies, slide show and the find windows' results,
// and the selection's states (views/window/wmSelectionStates.h) applied to
// the menu bar. UI thread only.
#pragma once

struct actTarget;

// Registers the lists' command hooks (once).
void amRegisterListViewHooks();
// The selection's states on the main menu: the target's selection, its view
// (the active list when it names none) with the view's pane and the token
// the view shows.
void amApplySelectionStates(const actTarget& target);
