/*
 * Finds the list behind a window or the window behind a list, and reads or sets the look; a find
 * window stands for its result list.
 */
#include "views/panes/paneLooks.h"

#include "views/token/tokenListLook.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenTreeView.h"
#include "views/window/windowManager.h"

namespace {

// The list id of the record's list: its own, or a find window's result list.
uint32_t listOf(const wmWinInfo& w) {
  if (w.viewKind == vkTokenList) return w.viewId;
  if (w.viewKind == vkFindWindow) return w.secondId;
  return 0;
}

}  // namespace

int32_t wmGetTableView(uint32_t windowNumber) {
  const wmWinInfo w = wmGetWinInfo(windowNumber, 0, nullptr, 0, 0);
  const uint32_t list = wmPresent(w) ? listOf(w) : 0;
  const uint32_t look = list ? tlvGetDisplayMode(list) : 0;
  // A look of 0 counts as none.
  return look ? int32_t(look) : -1;
}

statusCode wmApplyTableView(int32_t look, uint32_t windowNumber) {
  if (look != int32_t(tlvDisplayStandard) && look != int32_t(tlvDisplayLightTable)) return stFail;
  const wmWinInfo w = wmGetWinInfo(windowNumber, 0, nullptr, 0, 0);
  if (!wmPresent(w)) return stFail;
  // Handled before listOf, which gives 0 for a tree.
  if (w.viewKind == vkTokenTree) return ttvSetColorScheme(w.viewId, uint32_t(look)) ? stOk : stFail;
  const uint32_t list = listOf(w);
  return list && tlvSetDisplayMode(list, uint32_t(look)) == uint32_t(look) ? stOk : stFail;
}

uint32_t wmWindowOfList(uint32_t listId) {
  if (!listId) return 0;
  // The id is looked up as view id and as second id; the listOf check below drops a record that
  // matched it in another role.
  const wmWinInfo w = wmGetWinInfo(0, 0, nullptr, listId, listId);
  return wmPresent(w) && listOf(w) == listId ? w.windowNumber : 0;
}
