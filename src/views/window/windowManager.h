// The window manager's table: one record for every pane of the main window
// and every tool window the program opens (catalog tree, item list, find
// pane, inspector, collections tree, map, toolbar, status bar, info bar,
// display filter, explorer windows, vocabulary windows). Every other part of
// the program reaches a view through it: by pane id (the fixed identity of a
// pane), by window number (the identity of one record, from 73687 upwards,
// never reused), by window handle or by view id (the number under which the
// view's own module knows it).
//
// The table belongs to the user-interface thread: every routine here runs
// there (asserted) and no worker touches it; workers reach the window
// manager through app events. Records are returned by value, an all-zero
// record when nothing matches, so no caller holds a pointer into the table.
//
// The window manager knows nothing of what its views do: a record points at
// its view (wmView), an object of the view's own module, set when the pane
// is made (wmSetView); a record without one does nothing and reads as absent.
#pragma once
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <tuple>
#include <vector>

#include "core/status.h"
#include "core/token.h"
#include "views/tlvSelection.h"
#include "views/viewNotice.h"

// ---- the numbering schemes ----------------------------------------------------------

enum wmViewKind : uint32_t {
  vkTokenTree = 247865,
  vkTokenList = 247866,
  vkInspector = 247867,
  vkFindWindow = 247868,  // its result list is a token list view (second id)
  vkRorOdoved = 247869,
  vkMap = 247870,
  vkToolbar = 247871,
  vkStatusBar = 247872,
  vkInfoBar = 247873,
  vkExplorer = 247874,  // a floating list or tree window
  vkKeywords = 247875,
  vkDisplayFilter = 247876,
  vkPeople = 247877,
  vkPresets = 247878,
  vkAnnotations = 247879,
};
constexpr uint32_t wmFirstViewKind = vkTokenTree, wmLastViewKind = vkAnnotations;

enum wmDockSlot : uint32_t {
  slotCatalogTree = 1,  // left column, upper part
  slotCollections = 2,  // left column, lower part
  slotCentre = 3,       // the item list, the docked find pane or the duplicates tree
  slotInspector = 4,    // right column, upper part
  slotMap = 5,          // right column, lower part
  slotOwnWindow = 6,    // not docked
  slotToolbar = 7,      // toolbar row at the top
  slotStatusBar = 8,    // status bar at the bottom
  slotInfoBar = 9,      // above the centre slot
  slotFilter = 10,      // below the centre slot
};
constexpr uint32_t wmSlotCount = 10;

enum wmPaneId : uint32_t {
  paneCatalogTree = 98754,
  paneItemList = 98755,
  paneFind = 98756,
  paneInspector = 98757,
  paneCollections = 98758,
  paneRorOdoved = 98759,
  paneMap = 98760,
  paneToolbar = 98761,
  paneStatusBar = 98762,
  paneReserved = 98763,  // no operation creates it
  paneInfoBar = 98764,
  paneListExplorer = 98765,
  paneDuplicates = 98766,  // the duplicates tree in slot 3, or a tree explorer window
  paneKeywords = 98767,
  paneDisplayFilter = 98768,
  panePeople = 98769,
  panePresets = 98770,
  paneAnnotations = 98771,
};
constexpr uint32_t wmFirstPaneId = paneCatalogTree, wmLastPaneId = paneAnnotations;

constexpr uint32_t wmFirstWindowNumber = 73687;
constexpr uint32_t wmNoNumber = 0xFFFFFFFFu;  // -1: "not given" as 0 is

// One row of the pane table: the kind of record a pane gets, its default
// slot and the commands and options its record carries (0 for none).
struct wmPaneInfo {
  uint32_t paneId;
  uint32_t viewKind;
  uint32_t defaultSlot;  // the docked slot of the find pane (3) and the inspector (4)
  uint16_t menuCommand;
  uint16_t dockCommand;
  uint16_t shownOption;
  uint16_t dockedOption;
};
// The row of a pane id; null for ids outside 98754 to 98771.
const wmPaneInfo* wmPaneTableRow(uint32_t paneId);
// Default slot of a pane, 0 for an id that cannot be created.
uint32_t wmPaneDefaultSlot(uint32_t paneId);
// 1 for every pane but the map, the toolbar, the status bar and the info bar.
uint8_t wmPaneReceivesBroadcasts(uint32_t paneId);

// ---- the views the records point at ----------------------------------------------------

