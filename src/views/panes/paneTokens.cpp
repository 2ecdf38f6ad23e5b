/*
 * Brings tokens and item lists into the panes and windows the window manager keeps records of. The
 * window routines look up a record by window number, pane or view id, branch on its view kind and
 * hand the work to the list, tree, info bar or shell. wmFillList is the main path: it stores the
 * layout being left, applies the new one, updates the record, the catalog marks and the history,
 * then fills the list. Looked-up records are local values, so lasting changes go through
 * wmUpdateWindow.
 */
#include "views/panes/paneTokens.h"

#include "catalogmedia/itemPositions.h"
#include "core/log.h"
#include "database/dbCodes.h"
#include "database/database.h"
#include "database/tokenEngine.h"
#include "frame/explorerWindows/explorerWindows.h"
#include "frame/infoBar/infoBar.h"
#include "frame/mainMenu/mainMenuState.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsSave.h"
#include "search/findEngine.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenListLook.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "views/token/tokenTreeView.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"
#include "views/window/wmHistory.h"

#include <QTreeView>
#include <cstring>
#include <iterator>
#include <map>

namespace {

wmWinInfo recordOf(uint32_t paneId, uint32_t viewId) {
  return paneId ? wmGetWinInfo(0, paneId, nullptr, 0, 0) : wmGetWinInfo(0, 0, nullptr, viewId, 0);
}

// Whether two lists of records hold the same bytes.
bool sameRecords(const DA& a, const DA& b) {
  // Element sizes matter only when there are elements, so two empty lists are equal whatever their
  // sizes.
  if (a.count != b.count || (a.count && a.elementSize != b.elementSize)) return false;
  for (uint64_t i = 0; i < a.count; ++i)
    if (memcmp(memAtDA(&a, i), memAtDA(&b, i), a.elementSize) != 0) return false;
  return true;
}

// The catalogs the lists show the contents of: each list holds the shown
// mark of its catalog (catUseShown) once, and the mark goes only when the
// last list showing that catalog moves on, so that the memory quota passes
// over every catalog still shown.
struct shownCatalogs {
  std::map<uint32_t, uint32_t> heldBy;  // list id -> catalog id
  std::map<uint32_t, uint32_t> lists;   // catalog id -> lists showing it
};
// One set for the process, built on first use. showCatalogIn and letGo change it;
// wmListsShowingCatalog only reads it.
shownCatalogs& shown() {
  static shownCatalogs s;
  return s;
}

// Updates both maps together, so that lists[c] stays equal to the number of heldBy entries naming
// c. With two lists on catalog 7, the first call lowers its count to 1 and keeps the mark; the
// second reaches 0, removes the entry and takes the mark off.
void letGo(shownCatalogs& s, std::map<uint32_t, uint32_t>::iterator held) {
  // Copied first, because the erase below invalidates held.
  const uint32_t old = held->second;
  s.heldBy.erase(held);
  if (--s.lists[old] == 0) {
    s.lists.erase(old);
    dbCatSetUse(old, false, catUseShown);
  }
}

// Gives listId the mark of the container's catalog in place of the one it held. A list holds at
// most one, and filling it again from the same catalog changes nothing.
void showCatalogIn(uint32_t listId, const Token& container) {
  shownCatalogs& s = shown();
  // Lists that ended give back what they held.
  for (auto it = s.heldBy.begin(); it != s.heldBy.end();) {
    // Taken now, since letGo may erase the current entry and with it the iterator.
    auto next = std::next(it);
    if (it->first != listId && !tlvRecordOf(it->first)) letGo(s, it);
    it = next;
  }
  // For both kinds id2 is used as the catalog's id; any other container leaves the list without a
  // mark.
  const bool catalog = container.kind == tokenKindCatalog || container.kind == tokenKindItem;
  const auto held = s.heldBy.find(listId);
  if (held != s.heldBy.end() && catalog && held->second == container.id2) return;
  if (held != s.heldBy.end()) letGo(s, held);
  if (!catalog) return;
  s.heldBy[listId] = container.id2;
  ++s.lists[container.id2];
  dbCatSetUse(container.id2, true, catUseShown);
}

// True for a token list or explorer window whose list record still exists; a find window's results
// do not count here.
bool isList(const wmWinInfo& r) {
  return wmPresent(r) && (r.viewKind == vkTokenList || r.viewKind == vkExplorer) && tlvRecordOf(r.viewId);
}

}  // namespace

