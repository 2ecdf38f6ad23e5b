/*
 * Keeps one process-wide table of the windows on screen, with the active view, the empty slots and
 * the docked flags beside it. wmInit resets this state, wmAddWindow appends records, and nearly
 * all accessors go through wmGetWinInfo, which hands out copies; wmRecordForUpdate alone gives a
 * pointer into the table. Focus changes and wmActivateView choose the active view, from which
 * wmCurrentToken and wmCurrentSelection start, asking the view itself for its selection. Nothing
 * is locked, so the table belongs to the UI thread.
 */
#include "views/window/windowManager.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <cassert>

#include "core/upcalls.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "views/window/windowLayout.h"
#include "views/window/wmDispatch.h"
#include "views/window/wmHistory.h"

namespace {

// The pane table, one row per pane id from 98754 to 98771.
constexpr std::array<wmPaneInfo, 18> kPanes{{
    {paneCatalogTree, vkTokenTree, slotCatalogTree, 0, 0, 0, 0},
    {paneItemList, vkTokenList, slotCentre, 0, 0, 0, 0},
    {paneFind, vkFindWindow, slotCentre, 39921, 40074, prfFindIsOpen, prfFindIsDocked},
    {paneInspector, vkInspector, slotInspector, 40024, 40073, prfInspectorIsOpen, prfInspectorIsDocked},
    {paneCollections, vkTokenTree, slotCollections, 40163, 0, prfCollectionsIsOpen, 0},
    {paneRorOdoved, vkRorOdoved, slotOwnWindow, 40042, 0, prfRorOdovedIsOpen, 0},
    {paneMap, vkMap, slotMap, 40067, 0, prfMapInspectorIsOpen, 0},
    {paneToolbar, vkToolbar, slotToolbar, 0, 0, 0, 0},
    {paneStatusBar, vkStatusBar, slotStatusBar, 0, 0, 0, 0},
    {paneReserved, vkFindWindow, slotOwnWindow, 0, 0, 0, 0},
    {paneInfoBar, vkInfoBar, slotInfoBar, 0, 0, 0, 0},
    {paneListExplorer, vkExplorer, slotOwnWindow, 0, 0, 0, 0},
    {paneDuplicates, vkTokenTree, slotCentre, 40099, 0, 0, 0},
    {paneKeywords, vkKeywords, slotOwnWindow, 40121, 0, prfKeywordsIsOpen, 0},
    {paneDisplayFilter, vkDisplayFilter, slotFilter, 40134, 0, prfDisplayFilterIsOpen, 0},
    {panePeople, vkPeople, slotOwnWindow, 40143, 0, prfPeopleIsOpen, 0},
    {panePresets, vkPresets, slotOwnWindow, 40146, 0, prfPresetsIsOpen, 0},
    {paneAnnotations, vkAnnotations, slotOwnWindow, 40151, 0, prfAnnotationsIsOpen, 0},
}};

struct windowState {
  std::vector<wmWinInfo> table;  // ascending window numbers
  uint32_t nextNumber = wmFirstWindowNumber;
  // Turns null by itself when the main window is deleted, so wmMainWindow never returns a dangling
  // pointer.
  QPointer<QWidget> mainWindow;
  uint32_t activeView = 0;
  // Outlives a change to a tree: with list 7 active, activating tree 3 makes activeView 3 and
  // leaves this at 7.
  uint32_t activeList = 0;
  // Set for windows of their own too, which never become activeView.
  uint32_t lastActivated = 0;
  std::array<uint8_t, wmSlotCount + 1> slotEmpty{};  // [1..10]
  uint8_t inspectorDocked = 0;
  uint8_t findDocked = 0;
  uint8_t programHidden = 0;
};

// Built on the first call, so it doesn't depend on the order in which static objects are
// initialised.
windowState& state() {
  static windowState s;
  return s;
}

// Checks nothing in builds with NDEBUG, where keeping to the UI thread is up to the callers.
void assertUiThread() { assert(shellUp().onUiThread()); }

// Both 0 and wmNoNumber stand for an argument left out.
bool given(uint32_t id) { return id != 0 && id != wmNoNumber; }

// Position of a window number in the table, or -1.
int64_t positionOf(uint32_t windowNumber) {
  auto& t = state().table;
  // The binary search relies on ascending numbers: wmAddWindow appends growing ones and
  // wmRemoveWindow erases without reordering.
  auto it = std::lower_bound(t.begin(), t.end(), windowNumber,
                             [](const wmWinInfo& r, uint32_t n) { return r.windowNumber < n; });
  return it != t.end() && it->windowNumber == windowNumber ? it - t.begin() : -1;
}

// The record an accessor reads: by window number when given, else by pane id.
wmWinInfo byNumberOrPane(uint32_t windowNumber, uint32_t paneId) {
  // A given number that is not in the table yields an empty record; the pane id is not tried after
  // it.
  return wmGetWinInfo(given(windowNumber) ? windowNumber : 0, paneId, nullptr, 0, 0);
}

Token emptyToken() { return Token{}; }

// Decides in wmCurrentToken whose token stands in for an empty list selection: kind 9 passes and
// the window's own token is used, while 0 or 10 fails and the catalog tree's is taken.
bool kindIsShownDirectly(uint16_t kind) {
  return (kind >= 1 && kind <= 9) || kind == 44 || kind == 55 || kind == 66 || kind == 77 || kind == 78 ||
         (kind >= 84 && kind <= 88) || (kind >= 97 && kind <= 99);
}

Token treeSelectedToken(const wmWinInfo& tree) {
  wmView* v = wmViewOf(tree);
  return v ? v->selectedToken() : emptyToken();
}

// A list's selection summary, or a find window's results'.
statusCode listSelection(const wmWinInfo& list, tlvSelection* out) {
  *out = tlvSelection{};
  // The summary is already cleared here, so callers that ignore the status still see an empty
  // selection when there is no view.
  wmView* v = wmViewOf(list);
  return v ? v->selectionOf(out) : statusCode(stNotFound);
}

// A tree's selection as a summary: its selected token, count 1.
tlvSelection treeSelection(const wmWinInfo& tree) {
  tlvSelection s;
  s.first = treeSelectedToken(tree);
  // Kind 0 means that nothing is selected, and then the list of tokens stays empty.
  if (s.first.kind != 0) {
    s.count = 1;
    s.tokens.push_back(s.first);
  }
  return s;
}

wmWinInfo catalogTree() { return wmGetWinInfo(0, paneCatalogTree, nullptr, 0, 0); }

}  // namespace

