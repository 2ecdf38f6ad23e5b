// The find windows on Qt Widgets: the Find pane (pane 98756), docked into
// the main window's slot host or popped out as a top-level tool window, and
// every other window that shows a query and its found items. Each window is
// a findWindow that knows its window id; its record (findWindowRec, in the
// model below) holds QPointers to its controls.
//
// A window is built in code: the header line (the scope list "Find in", the
// catalog chooser button, "Add to the already found items", the AND/OR
// list, the tools button, the three view buttons and the Find/Stop button,
// the default button), one to sixteen criteria rows of one line each (field,
// operator and value columns of equal width, then unit, menu, "-" and "+"),
// the results list (a token list view of list kind 48659) and, for a window
// of its own, a status bar of four equal parts. Docked, the status texts go
// to the main window's status bar. Controls carry their child id (from the
// record's nextControlId, in creation order) as "controlId" and object names
// by role ("findScopeList", "findRow2Field" ...); texts come from the string
// table.
//
// The header takes one line while the window is as wide as it needs
// (findHeaderNeed over the widths of its own controls) and two otherwise, the
// append box and what follows on the second line; the header is 35 or 58
// pixels high and every row 23, so the n-th row's top is the header height
// plus 23 (n - 1); the results list begins 18 pixels below the last row.
//
// Everything here runs on the user-interface thread with the record locked
// (findWindowRecords.h); the find threads reach a window only through app
// signals (uiservices/appSignals.h), to which every find window connects.
#pragma once
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <tuple>
#include <vector>

#include "core/appEvents.h"
#include "core/status.h"
#include "core/token.h"
#include "findui/find/model/findWindowRecords.h"
#include "findui/find/model/findWindowRules.h"
#include "search/queryEngine.h"
#include "uiservices/appSignals.h"
#include "views/viewNotice.h"
#include "resources/commandIds.h"

class QComboBox;
class QMenu;
class QStatusBar;
class QWidget;

// The list kind of the results list, the view kind of find windows and the
// window's child id when docked.
constexpr uint32_t findResultsListKind = 48659;
constexpr int32_t findDockedChildId = 2237;

constexpr int findFocusTimerMs = 10;

// What the shell does for a find window (a hook table with harmless
// defaults): the find-window menu (183 "FindTools") at a screen point and the
// chosen command. Defaults: the menu from the resources, its command left.
struct findShellHooks {
  uint32_t (*windowMenu)(uint32_t windowId, const QPoint& at);
  void (*windowMenuCommand)(uint32_t windowId, uint32_t command);
  static constexpr auto members() { return std::tuple{&findShellHooks::windowMenu, &findShellHooks::windowMenuCommand}; }
};
const findShellHooks& findShellUp();
void setFindShellHooks(const findShellHooks* t);

// ---- the window ------------------------------------------------------------------------------------

// Creates a find window, hidden: docked into the parent at the rectangle
// (child id 2237) with the main window's status bar given, or, without a
// parent, a top-level tool window at the rectangle of option 56 made at least
// 787 by 200 and fitted into a screen. Its header, status bar, results list
// and first row ("Any text field", "contains"). The window id.
uint32_t findWndCreate(const QRect& parentRect, QWidget* parent, QStatusBar* statusBar);
// Closes the window: hides it, signals its run's cancel event (the run owns
// copies of what it reads; its later notices for the id are dropped),
// destroys its controls, empties and releases its find context, removes the
// record and, with clearOpenFlag, sets option 55 off. 0 or the lock status.
statusCode findWndClose(uint32_t windowId, bool clearOpenFlag);
// The user's close (WM_CLOSE): the state saved, the window closed with the
// open flag cleared, then 32797 posted with the window id.
statusCode findWndUserClose(uint32_t windowId);
// Stores option 56 (unless skipRect, and not while minimised or maximised),
// the details columns as option 349, the list mode as option 116 and the
// display mode as option 58.
statusCode findWndSaveState(uint32_t windowId, bool skipRect);
// Pops the window out (a top-level tool window at option 56) or docks it
// into the parent at the rectangle (storing option 56 first).
statusCode findWndDock(uint32_t windowId, bool popOut, const QRect& dockRect, QWidget* parent);
// Shows or hides the window; shown docked with no find of it running, the
// found-items text is refreshed from the list (and the larger hit count).
statusCode findWndShow(uint32_t windowId, bool show);
// Places the window at the rectangle (its parent's coordinates) and lays it
// out when the rectangle is not empty.
statusCode findWndMove(uint32_t windowId, const QRect& rect);
// The columns of option 349 again on the window and its results list.
statusCode findWndApplyColumns(uint32_t windowId);
// Status part 1: "1,204 Items found" or "12 of 40 Items found" (total -1:
// none), in the user's locale.
statusCode findWndSetFoundText(uint32_t windowId, uint64_t count, int64_t total);
// A status part's text (the own bar, or the main status bar when docked).
void findWndStatusText(findWindowRec& rec, int part, const QString& text);
QString findWndStatusTextOf(uint32_t windowId, int part);

