// The app manager: which panes the main window has at start-up and which of
// them it takes the view notices of, the tool panes shown again because
// they were open at the last end, the window of one pane created when the
// window manager asks for it (app event 32890), what the panes' notices mean
// for the token they concern, and showing a container's contents in the
// item list. User-interface thread only.
#pragma once
#include <cstdint>

#include "core/token.h"
#include "views/viewNotice.h"

class QWidget;

// ---- panes and their creators
// The layout of the main window, once at the initialisation: the window
// table, the status bar, toolbar and info bar, the display filter or an
// empty slot 10, the catalog and collections trees, the map or an empty
// slot 5, the find pane when it was open or docked, the item list, the
// inspector when it was open, and slot 4 empty unless the inspector is open
// and docked. 0.
int16_t amCreateLayout(QWidget* mainWindow);
// Creates the window of one pane, its views' notices connected to the app
// manager's receivers (app event 32890; slot 0: the pane's stored slot).
void amCreatePane(uint32_t paneId, uint32_t slot);
// Shows the duplicates pane with t as its token, made in the centre slot
// with the app manager's receivers when missing; its view id into *viewId
// (0 when none could be made). 0 when the pane was there, else the
// creation's status.
statusCode amShowDuplicates(const Token& t, uint32_t* viewId);
// Shows the tool panes that were open when the program last ended. 0.
int16_t amRestoreToolPanes();
// The window manager's calls into the shell (showing tokens, filling panes,
// the status counts): registered once at start-up.
void amRegisterWindowHooks();

// ---- the panes' view notices
// Connects the app manager's receivers to the notices of a view of the pane
// (views/viewNotice.h), directly: a token tree's window (the catalog tree,
// the duplicates tree or the collections tree), a token list's window (the
// item list, the find pane's results). Other widgets are left alone.
void amConnectPaneView(uint32_t paneId, QWidget* view);

// ---- showing tokens
// Fills the item list with the contents of t (not a valid kind: the list's
// current token, written back into t). 1 when the list was filled, 0 when
// nothing could be shown (an empty container leaves the list empty).
uint8_t amShowTokenInList(Token& t, bool force, bool history, bool afterEffects);
// Shows t where it lives: a catalog folder, catalog or folder item selected
// in the catalog tree (selectContainer) or as a row of its parent. 1 for
// kinds 1-3 when shown, 0 otherwise.
uint8_t amShowToken(const Token& t, bool selectContainer, bool history);
// Fills the list of one window (by pane id and view id; a list explorer
// window) with the children of t (not a valid kind: the window's current
// token), normalised, and shows the window: 1 when filled, 0 for nothing to show.
uint8_t amShowTokenInWindow(uint32_t paneId, uint32_t viewId, Token& t);
// "Show Item in New Window": a new list explorer window showing t, titled by
// its information text. Until the explorer windows exist the error beep. 1.
uint8_t amShowInNewWindow(const Token& t);
// The history flag of the selection notice arriving now: 1 for the user's
// own selections, the caller's flag while amShowToken selects a node.
uint8_t amSelectionHistory();
// A place of the navigation history shown again (the window manager's
// showToken): amShowToken, and the item list filled with the place's
// container when the tree's selection did not change.
void amShowHistoryEntry(const Token& t, bool selectContainer, bool history);
