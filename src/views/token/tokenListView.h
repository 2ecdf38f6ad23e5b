// The token list view: the rows of tokens that every window listing catalog
// folders, catalogs, items, found items, collections or vocabulary entries
// shows (the item list pane, the list explorer windows, the album window,
// the find window's results, FileCheck, AutoUpdate, the annotations, people
// and presets windows). A creator fills a list record, tlvCreate hands back
// the list id, and every later call names the list by that id.
//
// The list table keeps one record per live list in ascending list id; ids
// start at 2231970 and are never given again. tlvDestroy takes the record
// out of the table, so every later call with its id answers as for an
// unknown id (stNotFound; tlvRefreshToken -1, tlvTokenCount 0, tlvIsList false,
// tlvGetRect an empty rectangle), never from released stores.
//
// The rows live only in the row store (tokenRowModel), which the details
// and icon views show; a cell's text is asked of its token when it is
// painted. The totals (size of all rows, row count) follow every insertion
// and removal; a row takes off the size it added. Everything here runs on
// the user-interface thread and holds no lock across calls; a cell of a
// catalog that the memory quota unloaded is read again through the engine.
//
// The list's window (tokenListWidget) is the view the window table's record
// of a list points at, through which panes, explorer windows and the
// app-event dispatcher reach the list.
#pragma once
#include <QModelIndex>
#include <QPoint>
#include <QVariant>
#include <QRect>
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/token.h"
#include "prefs/optionsColumns.h"
#include "views/tlvSelection.h"
#include "views/viewNotice.h"

class QAbstractItemView;
class QMenu;
class QWidget;
class tokenListWidget;
class tokenRowModel;

constexpr uint32_t tlvFirstListId = 2231970;

// List kinds, chosen by the creator.
enum : uint32_t {
  tlvKindItems = 48658,       // the item list pane, list explorer windows, the album window
  tlvKindFound = 48659,       // the find window's results, albums of found items
  tlvKindFileCheck = 48660,   // the FileCheck differences window
  tlvKindAutoUpdate = 48661,  // the AutoUpdate window
  tlvKindEntries = 48662,     // the annotations, people and presets windows
};

// Display modes.
enum : uint32_t { tlvDisplayStandard = 6547, tlvDisplayLightTable = 6548 };

// The list record: the creator zero-fills it and sets the fields marked so;
// the list keeps the others. The list keeps its own copy of the columns.
struct tlvRecord {
  uint32_t listId;           // written by tlvCreate
  uint32_t listKind;         // creator
  tokenListWidget* window;   // the list's window
  uint32_t ownerId;          // creator; for kind 48659 the find window's id
  QWidget* parentWindow;     // creator
  uint8_t fillTexts;         // creator; without owner data only, which no list is here
  uint8_t ownerData;         // creator; every list is one: the row store is the list
  uint8_t announceSelection; // creator: every selection change also as app event 32794
  DA columns;                // creator: 12-byte column entries in display order
  int32_t sortColumn;        // -1 none
  int32_t sortDirection;     // 1 ascending, -1 descending, 0 none
  int32_t arrowColumn;       // 999 none
  uint16_t pictureSize;      // creator; 0: option 39
  uint8_t thumbnailFlag;     // creator
  uint8_t singleSelection;   // creator
  uint8_t customDraw;        // 1 from creation on
  uint32_t backgroundColour;
  uint32_t textColour;
  uint32_t viewMode;         // creator: 1 large icons, 2 details, 4 thumbnails; 0 becomes 2
  uint32_t displayMode;      // creator: 6547 standard, 6548 light table; 0 becomes 6547
  tokenRowModel* rows;       // the row store
  Token parentToken;         // what the list shows the contents of
  int32_t firstSelected;     // view index of the first selected row
  tlvSelection selection;    // the selection summary
  QRect rect;                // creator: the place in the parent; afterwards the screen rectangle
  uint8_t selectionBusy;
  uint8_t labelColours;      // creator: rows show their colour label while option 405 asks for it
  uint8_t allowDrag;         // creator
  uint8_t acceptDrops;       // creator
  uint8_t dropOnParent;      // creator
  int32_t dropRow;           // -1 none
  uint8_t keyed;
  uint8_t renameMode;
};

// ---- creation and the row store ----
// 0 with the new list id in the creator's record; -1 when the window or its
// columns cannot be made (the record is not put into the table).
statusCode tlvCreate(tlvRecord* creator);
// What the program's changes do to a list (connected by tlvCreate to the
// app signals, after the window manager's own receivers): a new object
// under the shown container gets one row (32769); the shown container gone
// empties the list, a gone object's row goes (32770); moved objects leave
// the list unless copied, and those moved into the shown container get
// their rows, the selection then none (32789, every token of the record).
// The window manager refills the item list itself (32793).
void tlvFollowAppEvents(uint32_t listId);
statusCode tlvDestroy(uint32_t listId);