// ---- the pane table -------------------------------------------------------------------

const wmPaneInfo* wmPaneTableRow(uint32_t paneId) {
  if (paneId < wmFirstPaneId || paneId > wmLastPaneId) return nullptr;
  // Rows are found by position, not by searching for the id, so kPanes must stay in id order
  // without gaps: 98754 is row 0 and 98771 row 17.
  return &kPanes[paneId - wmFirstPaneId];
}

uint32_t wmPaneDefaultSlot(uint32_t paneId) {
  const wmPaneInfo* row = wmPaneTableRow(paneId);
  return row ? row->defaultSlot : 0;
}

uint8_t wmPaneReceivesBroadcasts(uint32_t paneId) {
  // Any other id gives 1, even one outside the pane table.
  return paneId == paneMap || paneId == paneToolbar || paneId == paneStatusBar || paneId == paneInfoBar ? 0 : 1;
}

// ---- operations ------------------------------------------------------------------------

// ---- the table -------------------------------------------------------------------------

namespace {
// A docked list or tree that takes the keyboard focus becomes the active
// view, so the menu bar's commands and their keys act where the user types.
void activateOnFocus(QWidget*, QWidget* now) {
  // The focus usually lands on a child, such as an editor inside a list, so the search climbs the
  // parents until one is a registered window; the nearest wins. When the focus leaves the program,
  // now is null and the active view stays as it was.
  for (QWidget* w = now; w; w = w->parentWidget())
    for (const wmWinInfo& r : state().table)
      if (r.window == w && (r.viewKind == vkTokenList || r.viewKind == vkTokenTree)) {
        wmActivateView(r.viewId);
        return;
      }
}
}  // namespace

