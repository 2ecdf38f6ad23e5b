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

// The status bar's counts: with count or size -1 and no find running, the
// active list's row count and total size, with the display filter's total
// when it filters that list and holds more; then the frame shows them.
void wmUpdateStatusCounts(int64_t count, int64_t size, int64_t unfiltered);

// How many lists show contents of the catalog (its shown mark, catUseShown,
// is held while any does).
uint32_t wmListsShowingCatalog(uint32_t catId);
// A list that ends gives back the shown mark of its catalog.
void wmListShowsNothing(uint32_t listId);

// ---- showing, selecting and clearing a window's view -----------------------------------

// Shows a token in a pane's view: a tree adds its node under its parent's
// (the missing nodes above it too, selected when asked; without add the
// tree is emptied first, so it holds only the token's chain); a list adds
// its row with add (else nothing); the inspector shows it; the info bar is
// filled for it and keeps it as its token. -1.
statusCode wmShowTokenIn(const Token& t, uint32_t paneId, bool add, bool select);
// The info bar filled again for its token (the empty token without a record).
void wmRefreshInfoBar();
// A tree's node of the token made the first one shown and opened: 0, -1 when
// the window is no tree or the tree has no node of it.
statusCode wmRevealInTree(const Token& t, uint32_t windowNumber);

// Selects the token in a window's view: a tree's node, a list's row, a find
// window's result row; a shown inspector shows it, a shown RorOdoved centres
// on it, a shown map on the item's position (no location without one).
// Always -1 (as designed: the callers look at the view, not the result).
statusCode wmTokenToWindow(const Token& t, uint32_t windowNumber);
// The same for the window of a pane: -1, also when the pane has no record.
statusCode wmTokenToPane(const Token& t, uint32_t paneId);
// Empties a window's view: a tree's nodes, a list's rows, the inspector's
// sections (its edits saved first), the map's location. -1.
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

// ---- stepping and widening the selection ---------------------------------------------

// The active view's selection one step back (previous) or forward: a tree's
// node above or below the current one, a list's (or a find window's
// results') row before or after the first selected one, reported as the
// user's. 0; -1 past either end, for other kinds and without an active view.
statusCode wmStepSelection(bool previous);
statusCode wmStepSelectionIn(bool previous, uint32_t windowNumber);
// Every row of a list (a find window's results) selected in one step and
// reported once, the list taking the focus: 0; -1 for other kinds or an
// absent view.
statusCode wmSelectAll(uint32_t windowNumber);
statusCode wmSelectAllInView(uint32_t viewId);

// The catalog tree remembers its expanded catalog folders (other windows
// nothing).
void wmSaveTreeState(uint32_t windowNumber);