// What the window manager asks of the view a record points at: the token
// tree's and the token list's windows, the views of the find pane and the
// inspector. Every operation's default does nothing (stFail, stNotFound,
// the empty token), as for a record without a view.
class wmView {
 public:
  // Ends the view or its window (wmCloseWindow).
  virtual statusCode closeView() { return stFail; }
  // Shows or hides the view's window.
  virtual statusCode showView(bool shown) {
    (void)shown;
    return stFail;
  }
  // Places the view's window at a rectangle of its parent.
  virtual statusCode moveView(const QRect& rect) {
    (void)rect;
    return stFail;
  }
  // The selection summary (a list's, a find window's results'; a tree's
  // selected token, count 1): 0, or stNotFound.
  virtual statusCode selectionOf(tlvSelection* out) {
    (void)out;
    return stNotFound;
  }
  // The selected token of a tree (the empty token when none).
  virtual Token selectedToken() { return Token{}; }
  // The position a map or RorOdoved shows: 0, or -1 when none.
  virtual statusCode positionOf(double* latitude, double* longitude, double* third) {
    (void)latitude, (void)longitude, (void)third;
    return stFail;
  }
  // Adds a token: a tree's node under the parent's node, a list's row;
  // selected when asked. 0, or -1 when it cannot be added.
  virtual statusCode addToken(const Token& parent, const Token& token, bool select) {
    (void)parent, (void)token, (void)select;
    return stFail;
  }
  // Selects the token's node or row: 0, -1 when the view has none for it.
  virtual statusCode selectToken(const Token& token) {
    (void)token;
    return stFail;
  }
  // A tree's node drops its children (filled again when it is opened).
  virtual statusCode dropChildren(const Token& token) {
    (void)token;
    return stFail;
  }
  // A tree remembers which of its nodes are expanded (before a reload).
  virtual statusCode rememberExpanded() { return stFail; }
  // The view lets go of a token whose object is gone: a list's row of it, a
  // tree's node of it with its descendants. 0, -1 when it showed none.
  virtual statusCode removeToken(const Token& token) {
    (void)token;
    return stFail;
  }

 protected:
  ~wmView() = default;
};

// ---- the record -----------------------------------------------------------------------

struct wmWinInfo {
  uint32_t windowNumber = 0;  // 0: no record
  uint32_t viewKind = 0;
  uint32_t paneId = 0;  // 0: no record
  uint32_t dockSlot = 0;
  QPointer<QWidget> window;  // null for panes whose module keeps its own window
  uint8_t receivesBroadcasts = 0;
  uint8_t docked = 0;
  uint8_t hidden = 0;
  uint32_t viewId = 0;    // tree id, list id, find window id, map id, explorer's list id ...
  uint32_t secondId = 0;  // find window: its result list; explorer: its explorer record
  Token token{};          // what the window shows: its container, root or subject
  uint16_t columnLayoutOption = 0;
  uint16_t viewModeOption = 0;
  uint16_t menuCommand = 0;
  uint16_t dockCommand = 0;
  uint16_t shownOption = 0;
  uint16_t dockedOption = 0;
  // Set on an own window that the program itself hid (while the main window
  // is minimised, during shutdown), so that only those come back.
  uint8_t programHidden = 0;
  // The record's view (see wmView), which the record forgets when it ends.
  QPointer<QObject> viewObject;
  wmView* view = nullptr;
};
// The view of a record; null when it has none or its view has ended.
inline wmView* wmViewOf(const wmWinInfo& r) { return r.viewObject ? r.view : nullptr; }
// Present when both the window number and the pane id are non-zero.
inline bool wmPresent(const wmWinInfo& r) { return r.windowNumber != 0 && r.paneId != 0; }

// ---- the table ------------------------------------------------------------------------

// Creates the table for the main window, numbers from 73687, the docked
// bytes from options 75 and 76, the minimum client size and the last
// laid-out rectangles, and clamps the splitters. Once, before any pane.
statusCode wmInit(QWidget* mainWindow);
// Frees the table at shutdown, after every window has been closed. Returns 0.
statusCode wmFree();
// The main window given to wmInit (null before or after).
QWidget* wmMainWindow();

// A new record (docked when the slot is not 6): its window number. The
// pane's owner takes its views' notices through their signals, connected
// when the pane makes them (views/panes/windowPanes.h).
uint32_t wmAddWindow(uint32_t viewKind, uint32_t paneId, uint32_t dockSlot, QWidget* window, uint32_t viewId,
                     uint8_t receivesBroadcasts, uint32_t secondId);
// The commands and options of a record: 0, -1 when there is no such record.
statusCode wmSetWinCommands(uint32_t windowNumber, uint16_t menuCommand, uint16_t dockCommand, uint16_t shownOption,
                            uint16_t dockedOption);