statusCode wmInit(QWidget* mainWindow) {
  assertUiThread();
  wmConnectEvents();
  // Runs on the first wmInit only. Later calls would otherwise connect again and activate the view
  // several times per focus change.
  static const bool focusFollowed = [] {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
      QObject::connect(app, &QApplication::focusChanged, app, activateOnFocus);
    return true;
  }();
  (void)focusFollowed;
  windowState& s = state();
  s.table.clear();
  s.table.reserve(10);
  // Numbering starts over, so a window number kept from before this call may now name a different
  // window.
  s.nextNumber = wmFirstWindowNumber;
  s.mainWindow = mainWindow;
  s.activeView = s.activeList = s.lastActivated = 0;
  s.slotEmpty.fill(0);
  s.inspectorDocked = optGetBool(prfInspectorIsDocked) ? 1 : 0;
  s.findDocked = optGetBool(prfFindIsDocked) ? 1 : 0;
  s.programHidden = 0;
  // Comes last, when the table is empty and the flags are already read from the options.
  wmLayoutInit(mainWindow);
  return stOk;
}

statusCode wmFree() {
  assertUiThread();
  windowState& s = state();
  // Swapping with a temporary frees the memory too, which clear() would keep. The widgets
  // themselves are neither closed nor deleted here.
  std::vector<wmWinInfo>().swap(s.table);
  s.mainWindow = nullptr;
  s.activeView = s.activeList = s.lastActivated = 0;
  wmHistoryFree();
  return stOk;
}

QWidget* wmMainWindow() { return state().mainWindow.data(); }

uint32_t wmAddWindow(uint32_t viewKind, uint32_t paneId, uint32_t dockSlot, QWidget* window, uint32_t viewId,
                     uint8_t receivesBroadcasts, uint32_t secondId) {
  assertUiThread();
  windowState& s = state();
  wmWinInfo r;
  r.viewKind = viewKind;
  r.paneId = paneId;
  r.dockSlot = dockSlot;
  r.window = window;
  r.viewId = viewId;
  r.secondId = secondId;
  r.receivesBroadcasts = receivesBroadcasts;
  // Derived from the slot alone: everything outside slotOwnWindow counts as docked, whatever the
  // docking options say.
  r.docked = dockSlot != slotOwnWindow ? 1 : 0;
  r.windowNumber = s.nextNumber++;
  s.table.push_back(r);  // numbers only grow: the table stays in order
  return r.windowNumber;
}

// Replaces all four values together, so a 0 passed for one of them clears it. wmAddWindow doesn't
// fill them from the pane table.
statusCode wmSetWinCommands(uint32_t windowNumber, uint16_t menuCommand, uint16_t dockCommand, uint16_t shownOption,
                            uint16_t dockedOption) {
  wmWinInfo* r = wmRecordForUpdate(windowNumber);
  if (!r) return stFail;
  r->menuCommand = menuCommand;
  r->dockCommand = dockCommand;
  r->shownOption = shownOption;
  r->dockedOption = dockedOption;
  return stOk;
}