// ---- controls and rows -------------------------------------------------------------------------------

statusCode findWndCreateControls(findWindowRec& rec);
// Appends a row with the field kind and operator: 0; -1 at 16 rows.
statusCode findWndAddRow(findWindowRec& rec, int16_t kind, int16_t op);
// Removes a row (relayout: the window laid out again, the AND/OR list hidden
// at one row). 22002 for an index past the rows.
statusCode findWndRemoveRow(findWindowRec& rec, int32_t index, bool relayout);
void findWndDestroyControls(findWindowRec& rec);
// Re-applies the value controls of the rows after the index (-1: all); unless
// noLayout, lays the window out.
statusCode findWndShiftRows(findWindowRec& rec, int32_t index, int32_t offset, bool noLayout);
statusCode findWndShowRow(findWindowRec& rec, int32_t index, bool show);
void findWndShowHeader(findWindowRec& rec, bool show);
// Shows or hides the criteria area in one step (nothing when it already is).
void findWndShowCriteria(findWindowRec& rec, bool show);
// The widths of the header rule, measured on the window's controls.
findHeaderWidths findWndHeaderWidths(const findWindowRec& rec);
void findWndLayoutHeader(findWindowRec& rec, int32_t clientWidth);
void findWndLayoutRows(findWindowRec& rec, int32_t clientWidth);
void findWndLayout(findWindowRec& rec);
// A list entry with its item data; a separator "-" that cannot be chosen.
void findComboAdd(QComboBox* c, const QString& text, int64_t data);
void findComboAddSeparator(QComboBox* c, int64_t data);
// The item data of the chosen entry; -1 when none is chosen or it has none.
int64_t findComboData(const QComboBox* c);
// The scope list's 24 entries (separators cannot be chosen), the entry at
// the position selected.
void findFillScopeList(findWindowRec& rec, int32_t selection);

// ---- lists, editors and values of a row --------------------------------------------------------

// The 28 entries of the field list, the first selected.
void findFillFieldList(findRow& row);
// The operators of the field chosen in the row (the two date kinds keep
// their choice and change only the texts of codes 11 and 12; Video's entry
// 16 only under option 89 or 83), the first selected, and its editor class.
void findFillOperatorList(findWindowRec& rec, findRow& row);
// The editor class of the chosen field and operator, with the unit label and
// the lists it needs; the value controls shown.
void findRowChooseEditor(findWindowRec& rec, findRow& row);
// The location list of operators 41 and 42 (item data 0, 1, a separator, 3):
// entry 3 shows the row's stored location and is selected when the row holds
// one, else entry 0. For other operators the list is only emptied.
void findFillLocationList(int16_t op, findRow& row);
// With a criterion, its location (operator 41: metres, north and west in
// radians; 42: the corners in degrees) goes into the row first. Entry 3 of the
// value list then shows the stored location: "5 km around N 48° ...", or the
// two corners joined by " - ". -1 when the location (or a corner) is at (0, 0).
statusCode findRowShowLocation(findRow& row, const findCriterion* c, int16_t op);
// The row tools menu (209 "FindRowToolsMenus") prepared for the row: for a
// Resolution row "Is Exactly", "Is At Least" and "Is At Most" with the row's
// choice checked, else the empty/non-empty field commands (not "Find Empty
// Fields" for ISRC and lens name rows). The caller owns it.
QMenu* findRowToolsMenuFor(const findRow& row, QWidget* owner);
// The menu's commands in the find window's context of the action registry
// (the target: the find window's id as its view id, the row's widget): "##"
// or "@@" into the row's text field, or the resolution choice into the row
// and its number field. Once at start-up.
void findRegisterRowTools();
// The menu of the window's row at the screen position; the chosen command
// runs through the registry on that row (the window is not locked while the
// menu runs).
void findRowToolsMenu(uint32_t windowId, int32_t row, const QPoint& at);