statusCode wmSetPaneToken(const Token& t, uint32_t paneId, uint32_t viewId, bool infoBar) {
  wmWinInfo r = recordOf(paneId, viewId);
  if (!wmPresent(r)) return stFail;
  wmUpdateWindow(r.windowNumber, [&](wmWinInfo& rec) { rec.token = t; });
  // An explorer window's caption and icon follow its token.
  if (r.viewKind == vkExplorer) dspExplorerSetToken(r.secondId, t);
  // The inner call passes false, so this goes one level deep, and its result replaces the pane's.
  if (infoBar) return wmSetPaneToken(t, paneInfoBar, 0, false);
  return stOk;
}

// Fills the view only: the record's token, the layout options and the catalog marks are not
// changed here, unlike in wmFillList.
statusCode wmShowTokenList(const DA* tokens, uint32_t paneId) {
  wmWinInfo r = wmGetWinInfo(0, paneId, nullptr, 0, 0);
  if (!wmPresent(r)) return stFail;
  switch (r.viewKind) {
    case vkTokenTree:
      return ttvDspList(r.viewId, tokens, false, true, false, false) == stOk ? stOk : statusCode{stFail};
    case vkTokenList:
      return tlvSetItems(r.viewId, tokens, nullptr, false, true) == stOk ? stOk : statusCode{stFail};
    default:
      return stFail;
  }
}

statusCode wmSaveListColumns(uint32_t windowNumber, uint32_t paneId) {
  return wmStoreListLayout(windowNumber, paneId, nullptr);
}

// Writes to the options only what differs from them and reports that through changed, so that
// wmFillList can skip optSave when nothing differs. A window number of 0 or wmNoNumber means the
// pane id decides; a view that is no token list gives stOk with changed false.
statusCode wmStoreListLayout(uint32_t windowNumber, uint32_t paneId, bool* changed) {
  if (changed) *changed = false;
  wmWinInfo r = windowNumber && windowNumber != wmNoNumber ? wmGetWinInfo(windowNumber, 0, nullptr, 0, 0)
                                                          : wmGetWinInfo(0, paneId, nullptr, 0, 0);
  if (!wmPresent(r)) return stFail;
  if (r.viewKind != vkTokenList) return stOk;
  tlvRecord* list = tlvRecordOf(r.viewId);
  if (!list) return stNotFound;
  tlvReadColumns(r.viewId);
  bool differs = false;
  // An empty column set is not stored, so it cannot overwrite a saved layout.
  if (r.columnLayoutOption && list->columns.count) {
    DA stored{};
    optGetList(&stored, r.columnLayoutOption);
    differs = !sameRecords(stored, list->columns);
    memFreeDA(&stored);
    if (differs) optSetList(r.columnLayoutOption, list->columns);
  }
  // Only the item list keeps its view mode and display mode; other lists store just their columns.
  if (r.paneId == paneItemList) {
    if (r.viewModeOption && optGetInt(r.viewModeOption) != list->viewMode) {
      optSetInt(r.viewModeOption, list->viewMode);
      differs = true;
    }
    if (optGetInt(prfMainWndDisplayMode) != list->displayMode) {
      optSetInt(prfMainWndDisplayMode, list->displayMode);
      differs = true;
    }
  }
  if (changed) *changed = differs;
  return stOk;
}