wmWinInfo wmGetWinInfo(uint32_t windowNumber, uint32_t paneId, const QWidget* window, uint32_t viewId,
                       uint32_t secondId) {
  assertUiThread();
  auto& t = state().table;
  // A window number decides alone, and the other arguments are then not looked at.
  if (given(windowNumber)) {
    int64_t at = positionOf(windowNumber);
    return at < 0 ? wmWinInfo{} : t[at];
  }
  // A given handle, view id or second id decides alone; the pane id, which
  // several explorer windows share, only when none of them is given. The
  // duplicates pane's id names its docked tree: its tree explorer windows
  // are found by their handle or ids only.
  bool byKey = window != nullptr || given(viewId) || given(secondId);
  const wmWinInfo* found = nullptr;
  for (const wmWinInfo& r : t) {
    bool match;
    if (byKey)
      match = (window && r.window && r.window.data() == window) || (given(viewId) && r.viewId == viewId) ||
              (given(secondId) && r.secondId == secondId);
    else
      match = paneId != 0 && r.paneId == paneId && !(paneId == paneDuplicates && r.viewKind == vkExplorer);
    // The loop goes on after a match, so the window added last wins: with windows 3 and 5 both
    // showing the pane, 5 is returned.
    if (match) found = &r;
  }
  return found ? *found : wmWinInfo{};
}

// Only the record goes: the widget is not closed, and activeView and activeList keep their ids.
// Pointers from wmRecordForUpdate are no longer valid afterwards.
statusCode wmRemoveWindow(uint32_t windowNumber) {
  assertUiThread();
  auto& t = state().table;
  if (t.empty() || windowNumber == wmNoNumber) return stFail;
  int64_t at = positionOf(windowNumber);
  if (at < 0) return stNotFound;
  t.erase(t.begin() + at);
  return stOk;
}

statusCode wmCloseWindow(uint32_t windowNumber, uint32_t paneId) {
  // A copy, so it stays valid even if the table changes while the view closes.
  wmWinInfo r = byNumberOrPane(windowNumber, paneId);
  if (!wmPresent(r)) return stFail;
  switch (r.viewKind) {
    case vkToolbar:
    case vkStatusBar:
    case vkInfoBar:
    case vkDisplayFilter:
    case vkAnnotations:
      return stOk;  // not closed here
    default:
      break;
  }
  wmView* v = wmViewOf(r);
  // The result matters for the inspector only; the other kinds report stOk whatever their view
  // answered, and their records are not removed here.
  const statusCode closed = v ? v->closeView() : stOk;
  if (r.viewKind == vkInspector) {
    // The inspector stays when it would lose edits it could not save.
    if (closed == stCancelled) return closed;
    wmRemoveWindow(r.windowNumber);
  }
  return stOk;
}

// Returns a copy, so a caller can close or remove windows while going through it.
std::vector<wmWinInfo> wmAllWindows() {
  assertUiThread();
  return state().table;
}

// The pointer holds only until the next wmAddWindow or wmRemoveWindow, which may move the records.
// windowNumber must not be changed through it, as the search depends on its order.
wmWinInfo* wmRecordForUpdate(uint32_t windowNumber) {
  assertUiThread();
  int64_t at = positionOf(windowNumber);
  return at < 0 ? nullptr : &state().table[at];
}

// ---- the active view --------------------------------------------------------------------

statusCode wmActivateView(uint32_t viewId) {
  // An id of 0 counts as not given and, with no pane id either, matches nothing, so the call fails
  // without changing the state.
  wmWinInfo r = wmGetWinInfo(0, 0, nullptr, viewId, 0);
  if (!wmPresent(r)) return stFail;
  windowState& s = state();
  s.lastActivated = viewId;
  if (!r.docked) return stOk;
  s.activeView = viewId;
  // A find window's list is its result list, whose id is in secondId; a plain list is its own.
  if (r.viewKind == vkFindWindow)
    s.activeList = r.secondId;
  else if (r.viewKind == vkTokenList)
    s.activeList = viewId;
  return stOk;
}

uint32_t wmActiveView() { return state().activeView; }
uint32_t wmActiveList() { return state().activeList; }
uint32_t wmLastActivatedView() { return state().lastActivated; }