// What the rows ask of other parts of the program (a hook table with harmless
// defaults): the global annotation fields by index (none by default), and a
// position shown on the map pane (Shift on a vicinity row's stored location;
// by default nothing is shown).
struct findRowHooks {
  uint32_t (*annotationFieldCount)();
  strBlock (*annotationFieldName)(uint32_t index);
  void (*showPosition)(double latitude, double longitude);
  static constexpr auto members() {
    return std::tuple{&findRowHooks::annotationFieldCount, &findRowHooks::annotationFieldName,
                      &findRowHooks::showPosition};
  }
};
const findRowHooks& findRowUp();
void setFindRowHooks(const findRowHooks* t);
// The first item data of an annotation name not in the global list; each
// such name takes the next number.
constexpr int64_t findFirstOwnAnnotation = 220000001;

// Shows the value controls of the row's editor class (while the criteria
// show) and hides the others.
void findRowShowEditor(findWindowRec& rec, findRow& row);
// A row set from a criterion; -1 (logged 22002) for a row past the rows.
statusCode findWndSetRow(findWindowRec& rec, int32_t index, const findCriterion& c);
// A row read into a zeroed criterion: 0; 22423 after its message; -1 without
// a message for a value that cannot be read (or after the date message).
statusCode findWndGetRow(findWindowRec& rec, int32_t index, findCriterion* c);

// ---- queries -------------------------------------------------------------------------------------------

// The window's query (an empty one for no window): its prepared criteria
// when it holds them (all of them, the row count theirs), else its rows.
// The caller frees it (queryFree without the record).
findQuery findWndGetQuery(uint32_t windowId);
statusCode findWndSetQuery(uint32_t windowId, const findQuery& q);
statusCode findWndSetScope(uint32_t windowId, const findQuery& q);
// Writes the window's query to the path in one step (the old file stays
// whole when the write fails): the write's status.
statusCode findWndSaveQuery(uint32_t windowId, const strBlock& path);
// The query file of option 70 into the window (shownToken 23847); a missing
// path or an unreadable file changes nothing.
statusCode findWndLoadLastQuery(uint32_t windowId);
// Command 40049: the save dialog for query files (kind 6), then the save.
statusCode findWndSaveQueryAs(uint32_t windowId);
// A new empty query in the window (one "Any text field" "contains" row with
// no value, scope and switches as new, no prepared criteria), special token
// 23846 as its token and the criteria shown: 0, or the lock status.
statusCode findWndNewQuery(uint32_t windowId);
// Runs a prepared query in the first find window, taking the query over:
// its contents are released at the end (the record stays the caller's).
// With criteria, the window shows them (at most 16 rows; with runNow the find
// uses all of them) and the token (23846 without one), then runs at once with
// runNow, else focuses its last row's value after 10 ms. A find of the window
// still under way is cancelled first, and the new one starts when the
// cancelled run's completion arrives (the user-interface thread never waits).
// Without criteria, the last used query is loaded, with the query's scope 1
// and catalogs put over it. The criteria area is shown or hidden as asked, the
// window shown, option 55 set. The status of locking the first window.
statusCode findRunAutomated(findQuery* q, const Token* token, bool showCriteria, bool runNow);
// The token the window shows (a smart folder or one of the special tokens
// 23846 to 23848); a window of its own takes the token's info text as its
// title when it has one. 0, or the lock status.
statusCode findWndSetToken(uint32_t windowId, const Token& t);
// A dropped file: true when its name ends with ".query" (then read and put
// into the window when it can be read); false for other names.
bool findWndDropQueryFile(uint32_t windowId, const QString& path);
// The catalogs of scope 1 chosen: the dialog's status (cancelled while the
// token choice does not exist).
statusCode findWndChooseCatalogs(uint32_t windowId);

// ---- roles, focus, keys ------------------------------------------------------------------------------

// The role of a control and its row (-1 for header controls and unknown ones).
int32_t findWndControlRole(const findWindowRec& rec, const QWidget* control, int32_t* row);
QWidget* findWndControlByRole(const findWindowRec& rec, int32_t role, int32_t row);
int16_t findWndRowEditorKind(const findWindowRec& rec, int32_t row);
int32_t findWndRowEditorRole(const findWindowRec& rec, int32_t row);
// Moves the focus on from the control (null: the focused one): texts
// selected whole, lists dropped down. The control focused, or null.
QWidget* findWndTabNext(uint32_t windowId, QWidget* control);
// Focuses the last row's value control (its operator list when it has none).
QWidget* findWndFocusLastValue(uint32_t windowId);
// Clicks the Find/Stop button: 0; -1 when the window does not exist.
statusCode findWndClickFind(uint32_t windowId);
// A control's command, by its role (the record locked for it).
int64_t findWndControlCommand(uint32_t windowId, QWidget* control);