statusCode wmFillList(uint32_t paneId, const Token& container, const DA* items, uint16_t columnOption,
                      uint16_t viewModeOption, int32_t pictureSize, bool force, bool history, uint32_t viewId,
                      bool refreshStatus) {
  wmWinInfo r = recordOf(paneId, viewId);
  if (!isList(r)) return stFail;
  const uint32_t listId = r.viewId;
  // A valid container other than the record's token, or force, counts as new contents with their
  // own layout. Otherwise the list is only refilled, and columns, view mode, record, marks and
  // history stay as they are.
  const bool fresh = force || (tokenIsValidKind(container) && tokenCompare(container, r.token) != 0);
  if (fresh) {
    tlvClear(listId, false, pictureSize >= 0, pictureSize);
    // The settings are written when the layout about to be replaced differs
    // from what its options hold, not for every change of contents.
    bool changed = false;
    // Must come before the columns and the record change, since it compares the live list with the
    // options whose ids the record still holds. With force the live layout is not stored.
    if (!force && wmStoreListLayout(r.windowNumber, 0, &changed) == stOk && changed) optSave();
    // r was read before the update below, so this still compares with the container being left.
    // Between two containers of one kind with the same column option the live columns stay, unless
    // forced.
    const bool otherKind = container.kind != r.token.kind;
    if (columnOption && (otherKind || columnOption != r.columnLayoutOption || force)) {
      DA columns{};
      optGetList(&columns, columnOption);
      if (tlvSetColumns(listId, &columns) != stOk) logMsg(logDetail, "list columns not set", columnOption, listId, LOGSRC, __LINE__);
      memFreeDA(&columns);
    }
    if (viewModeOption && viewModeOption != r.viewModeOption) {
      wmApplyViewMode(optGetInt(viewModeOption), listId, 0);
      // The item list's mode shows in the main menu and on the toolbar.
      if (r.paneId == paneItemList) dspSetViewMode(optGetInt(viewModeOption), -1, true);
    }
    wmUpdateWindow(r.windowNumber, [&](wmWinInfo& rec) {
      // An option id of 0 means the caller names none, and the record keeps its own.
      if (columnOption) rec.columnLayoutOption = columnOption;
      if (viewModeOption) rec.viewModeOption = viewModeOption;
      rec.token = container;
    });
    showCatalogIn(listId, container);
    if (history) wmHistoryVisit(container);
    tlvSetItems(listId, items, &container, false, true);
  } else {
    tlvClear(listId, false, false, -1);
    tlvSetItems(listId, items, nullptr, false, true);
  }
  // An explorer in a window of its own leaves the status counts alone.
  if (refreshStatus && !(r.viewKind == vkExplorer && r.dockSlot == slotOwnWindow)) {
    uint64_t totals[4] = {};
    tlvGetTotals(listId, totals, nullptr);
    wmUpdateStatusCounts(int64_t(totals[1]), int64_t(totals[0]), -1);
  }
  return stOk;
}

namespace {

// Whether a find runs (the counts are the find's then): the find engine's
// count, or the find pane's own word.
bool findRuns() {
  if (fndeRunningFinds() > 0) return true;
  const wmWinInfo find = wmGetWinInfo(0, paneFind, nullptr, 0, 0);
  const wmPaneModule& m = wmPaneModuleOf(paneFind);
  return wmPresent(find) && m.running && m.running(find);
}

}  // namespace

void wmUpdateStatusCounts(int64_t count, int64_t size, int64_t unfiltered) {
  // A -1 for count or size asks for the numbers of the active list, or of the item list when the
  // active one has no record. While a find runs the values are passed on as given.
  if ((count == -1 || size == -1) && !findRuns()) {
    count = size = 0;
    unfiltered = -1;
    wmWinInfo r = wmGetWinInfo(0, 0, nullptr, wmActiveList(), 0);
    if (!wmPresent(r)) r = wmGetWinInfo(0, paneItemList, nullptr, 0, 0);
    uint64_t totals[4] = {};
    Token container{};
    if (wmPresent(r) &&
        tlvGetTotals(r.viewKind == vkFindWindow ? r.secondId : r.viewId, totals, &container) == stOk) {
      count = int64_t(totals[1]);
      size = int64_t(totals[0]);
    }
    // The display filter's total when it filters this container and holds more.
    const wmWinInfo filter = wmGetWinInfo(0, paneDisplayFilter, nullptr, 0, 0);
    const wmPaneModule& m = wmPaneModuleOf(paneDisplayFilter);
    if (wmPresent(filter) && !filter.hidden && m.unfilteredTotal) {
      // Shown only when the filter holds something back: with 40 listed and a total of 100
      // unfiltered becomes 100, with a total of 40 it stays -1.
      const int64_t total = m.unfilteredTotal(filter, container);
      if (total > count) unfiltered = total;
    }
  }
  wmShellUp().setStatusCounts(count, size, unfiltered);
}

// Uses find, as indexing the map would add an entry of 0 for a catalog no list shows.
uint32_t wmListsShowingCatalog(uint32_t catId) {
  const auto it = shown().lists.find(catId);
  return it == shown().lists.end() ? 0 : it->second;
}

void wmListShowsNothing(uint32_t listId) { showCatalogIn(listId, Token{}); }

namespace {

// The view's record: by its view id, a find window's by its result list too.
wmWinInfo viewRecord(uint32_t viewId) { return wmGetWinInfo(0, 0, nullptr, viewId, viewId); }

// The list a record shows: its own, a find window's results; 0 for none.
uint32_t listOf(const wmWinInfo& r) {
  if (!wmPresent(r)) return 0;
  if (r.viewKind == vkTokenList || r.viewKind == vkExplorer) return tlvRecordOf(r.viewId) ? r.viewId : 0;
  if (r.viewKind == vkFindWindow) return r.secondId;
  return 0;
}

}  // namespace