// An active list or find window fills every output asked for. A tree, another kind of view or the
// fallback gives one token, which goes to outToken, or to outList only if outToken is null;
// outSelection is then left untouched.
statusCode wmCurrentToken(std::vector<Token>* outList, Token* outToken, bool fallback, tlvSelection* outSelection,
                          uint32_t* outViewId) {
  uint32_t active = state().activeView;
  wmWinInfo r = given(active) ? wmGetWinInfo(0, 0, nullptr, active, 0) : wmWinInfo{};
  if (outViewId) *outViewId = wmPresent(r) ? r.viewId : 0;
  Token result{};
  uint32_t listId = 0;
  if (r.viewKind == vkTokenTree) {
    result = treeSelectedToken(r);
  } else if (r.viewKind == vkTokenList || r.viewKind == vkFindWindow) {
    listId = r.viewKind == vkFindWindow ? r.secondId : r.viewId;
    if (r.viewKind == vkFindWindow && outViewId) *outViewId = listId;
    // The list's own current token: the find window's result list has a record
    // only inside its find window, so its token is the find window's.
    tlvSelection sel;
    listSelection(r, &sel);
    // Without fallback an empty selection is returned as it is, with count 0 and an empty token.
    if (sel.count == 0 && fallback) {
      if (kindIsShownDirectly(r.token.kind))
        result = r.token;
      else
        result = treeSelectedToken(catalogTree());
    } else {
      if (outList) *outList = sel.tokens;
      if (outToken) *outToken = sel.first;
      // Moved from last, after its tokens and first token have been copied out.
      if (outSelection) *outSelection = std::move(sel);
      return stOk;
    }
  }
  if (outToken)
    *outToken = result;
  else if (outList)
    *outList = std::vector<Token>{result};
  // Still stOk when nothing is selected: outList then holds one empty token, so callers have to
  // check its kind rather than the list's length.
  return stOk;
}

statusCode wmCurrentSelection(tlvSelection* out) {
  if (!out) return stFail;
  *out = tlvSelection{};
  uint32_t active = state().activeView;
  wmWinInfo r = given(active) ? wmGetWinInfo(0, 0, nullptr, active, 0) : wmWinInfo{};
  if (r.viewKind == vkTokenTree) {
    *out = treeSelection(r);
  } else if (r.viewKind == vkTokenList || r.viewKind == vkFindWindow) {
    listSelection(r, out);
    // Falls back to the catalog tree whenever the list has no first token. Unlike wmCurrentToken
    // it needs no flag and never uses the window's own token.
    if (out->first.kind == 0) *out = treeSelection(catalogTree());
  }
  return stOk;
}

// ---- the state beside the table -----------------------------------------------------

uint8_t wmSlotEmpty(uint32_t slot) { return slot >= 1 && slot <= wmSlotCount ? state().slotEmpty[slot] : 0; }
void wmSetSlotEmpty(uint32_t slot, uint8_t empty) {
  // Slots run from 1 to wmSlotCount; other numbers are ignored here and read as not empty.
  if (slot >= 1 && slot <= wmSlotCount) state().slotEmpty[slot] = empty ? 1 : 0;
}
uint8_t wmInspectorDocked() { return state().inspectorDocked; }
uint8_t wmFindDocked() { return state().findDocked; }
// Changes the flag in memory only; the option that wmInit reads it from is not written.
void wmSetInspectorDocked(uint8_t docked) { state().inspectorDocked = docked ? 1 : 0; }
void wmSetFindDocked(uint8_t docked) { state().findDocked = docked ? 1 : 0; }
uint8_t wmProgramHidden() { return state().programHidden; }
void wmSetProgramHidden(uint8_t hidden) { state().programHidden = hidden ? 1 : 0; }

// ---- accessors --------------------------------------------------------------------------

QWidget* wmWindowHandle(uint32_t windowNumber, uint32_t paneId) {
  return byNumberOrPane(windowNumber, paneId).window.data();
}

QWidget* wmPaneWindowHandle(uint32_t paneId, uint32_t windowNumber) { return wmWindowHandle(windowNumber, paneId); }

