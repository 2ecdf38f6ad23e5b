/*
 * Connects the token lists to the shell in both directions. amRegisterListViewHooks hands the
 * lists a table of functions for commands they cannot carry out themselves, and
 * amApplySelectionStates turns an announced selection into menu states, filling in the view, pane
 * and container the target leaves out.
 */
#include "app/selectionMenus.h"

#include "app/clipboard.h"
#include "app/copyToFolder.h"
#include "app/findSimilar.h"
#include "app/infoCommands.h"
#include "app/mainMap.h"
#include "app/menuBitmaps.h"
#include "app/quickFind.h"
#include "app/slideShow.h"
#include "exchange/exportEntry.h"
#include "findui/find/findWindows.h"
#include "findui/find/model/findWindowRecords.h"
#include "frame/mainMenu/mainMenuState.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/actions.h"
#include "views/token/tokenListMenu.h"
#include "views/token/tokenListView.h"
#include "views/window/windowManager.h"
#include "views/window/wmSelectionStates.h"

namespace {

// An id without a record reads as not running.
bool findRunning(uint32_t windowId) {
  findWndLocked rec(windowId);
  return rec && rec->running;
}

void clearFindResults(uint32_t windowId) {
  findWndLocked rec(windowId);
  if (rec) findWndClearResults(*rec.get());
}

}  // namespace

void amRegisterListViewHooks() {
  // The static's initialiser runs at the first call and registers the hooks; later calls find it
  // done. The returned true only gives the static a value.
  static const bool once = [] {
    tlvCommandHooks h{};
    h.runFind = amRunFind;
    h.findSimilar = amFindSimilar;
    h.copyTokenPreview = amCopyTokenPreview;
    h.showInfo = dspShowInfo;
    // The viewer option is read at each slide show, so a changed setting applies without
    // registering again.
    h.slideShow = [](const DA* tokens) { dspSlideShow(optGetInt(prfSlideShowViewer), tokens); };
    h.exportTokens = [](const DA* tokens, const Token& source) { return expExport(tokens, &source, 0, false, nullptr); };
    h.copyToFolder = [](const DA* tokens) {
      // The hook has no use for the destination, but it must be freed whatever the status.
      strBlock destination{};
      const statusCode st = dspCopyTokensToFolder(tokens, Token{}, &destination, nullptr, false);
      memFreeDA(&destination);
      return st;
    };
    h.showInRorOdoved = amShowInRorOdoved;
    h.findRunning = findRunning;
    h.clearFindResults = clearFindResults;
    h.menuBitmap = [](QMenu* menu, uint32_t command) {
      // A larger id would lose its high bits in the cast: 0x10001 would ask for the bitmap of
      // command 1.
      if (command <= 0xFFFF) mainMenuItemBitmap(menu, uint16_t(command));
    };
    setTlvCommandHooks(&h);
    return true;
  }();
  (void)once;
}

void amApplySelectionStates(const actTarget& a) {
  if (!a.selection) return;
  const uint32_t view = a.viewId ? a.viewId : wmActiveList();
  uint32_t pane = a.paneId;
  Token container = a.parent;
  // A list's selection as its own summary has it, with every counter (an
  // announced selection carries only its first token, count and kinds).
  tlvSelection full;
  const tlvSelection* s = a.selection;
  // Only a view named by the target is asked, not the active list standing in for it. If the
  // summary cannot be had, the announced selection stays in use.
  if (a.viewId && tlvRecordOf(a.viewId) && tlvGetSelection(a.viewId, &full) == stOk) s = &full;
  if (view && tlvRecordOf(view) && !container.kind) tlvGetTotals(view, nullptr, &container);
  // A pane the target names is kept; otherwise the first pane showing this view is taken, and 0
  // means none yet.
  for (uint32_t p : {uint32_t{paneItemList}, uint32_t{paneCatalogTree}, uint32_t{paneCollections}})
    if (!pane && view && wmPaneViewId(p) == int64_t(view)) pane = p;
  // The find pane's results list: its owner is the pane's find window.
  if (!pane && view)
    if (const tlvRecord* r = tlvRecordOf(view); r && r->listKind == tlvKindFound && wmPaneViewId(paneFind) == int64_t(r->ownerId))
      pane = paneFind;
  dspApplyMenuStates(wmSelectionMenuStates(*s, pane, container));
}