statusCode wmShowTokenIn(const Token& t, uint32_t paneId, bool add, bool select) {
  const wmWinInfo r = wmGetWinInfo(0, paneId, nullptr, 0, 0);
  if (!wmPresent(r)) return stFail;
  switch (r.viewKind) {
    case vkTokenTree: {
      // Without add the tree is emptied first. With add a token already in the tree is not added
      // again, only selected when select is set.
      if (!add) ttvClear(r.viewId);
      else if (treeRecord* tree = ttvRecordOf(r.viewId); tree && ttvFindTokenNode(*tree, t) != ttvNoNode) {
        if (select) ttvSelectNode(r.viewId, t);
        break;
      }
      ttvAddToken(r.viewId, t, tokenParent(t), true, false, select, true);
      break;
    }
    case vkTokenList:
      if (add) tlvAddToken(r.viewId, t, true);
      break;
    case vkInspector:
      wmShellUp().inspectorShow(t);
      break;
    case vkInfoBar:
      // The bar is filled and the token stored in its record, from which wmRefreshInfoBar fills it
      // again later.
      if (r.window) dspFillInfoBar(r.window, t);
      wmSetPaneToken(t, paneInfoBar, 0, false);
      break;
    default:
      break;
  }
  return stFail;
}

void wmRefreshInfoBar() {
  const wmWinInfo r = wmGetWinInfo(0, paneInfoBar, nullptr, 0, 0);
  if (wmPresent(r) && r.window) dspFillInfoBar(r.window, r.token);
}

statusCode wmRevealInTree(const Token& t, uint32_t windowNumber) {
  const wmWinInfo r = wmGetWinInfo(windowNumber, 0, nullptr, 0, 0);
  treeRecord* tree = wmPresent(r) && r.viewKind == vkTokenTree ? ttvRecordOf(r.viewId) : nullptr;
  const uint32_t node = tree ? ttvFindTokenNode(*tree, t) : ttvNoNode;
  // Also covers a missing tree, for which node was set to ttvNoNode, so tree is not null in the
  // second test.
  if (node == ttvNoNode || !tree->window) return stFail;
  const QModelIndex index = tree->nodes->indexOfNode(node);
  tree->window->scrollTo(index, QAbstractItemView::PositionAtTop);
  tree->window->expand(index);
  return stOk;
}

statusCode wmTokenToWindow(const Token& t, uint32_t windowNumber) {
  const wmWinInfo r = wmGetWinInfo(windowNumber, 0, nullptr, 0, 0);
  if (!wmPresent(r) || r.viewKind < vkTokenTree || r.viewKind > vkMap) return stFail;
  switch (r.viewKind) {
    case vkFindWindow:
      if (tlvRecord* results = tlvRecordOf(r.secondId); results && results->window) results->window->selectToken(t);
      break;
    case vkTokenTree:
    case vkTokenList:
      if (wmView* v = wmViewOf(r)) v->selectToken(t);
      break;
    case vkInspector:
      if (!r.hidden) wmShellUp().inspectorShow(t);
      break;
    case vkRorOdoved:
      if (!r.hidden && r.window) wmShellUp().rorOdovedShow(t, false);
      break;
    case vkMap:
      if (!r.hidden) {
        geoPosition at{};
        if (gpsGetItemPosition(t, &at) == stOk)
          wmShellUp().mapShow(true, at.latitude, at.longitude);
        else
          wmShellUp().mapShow(false, 0, 0);
      }
      break;
    default:
      break;
  }
  return stFail;
}

statusCode wmTokenToPane(const Token& t, uint32_t paneId) {
  const wmWinInfo r = wmGetWinInfo(0, paneId, nullptr, 0, 0);
  if (!wmPresent(r)) return stFail;
  return wmTokenToWindow(t, r.windowNumber);
}

statusCode wmClearWindow(uint32_t windowNumber) {
  const wmWinInfo r = wmGetWinInfo(windowNumber, 0, nullptr, 0, 0);
  if (!wmPresent(r)) return stFail;
  // The record's token is left alone here, so a later wmFillList with the same container takes the
  // refill path unless forced. listOf covers token lists, explorers and find results.
  if (r.viewKind == vkTokenTree) ttvClear(r.viewId);
  else if (r.viewKind == vkInspector) wmShellUp().inspectorClear();
  else if (r.viewKind == vkMap) wmShellUp().mapShow(false, 0, 0);
  else if (const uint32_t list = listOf(r)) tlvClear(list, false, false, -1);
  return stFail;
}

