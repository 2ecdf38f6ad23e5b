// What the panes show: the current token of a pane's record, a list of
// tokens handed to a pane's view, the contents of a container in a list pane
// with the column layout and view mode that the kind of contents uses, and
// the list's counts in the status bar. The rest of the program names a pane
// (or a view id) and the window manager calls the view module of the
// record's view kind. User-interface thread only.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/token.h"

// Stores the token as the current token of the pane's record (by pane id,
// else by view id); with infoBar also as the info bar's, whose result is
// then returned. 0, -1 when the record is absent.
statusCode wmSetPaneToken(const Token& t, uint32_t paneId, uint32_t viewId, bool infoBar);

// Gives a pane's view a list of tokens: a tree inserts them under their
// parents' nodes, a list shows them as its rows. 0; -1 for other kinds,
// an absent pane or an absent list.
statusCode wmShowTokenList(const DA* tokens, uint32_t paneId);

// Shows the items of a container in the list of a pane (or of the window
// with the view id when the pane id is 0). New contents (forced, or a
// valid container other than the record's token) empty the list, save its
// old column layout unless forced, take the columns of columnOption when
// the kind of contents or the option changed (or forced) and the view mode
// of viewModeOption when that option changed, and make the container the
// record's token; the same contents are only filled again. With
// refreshStatus the list's counts go to the status bar. 0, -1 when the
// window is not a token list.
statusCode wmFillList(uint32_t paneId, const Token& container, const DA* items, uint16_t columnOption,
                      uint16_t viewModeOption, int32_t pictureSize, bool force, bool history, uint32_t viewId,
                      bool refreshStatus);

// Stores a list's column layout into its column-layout option and, for the
// item list, its view mode into its view-mode option. 0, -1 without a
// record.
statusCode wmSaveListColumns(uint32_t windowNumber, uint32_t paneId);
// The same, telling whether anything stored differed from the list's live
// layout (only what differs is stored).
statusCode wmStoreListLayout(uint32_t windowNumber, uint32_t paneId, bool* changed);

// The status bar's counts: with count or size -1, the active list's row
// count and total size (and no unfiltered total); then the frame shows them.
void wmUpdateStatusCounts(int64_t count, int64_t size, int64_t unfiltered);

// How many lists show contents of the catalog (its shown mark, catUseShown,
// is held while any does).
uint32_t wmListsShowingCatalog(uint32_t catId);
// A list that ends gives back the shown mark of its catalog.
void wmListShowsNothing(uint32_t listId);

// ---- selecting and clearing a window's view -------------------------------------------

// Selects the token in a window's view: a tree's node, a list's row, a find
// window's result row; the inspector, RorOdoved and the map are told
// through their views when those take tokens. Always -1 (as designed: the
// callers look at the view, not the result).
statusCode wmTokenToWindow(const Token& t, uint32_t windowNumber);
// The same for the window of a pane: -1, also when the pane has no record.
statusCode wmTokenToPane(const Token& t, uint32_t paneId);
// Empties a window's view: a tree's nodes, a list's rows. -1.
statusCode wmClearWindow(uint32_t windowNumber);
// The duplicates pane cleared so: -1, also when it has no record.
statusCode wmClearDuplicatesPane();

// ---- a view's list, its view mode and look ------------------------------------------------

// The list id of a token list's view, a find window's result list; -1 for others.
int64_t wmListIdOf(uint32_t viewId);
// The list's view mode (1 large icons, 2 details, 4 thumbnails); -1 for views
// without a list, 0 for a list that is not there.
int64_t wmListViewModeOf(uint32_t viewId);
// The view's look: a list's (6547, 6548), 0 for a tree, -1 for other views.
int64_t wmListLookOf(uint32_t viewId);
// Switches the list of the pane (else of the view id), or a find window's
// result list, to the view mode. -1.
statusCode wmApplyViewMode(uint32_t mode, uint32_t viewId, uint32_t paneId);
