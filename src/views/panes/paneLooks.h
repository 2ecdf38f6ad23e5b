// The look of a window's view (6547 the standard view, 6548 the light
// table): a token list's, a find window's result list's (its record's second
// id) and a catalog tree's colours. The main menu's "&Standard View" and
// "Li&ght Table View" act on the current list window through these.
#pragma once
#include <cstdint>

#include "core/status.h"

// The look of the window's list; -1 for other views and unknown windows.
int32_t wmGetTableView(uint32_t windowNumber);
// Applies the look (6547 or 6548) to the window's tree, list or result
// list: 0, -1 for other views, unknown windows and other looks.
statusCode wmApplyTableView(int32_t look, uint32_t windowNumber);
// The window number of the view with the id (a list's; for a find
// window's result list, its find window's); 0 when none.
uint32_t wmWindowOfList(uint32_t listId);
