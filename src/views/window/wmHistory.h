// The navigation history of the item list: like a browser's, the containers
// the user has shown there, in order, with the position of the one shown
// now, so that Previous (40025), Next (40026) and Up One Level (40027) can
// return to them. Showing a token from anywhere but the history records it
// and cuts off the entries after the position; going back and forward only
// moves the position. The history belongs to the user-interface thread
// (asserted), as the window table does.
//
// Results: 0 done, -1 nothing to do (the first or last position, no level
// above), 22002 a position out of range.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/token.h"

// Starts a new history holding the root catalog folder alone, at position 0
// (at start-up and when the catalog folder is reloaded). 0.
statusCode wmHistoryReset();
// Records that t is shown: the entries after the position go; t is appended
// unless it denotes the same object as the last entry (albums and smart
// folders never do). 22002 without a history.
statusCode wmHistoryVisit(const Token& t);
// Shows the entry at the position (the shell's showToken hook) and refreshes
// the menus for its picture kind.
statusCode wmHistoryShow();
// Moves back and shows; the entry left, when it lies within the one now
// shown, is selected in the item list.
statusCode wmHistoryBack();
statusCode wmHistoryForward();
// Shows the level above the current entry (a file item: above its folder),
// recording it, and selects the entry left in the item list.
statusCode wmGoUp();
// Whether the current entry has a level above it.
bool wmHistoryCanGoUp();
// The position and the number of entries (the toolbar's and the menus'
// Back and Forward states); 0 and 0 before the first reset.
void wmHistoryState(int64_t* position, int64_t* count);
// The entry at the position (the empty token when none).
Token wmHistoryCurrent();
// Drops the history (wmFree at shutdown).
void wmHistoryFree();