// The events of a list's views, which the list handles itself in tlvNotify:
// tlvCreate connects the views' signals to it, so a window hosting a list
// forwards nothing. The cell texts, pictures, tips and type-ahead are the
// row model's roles and the views' keyboardSearch.
enum class tlvNotification : uint8_t {
  selectionChanged,  // the selected rows changed: reported once a burst (tlvSelectionChanged)
  columnClick,       // a header section clicked: ordered by it (Shift: by none)
  headerMenu,        // the header's context menu: the column menu
  beginDrag,         // a view wants to drag the selected rows (tlvBeginDrag)
  rightClick,        // a view's context menu at the point (tlvContextMenu, then tlvCommand)
  doubleClick,       // a row activated (double click, Return): the owner asked to open it
};
struct tlvNotifyArgs {
  QAbstractItemView* view = nullptr;  // rightClick, doubleClick: the view that sent it
  QModelIndex index;                  // doubleClick: the row
  QPoint point;                       // rightClick: in the view's viewport
  int column = -1;                    // columnClick
};
// 1 when the list showed a menu or the owner opened the row; else 0, and 0
// for an unknown list. A double click makes the list the active view; on
// empty space it asks nothing.
uint8_t tlvNotify(uint32_t listId, tlvNotification code, const tlvNotifyArgs& args);
// Fills the list with a DA of tokens: replacing the rows, or appending with
// append; the parent token (when given) is stored first, and an empty list
// changes nothing else. With reSort and a sort column the rows are sorted
// again. 0, -1 for a list whose count reads -1, or the store's failure.
statusCode tlvSetItems(uint32_t listId, const DA* tokens, const Token* parent, bool append, bool reSort);
// stInvalid when refusing duplicates and the token has a row.
statusCode tlvAddToken(uint32_t listId, const Token& t, bool refuseDuplicates);
// -1 when the token has no row.
statusCode tlvRemoveToken(uint32_t listId, const Token& t);
// The result of the last removal; -1 for an empty list.
statusCode tlvRemoveTokens(uint32_t listId, const DA* tokens);
// Empties the list; with refill sets its own tokens again in their order.
// resetPictures rebuilds the pictures at the size (-1 keeps it).
statusCode tlvClear(uint32_t listId, bool refill, bool resetPictures, int32_t pictureSize);
// A new DA of the rows' tokens in store order (empty for an unknown id).
DA tlvCopyTokens(uint32_t listId);
statusCode tlvSetParentToken(uint32_t listId, const Token& t);
// A column entry as the list reads and writes it: the stored layout's
// 12-byte columnEntry (prefs/optionsColumns.h) whose byte 10 is the signed
// sort direction (0 not the sort column, 1 ascending, -1 descending) and
// byte 11 stays 0. Layouts keep their stored form: a layout stored before
// carries 0 there, no sort.
struct __attribute__((packed)) tlvColumn {
  uint16_t fieldId;
  uint16_t titleId;  // string id of the title; 8487 to 8491 the user-named fields
  uint16_t width;
  uint16_t position;
  uint16_t align;
  int8_t sortDirection;
  uint8_t reserved;
};
static_assert(sizeof(tlvColumn) == sizeof(columnEntry), "a column entry is 12 bytes");

