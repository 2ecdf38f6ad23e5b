// "&Open" on one row of a list pane, by the list's role and what the row
// is. In the item list (role 48658) a catalog folder or catalog is selected
// and opened in the catalog tree, a folder or album shows its contents, an
// album group or smart-folder group opens in the collections tree, a smart
// folder runs in the find pane and a file opens with its program; a list in
// a window of its own shows a container there instead (an album's window
// opens a new window for it). In the lists of found items and collections
// (roles 48659 and 48660) a folder or catalog, and with option 80 every
// row, is shown in the catalog; other rows open as the trees open them.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "core/token.h"

struct tlvSelection;

// Whether the row opens in the panes rather than with a program: a catalog
// folder, a catalog or a folder item (the catalog's root too).
bool amIsContainerRow(const Token& t);

// The row is the selection's first token; container the token the list
// shows. 1 when the row was shown or opened; 0 for a file inside an
// archive, a saved link opened, a smart folder (run all the same), another
// kind or role.
uint8_t amListOpen(uint32_t paneId, const tlvSelection& selection, const Token& container, uint32_t role,
                   uint32_t viewId);