// The view id decides when given, and the pane id only when it is 0. The wider return type leaves
// room for -1 beside all window numbers.
int64_t wmWindowOfPane(uint32_t viewId, uint32_t paneId) {
  wmWinInfo r = wmGetWinInfo(0, paneId, nullptr, viewId, 0);
  return wmPresent(r) ? int64_t(r.windowNumber) : -1;
}

int64_t wmViewId(uint32_t windowNumber, uint32_t paneId) {
  wmWinInfo r = byNumberOrPane(windowNumber, paneId);
  return wmPresent(r) ? int64_t(r.viewId) : -1;
}

int64_t wmPaneViewId(uint32_t paneId) { return wmViewId(0, paneId); }

Token wmPaneToken(uint32_t paneId, uint32_t viewId) {
  wmWinInfo r = wmGetWinInfo(0, paneId, nullptr, viewId, 0);
  return wmPresent(r) ? r.token : emptyToken();
}

uint8_t wmIsDocked(const QWidget* window, uint32_t paneId, uint32_t viewId) {
  wmWinInfo r = wmGetWinInfo(0, paneId, window, viewId, 0);
  return wmPresent(r) ? r.docked : 0;
}

uint8_t wmWindowShown(uint32_t windowNumber, uint32_t paneId) {
  wmWinInfo r = byNumberOrPane(windowNumber, paneId);
  // Goes by the record's hidden flag, not by whether the widget is visible on screen.
  return wmPresent(r) && !r.hidden ? 1 : 0;
}

uint8_t wmPaneShown(const QWidget* window, uint32_t paneId) {
  wmWinInfo r = wmGetWinInfo(0, paneId, window, 0, 0);
  return wmPresent(r) && !r.hidden ? 1 : 0;
}

uint8_t wmShownInSlot(uint32_t windowNumber, uint32_t paneId, uint32_t slot) {
  wmWinInfo r = byNumberOrPane(windowNumber, paneId);
  return wmPresent(r) && !r.hidden && r.dockSlot == slot ? 1 : 0;
}

uint8_t wmFindDockedShown() { return wmShownInSlot(0, paneFind, slotCentre); }

uint8_t wmDuplicatesPaneExists() { return wmPresent(wmGetWinInfo(0, paneDuplicates, nullptr, 0, 0)) ? 1 : 0; }

// Takes the first match, thus the lowest window number, where wmGetWinInfo takes the last. It
// returns 0 when the slot has no shown window.
uint32_t wmWindowInSlot(uint32_t slot) {
  assertUiThread();
  for (const wmWinInfo& r : state().table)
    if (r.dockSlot == slot && !r.hidden) return r.windowNumber;
  return 0;
}

Token wmPaneFirstSelected(uint32_t paneId, uint32_t viewId) {
  wmWinInfo r = wmGetWinInfo(0, paneId, nullptr, viewId, 0);
  if (!wmPresent(r)) return emptyToken();
  if (r.viewKind == vkTokenTree) return treeSelectedToken(r);
  if (r.viewKind == vkTokenList || r.viewKind == vkFindWindow) {
    tlvSelection sel;
    listSelection(r, &sel);
    return sel.first;
  }
  return emptyToken();
}

statusCode wmPanePosition(uint32_t paneId, double* latitude, double* longitude, double* third) {
  double lat = 0, lon = 0, thr = 0;
  statusCode st = stFail;
  wmWinInfo r = wmGetWinInfo(0, paneId, nullptr, 0, 0);
  // Only these two panes are asked, and only while shown; otherwise the status stays stFail.
  if ((paneId == paneRorOdoved || paneId == paneMap) && wmPresent(r) && !r.hidden) {
    if (wmView* v = wmViewOf(r)) st = v->positionOf(&lat, &lon, &thr);
    // Drops what a failing view may have written part of the way, so the outputs are all set or
    // all 0.
    if (st != stOk) lat = lon = thr = 0;
  }
  if (latitude) *latitude = lat;
  if (longitude) *longitude = lon;
  if (third) *third = thr;
  return st;
}
