#include "views/panes/paneTokens.h"

#include "core/log.h"
#include "database/dbCodes.h"
#include "database/database.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsSave.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenTreeView.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"

namespace {

wmWinInfo recordOf(uint32_t paneId, uint32_t viewId) {
  return paneId ? wmGetWinInfo(0, paneId, nullptr, 0, 0) : wmGetWinInfo(0, 0, nullptr, viewId, 0);
}

bool isList(const wmWinInfo& r) {
  return wmPresent(r) && (r.viewKind == vkTokenList || r.viewKind == vkExplorer) && tlvRecordOf(r.viewId);
}

}  // namespace

statusCode wmSetPaneToken(const Token& t, uint32_t paneId, uint32_t viewId, bool infoBar) {
  wmWinInfo r = recordOf(paneId, viewId);
  if (!wmPresent(r)) return stFail;
  wmUpdateWindow(r.windowNumber, [&](wmWinInfo& rec) { rec.token = t; });
  if (infoBar) return wmSetPaneToken(t, paneInfoBar, 0, false);
  return stOk;
}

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
  wmWinInfo r = windowNumber && windowNumber != wmNoNumber ? wmGetWinInfo(windowNumber, 0, nullptr, 0, 0)
                                                          : wmGetWinInfo(0, paneId, nullptr, 0, 0);
  if (!wmPresent(r)) return stFail;
  if (r.viewKind != vkTokenList) return stOk;
  tlvRecord* list = tlvRecordOf(r.viewId);
  if (!list) return stNotFound;
  tlvReadColumns(r.viewId);
  if (r.columnLayoutOption && list->columns.count) optSetList(r.columnLayoutOption, list->columns);
  if (r.paneId == paneItemList) {
    if (r.viewModeOption) optSetInt(r.viewModeOption, list->viewMode);
    optSetInt(prfMainWndDisplayMode, list->displayMode);
  }
  return stOk;
}

statusCode wmFillList(uint32_t paneId, const Token& container, const DA* items, uint16_t columnOption,
                      uint16_t viewModeOption, int32_t pictureSize, bool force, bool history, uint32_t viewId,
                      bool refreshStatus) {
  (void)history;  // the navigation history records the container once it exists
  wmWinInfo r = recordOf(paneId, viewId);
  if (!isList(r)) return stFail;
  const uint32_t listId = r.viewId;
  const bool fresh = force || (tokenIsValidKind(container) && tokenCompare(container, r.token) != 0);
  if (fresh) {
    if (r.token.kind == tokenKindCatalog || r.token.kind == tokenKindItem) dbCatSetUse(r.token.id2, false, catUseShown);
    tlvClear(listId, false, pictureSize >= 0, pictureSize);
    if (!force && wmSaveListColumns(r.windowNumber, 0) == stOk && r.columnLayoutOption) optSave();
    const bool otherKind = container.kind != r.token.kind;
    if (columnOption && (otherKind || columnOption != r.columnLayoutOption || force)) {
      DA columns{};
      optGetList(&columns, columnOption);
      if (tlvSetColumns(listId, &columns) != stOk) logMsg(logDetail, "list columns not set", columnOption, listId, LOGSRC, __LINE__);
      memFreeDA(&columns);
    }
    if (viewModeOption && viewModeOption != r.viewModeOption) tlvSetViewMode(listId, optGetInt(viewModeOption));
    wmUpdateWindow(r.windowNumber, [&](wmWinInfo& rec) {
      if (columnOption) rec.columnLayoutOption = columnOption;
      if (viewModeOption) rec.viewModeOption = viewModeOption;
      rec.token = container;
    });
    tlvSetItems(listId, items, &container, false, true);
  } else {
    tlvClear(listId, false, false, -1);
    tlvSetItems(listId, items, nullptr, false, true);
  }
  if (refreshStatus && !(r.viewKind == vkExplorer && r.dockSlot == slotOwnWindow)) {
    uint64_t totals[4] = {};
    tlvGetTotals(listId, totals, nullptr);
    wmUpdateStatusCounts(int64_t(totals[1]), int64_t(totals[0]), -1);
  }
  return stOk;
}

void wmUpdateStatusCounts(int64_t count, int64_t size, int64_t unfiltered) {
  if (count == -1 || size == -1) {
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
      const int64_t total = m.unfilteredTotal(filter, container);
      if (total > count) unfiltered = total;
    }
  }
  wmShellUp().setStatusCounts(count, size, unfiltered);
}
