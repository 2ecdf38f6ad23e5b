// The main menu's states that follow a pane's selection: which commands
// acting on the selected objects (renaming, the Copy popup's entries,
// opening, previews, contact sheets, albums, exports, the removals from an
// album or a find) are offered, and whether the Rating, Rotate, Label and
// metadata popups are. Computed from the selection summary of the pane's
// view, the pane and the container its list shows; the shell applies them
// (dspApplyMenuStates of frame/mainMenu) after the image kind's states.
// No widgets; UI thread only (it reads tokens and the options).
#pragma once
#include <cstdint>

#include "core/token.h"
#include "frame/menuState/menuState.h"
#include "views/tlvSelection.h"

// The states for the selection of the pane's view; container is the token
// its list shows (none: the empty token).
dspMenuStates wmSelectionMenuStates(const tlvSelection& s, uint32_t paneId, const Token& container);