// Replaces the list's columns by a copy of the 12-byte column entries and
// applies them (tlvApplyColumns): 0, stFail for an absent or empty layout.
statusCode tlvSetColumns(uint32_t listId, const DA* columns);
// Makes the header match the list's column entries (widths, order, titles)
// and sorts by the column whose entry carries a sort direction (the last
// one wins); without one the list has no sort column.
statusCode tlvApplyColumns(uint32_t listId);
// Takes the widths (in details mode only: another mode keeps the widths
// last read there), the order of the details view's header and the sort
// direction into the list's column entries (the layout the user left).
statusCode tlvReadColumns(uint32_t listId);
// Reads the live state (tlvReadColumns) and, when out is given, replaces
// its contents by a copy of the column entries (12 bytes each), giving the
// sort column and direction too. 0, 22002 for an unknown list.
statusCode tlvGetColumns(uint32_t listId, DA* out, int32_t* sortColumn, int32_t* sortDirection);
// Shows the list in a view mode (1 large icons, 2 details, 4 thumbnails):
// 0, stFail for another mode.
statusCode tlvSetViewMode(uint32_t listId, uint32_t viewMode);
// The view mode shown (1, 2 or 4); 0 for an unknown list.
uint32_t tlvGetViewMode(uint32_t listId);
// Makes the rows' pictures anew (the picture set reloaded, each row's
// picture asked again), as after a change of the picture size.
statusCode tlvResetPictures(uint32_t listId);
// The icon spacing of a mode: every mode keeps Qt's own spacing, so this
// only checks the list. 0, 22002.
statusCode tlvSetIconSpacing(uint32_t listId, uint32_t viewMode);
uint64_t tlvTokenCount(uint32_t listId);
// Total size, row count and the two further totals; the parent token.
statusCode tlvGetTotals(uint32_t listId, uint64_t totals[4], Token* parent);
// Forgets the row's picture and repaints it: stNotFound when the token has no
// row, -1 for an unknown id.
statusCode tlvRefreshToken(uint32_t listId, const Token& t);
statusCode tlvRefreshTokens(uint32_t listId, const DA* tokens);
statusCode tlvRedrawAll(uint32_t listId);
// Places the window at the rectangle of its parent; the flags are
// uPlaceWindow's. Stores the window's screen rectangle.
statusCode tlvMove(uint32_t listId, const QRect& rect, uint32_t flags);
// The window's rectangle (or its client area's) in its parent's
// coordinates; empty for an unknown id.
QRect tlvGetRect(uint32_t listId, bool client);
// True when the widget is a list view of the table with that id (-1: any).
bool tlvIsList(const QWidget* window, int64_t listId);

// ---- the selection summary ----
// Rebuilds the summary (tokenListSelection.cpp) from the selected rows only,
// in view order: the first token and its view index, the count, the kinds
// (an item row is a folder item by its folder flag, an archive a file item,
// whatever picture the row was painted with), pictures, movies, playing times, FileCheck, GPS,
// IPTC, XMP-capable and, where IPTC editing is allowed, online and
// XMP-editable counts, read-only and writable tokens, the data size. Logs
// the count, time and size at level 2.
void tlvComputeSelection(tlvRecord& r);
// IPTC editing is allowed in the list: option 433 on, and a found-items list
// or a list of a catalog's, a folder item's or an album's contents.
bool tlvIptcEditAllowed(const tlvRecord& r);
// Rebuilds the summary and copies it (with its own token list) to out when
// given. 0, 22002.
statusCode tlvGetSelection(uint32_t listId, tlvSelection* out);
// The kinds bit of a token in a selection summary (tlvKind*), 0 for none.
int16_t tlvKindBit(const Token& t);

// ---- selecting under program control and reporting ----
// A program selection holds the list's selectionBusy flag while it changes
// the selection, so the change is not reported as the user's; it reports
// (tlvSelectionChanged) only when asked. All give 22002 for an unknown list.
// Selects only the token's row, shows it and focuses the list; with edit
// opens the label editor on it (tlvEditLabel). -1 when the token has no row.
statusCode tlvSelectToken(uint32_t listId, const Token& t, bool edit, bool report);
// Selects exactly the rows of the listed tokens that have one and shows the
// first listed token's row. -1 for an empty token list.
statusCode tlvSelectTokens(uint32_t listId, const DA* tokens, bool report, bool focus);
// Selects every row, or with deselect none.
statusCode tlvSelectAll(uint32_t listId, bool report, bool deselect, bool focus);
// Moves the selection to the row after (or before) the first selected one
// (forwards with nothing selected: the first row), reports it and gives the
// focus back to the inspector's field that was being edited. -1 past either
// end or in an empty list, the selection unchanged.
statusCode tlvSelectAdjacent(uint32_t listId, bool backwards);
// Reports the list's selection: rebuilds the summary, announces it as app
// event 32794 (wmSelChangeRecord; the view id the owner's for kind 48659)
// when the record's announceSelection is on, tells the owner
// (selectionNotice), and unless the owner answered 1 the inspector through
// tlvInspectorHooks; focuses the list when asked. Every user change of the
// selection (a click, a Shift range, Ctrl+A, a key) comes here once, a
// zero-time timer after the burst of changes it made; program selections
// under selectionBusy only when they ask. 1, or 22002 for a dead record.
statusCode tlvSelectionChanged(tlvRecord& r, bool focus);

// What the lists ask of the inspector above them; the defaults do nothing.
struct tlvInspectorHooks {
  // A list's selection changed and its owner left it to the inspector.
  void (*follow)(const viewNotice& n);
  // The focus goes back to the inspector's field being edited (after
  // tlvSelectAdjacent), so the user edits item after item.
  void (*refocus)();
  static constexpr auto members() { return std::tuple{&tlvInspectorHooks::follow, &tlvInspectorHooks::refocus}; }
};
const tlvInspectorHooks& tlvInspectorUp();
// Null members keep their defaults; nullptr restores them.
void setTlvInspectorHooks(const tlvInspectorHooks* t);