// ---- runs --------------------------------------------------------------------------------------------
//
// A window starts its finds on the engine's threads (fndeStartFind,
// fndeStartFolderFind) and never waits for one: Stop signals the run's
// cancel, disables the Find/Stop button and clears the window's running
// state at once; every run ends with its completion notice (32807), on which
// the window joins the ended thread (which has nothing left to do) and,
// when no other run of it is under way, shows "Find", enables the button and
// the view buttons and removes the progress bar. The Find/Stop button acts
// on its own window's run.

// Starts a find from the window's controls (a null record: the window is
// locked by its id): 0; 22423 or 22424 after their messages; another status
// from reading a row; -1 when the window does not exist or the run cannot start.
statusCode findWndStartFind(findWindowRec* rec, uint32_t windowId);
// Cancels the window's runs without waiting for them (the record stays locked).
void findWndCancelFind(findWindowRec& rec);
// Cancels the window's find when one runs (shutdown, menu command 40064),
// and an automated find waiting for a cancelled run: the lock status.
statusCode findWndStopFind(uint32_t windowId);
// Empties the results of the window's find (32824 posted with the find's
// found-item set token first).
void findWndClearResults(findWindowRec& rec);
// A find in folder in the first find window: the folder token (a catalog
// token stands for its root), the walk kind, and a token list or null. The
// lock status of that window; -1 when the token list cannot be built.
statusCode findWndFindInFolder(const Token& t, int64_t mode, const std::vector<Token>* tokens);
// The command of the Find/Stop button: Stop while the window's run is under
// way, else Find (a failure other than 22423 and 22424 beeps when sounds are on).
void findWndFindCommand(uint32_t windowId);
// Refreshes the results row of the token: a token of another kind than 5
// becomes the found-item token that stands for it (-1 when none does).
statusCode findWndRefreshToken(uint32_t windowId, Token* t);
// Removes the results row of the token (catalog and item tokens of catalogs
// no longer listed, and other kinds, are ignored: 0; -1 when no found item
// stands for it).
statusCode findWndRemoveToken(uint32_t windowId, const Token& t);

// ---- progress and status texts ---------------------------------------------------------------------

// The progress bar in status part 3 (made when there is none and done is
// below 10), its range the total and its position done; with the text,
// part 2 reads "3 Catalogs to search" (total - done).
statusCode findWndProgressStart(uint32_t windowId, uint64_t total, uint64_t done, bool text);
statusCode findWndProgressStep(uint32_t windowId, uint64_t remaining, bool text);
statusCode findWndProgressPos(uint32_t windowId, uint64_t position);
// The bar removed and part 2 emptied.
statusCode findWndProgressEnd(uint32_t windowId);
// Caption type 1 "Find", 2 "Stop" (other types an empty caption); enable 0
// or 1 disables or enables the button, other values leave it.
statusCode findWndSetFindButton(uint32_t windowId, int32_t captionType, int32_t enable);
// Type 1 enables the thumbnails and icons buttons, 2 disables them; both
// enable the details button; other types change nothing.
statusCode findWndEnableViewButtons(uint32_t windowId, int32_t type);

// What the app signals (uiservices/appSignals.h) tell the locked window of
// the items in its results and of its runs: an item removed or changed
// (a moved item counts as changed), the database reloaded, the labels and
// the display filter changed, found items removed, a notice of a run (null:
// the end of the window's run without a notice).
void findWndObjectRemoved(findWindowRec& rec, const Token& t);
void findWndObjectChanged(findWindowRec& rec, const Token& t);
void findWndDatabaseReloaded(findWindowRec& rec);
void findWndLabelsChanged(findWindowRec& rec);
void findWndFilterChanged(findWindowRec& rec);
void findWndItemsRemoved(findWindowRec& rec, const wmFindListNotice& n);
void findWndNotice(findWindowRec& rec, findNoticeKind kind, const wmFindNotice* notice);
// The display filter changed for the window of the id (none: nothing).
void findWndDisplayFilterChanged(uint32_t windowId);

// ---- app events and registration ---------------------------------------------------------------------

// The window manager's command for one find window: Edit Smart Folder
// shows or hides a docked window's criteria; others do nothing.
void findWndManagerCommand(uint32_t windowId, uint32_t command);
// The Find pane's module and the operations of view kind 247868 with the
// window manager. Once at start-up, after findWndRegisterClass.
void findUiRegister();