statusCode wmClearDuplicatesPane() {
  const wmWinInfo r = wmGetWinInfo(0, paneDuplicates, nullptr, 0, 0);
  if (!wmPresent(r)) return stFail;
  return wmClearWindow(r.windowNumber);
}

int64_t wmListIdOf(uint32_t viewId) {
  const wmWinInfo r = viewRecord(viewId);
  const uint32_t list = wmPresent(r) && (r.viewKind == vkTokenList || r.viewKind == vkFindWindow) ? listOf(r) : 0;
  return list ? int64_t(list) : -1;
}

int64_t wmListViewModeOf(uint32_t viewId) {
  const wmWinInfo r = viewRecord(viewId);
  if (!wmPresent(r) || (r.viewKind != vkTokenList && r.viewKind != vkFindWindow && r.viewKind != vkExplorer)) return -1;
  const tlvRecord* list = tlvRecordOf(listOf(r));
  // 0 stands for a list view whose list record is gone, -1 above for an unknown id or another kind
  // of view.
  return list ? int64_t(list->viewMode) : 0;
}

int64_t wmListLookOf(uint32_t viewId) {
  const wmWinInfo r = viewRecord(viewId);
  // Answered before listOf, which would turn a tree into -1.
  if (wmPresent(r) && r.viewKind == vkTokenTree) return 0;
  const uint32_t list = listOf(r);
  return list ? int64_t(tlvGetDisplayMode(list)) : -1;
}

statusCode wmApplyViewMode(uint32_t mode, uint32_t viewId, uint32_t paneId) {
  const wmWinInfo r = paneId ? wmGetWinInfo(0, paneId, nullptr, 0, 0) : viewRecord(viewId);
  if (const uint32_t list = listOf(r)) tlvSetViewMode(list, mode);
  return stFail;
}

namespace {

// A tree's node above or below the current one made current, as the user's
// arrow key would: forwards from no current node the first node.
statusCode stepTree(uint32_t treeId, bool previous) {
  treeRecord* tree = ttvRecordOf(treeId);
  if (!tree || !tree->window) return stFail;
  const QModelIndex current = tree->window->currentIndex();
  QModelIndex next;
  // Follows the rows as displayed, so children of a collapsed node are stepped over.
  if (current.isValid())
    next = previous ? tree->window->indexAbove(current) : tree->window->indexBelow(current);
  else if (!previous)
    next = tree->window->model()->index(0, 0);
  // Reached at either end, in an empty tree, or going back without a current node; the selection
  // then stays.
  if (!next.isValid()) return stFail;
  return ttvSelectNode(treeId, ttvNodeToken(*tree, tree->nodes->nodeOfIndex(next)));
}

}  // namespace

statusCode wmStepSelection(bool previous) {
  const wmWinInfo r = viewRecord(wmActiveView());
  return wmPresent(r) ? wmStepSelectionIn(previous, r.windowNumber) : statusCode{stFail};
}

statusCode wmStepSelectionIn(bool previous, uint32_t windowNumber) {
  const wmWinInfo r = wmGetWinInfo(windowNumber, 0, nullptr, 0, 0);
  if (!wmPresent(r)) return stFail;
  if (r.viewKind == vkTokenTree) return stepTree(r.viewId, previous);
  if (r.viewKind != vkTokenList && r.viewKind != vkFindWindow) return stFail;
  const uint32_t list = listOf(r);
  return list && tlvSelectAdjacent(list, previous) == stOk ? stOk : statusCode{stFail};
}

statusCode wmSelectAll(uint32_t windowNumber) {
  const wmWinInfo r = wmGetWinInfo(windowNumber, 0, nullptr, 0, 0);
  if (!wmPresent(r) || (r.viewKind != vkTokenList && r.viewKind != vkFindWindow)) return stFail;
  const uint32_t list = listOf(r);
  return list && tlvSelectAll(list, true, false, true) == stOk ? stOk : statusCode{stFail};
}

statusCode wmSelectAllInView(uint32_t viewId) {
  const wmWinInfo r = viewRecord(viewId);
  return wmPresent(r) ? wmSelectAll(r.windowNumber) : statusCode{stFail};
}

// Only the catalog tree's expanded nodes are remembered; other trees and views are passed over.
void wmSaveTreeState(uint32_t windowNumber) {
  const wmWinInfo r = wmGetWinInfo(windowNumber, 0, nullptr, 0, 0);
  if (!wmPresent(r) || r.viewKind != vkTokenTree || r.paneId != paneCatalogTree) return;
  if (wmView* v = wmViewOf(r)) v->rememberExpanded();
}