// ---- the context menu -------------------------------------------------------------------
// A right click reads the selection summary (a click on no row makes the
// parent token its first token), asks tlvContextMenu, runs the menu and hands
// the chosen command (0 when dismissed) to tlvCommand with the token under
// the cursor (the parent token on empty space).
//
// The menu: the owner's (menuWanted with the summary, the list kind and the
// parent token, answered 1; null there: no menu; the shell's list menu of
// app/listMenu.h), fitted with "Order By" before "Show Parent", without
// "Show Parent" outside kind 48658 and with the check marks of the view
// mode and look; else the list's own for
// list kinds 48658 (menu 103), 48659 and 48660 (menu 104), fitted to the
// kind and the selection; no menu for other kinds. The caller runs and
// deletes it.
QMenu* tlvContextMenu(tlvRecord& r);
// A chosen command: 64400 + i sorts by column i (64666 by none); then the
// owner (menuChosen; answered 1 ends here); then the list's own commands, which
// tlvRegisterCommands registers in the list context of the action registry
// (uiservices/actions.h; the owner in the program runs them through it): the
// view modes and looks, "Select All", renaming the first selected row in
// place (40007, and 40128 with its file); last the list's own table of the
// commands that the shell carries out for an owner in the program
// (tokenListMenu.h: the selection, the first token or the token under the
// cursor handed to the engines or, above the views, to tlvCommandHooks;
// 40010 removes the selected rows and keeps the objects). 0 when carried
// out, -1 when nothing took it; 0 (dismissed) does nothing.
statusCode tlvCommand(tlvRecord& r, const Token& underCursor, uint32_t command);
// Registers the list's own commands in the list context, once (done on the
// first creation; the program may call it at start-up). Each runs on the
// list whose id is the target's view id.
void tlvRegisterCommands();

// Renames the token's row in place: an editor over its display name (field
// 101) opens with the name selected; Escape drops it. Enter or leaving the
// field compares a non-empty text, case minded, with the display name, or
// in rename mode with an item's file name (field 5): an equal text only
// shows the stored name again; another becomes the name (field 1), or in
// rename mode the kind's name field (an item's file renamed on disk too),
// and app event 32771 announces it; a refused one beeps. Rename mode is on
// with withFile (40128), and with option 449 for tokens not shown
// read-only; it ends with the edit. stNotFound when the token has no row in
// the list, stFail for a read-only token, an item inside an archive or a
// kind without an editable name.
statusCode tlvEditLabel(uint32_t listId, const Token& t, bool withFile);

// A row's look for its colour label (0x00BBGGRR; dbNoValue32: none): the
// colour as its background brush, white text on a dark colour; nothing for
// other roles.
QVariant tlvLabelLook(uint32_t colour, int role);

// ---- look-ups for the list's other operations ----
tlvRecord* tlvRecordOf(uint32_t listId);  // valid until the table changes; null when unknown
uint32_t tlvListOfWidget(const QWidget* w);  // 0 when none
int64_t tlvFindRowKey(const tlvRecord& r, const Token& t, int64_t* position);
int64_t tlvFindRowIndex(const tlvRecord& r, const Token& t, int64_t* key);
Token tlvTokenByKey(const tlvRecord& r, uint32_t key, int32_t* picture);
Token tlvTokenByIndex(const tlvRecord& r, int64_t index, const Token& fallback);
// The row under the cursor (empty token when none) and the screen point.
Token tlvTokenAtCursor(const tlvRecord& r, QPoint* screen);
void tlvSetRowPicture(tlvRecord& r, const Token& t, int32_t picture);

// The sort entry of a re-sorting fill: sorts the record's rows by its sort
// column and direction, quietly (tlvResortRecord of tokenListSort.h).
extern void (*tlvSortColumn)(tlvRecord& r);

// The column menu of the list (frame/menus/columnEditMenus.h), its live
// column state read first, checked at its sort column; null for an unknown
// list (logged). The details header offers it as its context menu.
QMenu* tlvColumnMenu(uint32_t listId);
// A command of the column menu: 64400 + i orders the list by column i in its
// current direction (ascending when it has none), 64666 orders it by no
// column (kind, then object id; tokenListSort.h);
// any other command goes to the shell's command handler. 0, stNotFound for
// an unknown list, stInvalid for a column the list does not have.
statusCode tlvColumnCommand(uint32_t listId, uint32_t command);

