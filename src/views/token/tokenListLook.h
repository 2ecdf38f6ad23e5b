// The looks of a token list view: 6547 the standard view (black on white)
// and 6548 the light table (light grey on dark grey), the background behind
// its thumbnails. A new look forgets every row's picture, so that the
// thumbnails are made again on the new background, and repaints the list.
#pragma once
#include <cstdint>

// Applies the look: the display mode now in force (other values change
// nothing); 0 for a list id not in the table.
uint32_t tlvSetDisplayMode(uint32_t listId, uint32_t mode);
// The list's look; 0 for a list id not in the table.
uint32_t tlvGetDisplayMode(uint32_t listId);