// A copy of a record, all zero when none matches. A window number other
// than 0 and -1 finds the record alone. Otherwise a given window handle,
// view id or second id (0 and -1 count as not given) decides: the last record
// in table order whose non-zero handle, view id or second id equals one of
// them; only when none of the three is given, the last record of the pane id
// (for the duplicates pane 98766 its docked tree, never one of its tree
// explorer windows).
wmWinInfo wmGetWinInfo(uint32_t windowNumber, uint32_t paneId, const QWidget* window, uint32_t viewId,
                       uint32_t secondId);
// Removes a record: 0; -1 for an empty table or number -1; stNotFound when the
// number is not in the table.
statusCode wmRemoveWindow(uint32_t windowNumber);
// Closes a record's window through its module (by window number, else by
// pane id): 0, -1 when absent. Only the inspector's record leaves the table
// here, unless its module refuses (edits it could not save): that status,
// and the record stays; the others leave when their window reports its end
// (app event 32797).
statusCode wmCloseWindow(uint32_t windowNumber, uint32_t paneId);
// Every record, in table order (copies).
std::vector<wmWinInfo> wmAllWindows();
// Changes a record in place through f (no record: false). For the window
// manager's own modules (panes, dispatch, token delivery).
template <class F>
bool wmUpdateWindow(uint32_t windowNumber, F&& f);
wmWinInfo* wmRecordForUpdate(uint32_t windowNumber);  // valid until the table changes
// Points the record at its view: an object that is both a QObject and a
// wmView (the token views' windows, the panes' views). 0, -1 without the record.
template <class V>
statusCode wmSetView(uint32_t windowNumber, V* view) {
  return wmUpdateWindow(windowNumber, [&](wmWinInfo& r) {
    r.viewObject = static_cast<QObject*>(view);
    r.view = static_cast<wmView*>(view);
  }) ? stOk : stFail;
}

// ---- the active view --------------------------------------------------------------------

// Makes a view current: it becomes the last activated view; a docked window
// becomes the active view, and a docked token list or find window (by its
// result list) the active list. Returns 0, -1 for an unknown view.
statusCode wmActivateView(uint32_t viewId);
uint32_t wmActiveView();
uint32_t wmActiveList();
uint32_t wmLastActivatedView();
// What the user has selected in the active view (see the routine). A single
// result token goes to *outToken when given, else into *outList; the list's
// selected tokens go to *outList, the first to *outToken, the summary to
// *outSelection; *outViewId gets the view reported. Returns 0.
statusCode wmCurrentToken(std::vector<Token>* outList, Token* outToken, bool fallback, tlvSelection* outSelection,
                          uint32_t* outViewId);
// The selection summary of the active view (a list's, else the catalog tree's).
statusCode wmCurrentSelection(tlvSelection* out);

// ---- the state beside the table -----------------------------------------------------

uint8_t wmSlotEmpty(uint32_t slot);
void wmSetSlotEmpty(uint32_t slot, uint8_t empty);
uint8_t wmInspectorDocked();
uint8_t wmFindDocked();
void wmSetInspectorDocked(uint8_t docked);
void wmSetFindDocked(uint8_t docked);
uint8_t wmProgramHidden();
void wmSetProgramHidden(uint8_t hidden);

// ---- accessors (window number first when given, else pane id) ---------------------

QWidget* wmWindowHandle(uint32_t windowNumber, uint32_t paneId);
QWidget* wmPaneWindowHandle(uint32_t paneId, uint32_t windowNumber);
int64_t wmWindowOfPane(uint32_t viewId, uint32_t paneId);  // -1 when absent
int64_t wmViewId(uint32_t windowNumber, uint32_t paneId);  // -1 when absent
int64_t wmPaneViewId(uint32_t paneId);                     // -1 when absent
Token wmPaneToken(uint32_t paneId, uint32_t viewId);
uint8_t wmIsDocked(const QWidget* window, uint32_t paneId, uint32_t viewId);
uint8_t wmWindowShown(uint32_t windowNumber, uint32_t paneId);
uint8_t wmPaneShown(const QWidget* window, uint32_t paneId);
uint8_t wmShownInSlot(uint32_t windowNumber, uint32_t paneId, uint32_t slot);
uint8_t wmFindDockedShown();
uint8_t wmDuplicatesPaneExists();
uint32_t wmWindowInSlot(uint32_t slot);
Token wmPaneFirstSelected(uint32_t paneId, uint32_t viewId);
statusCode wmPanePosition(uint32_t paneId, double* latitude, double* longitude, double* third);

template <class F>
bool wmUpdateWindow(uint32_t windowNumber, F&& f) {
  wmWinInfo* r = wmRecordForUpdate(windowNumber);
  if (!r) return false;
  f(*r);
  return true;
}
