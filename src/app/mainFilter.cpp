// The display filter panel's wiring into the window manager and the shell.
#include "app/mainFilter.h"

#include "app/mainHooks.h"
#include "core/appEvents.h"
#include "frame/customSelection/customSelection.h"
#include "frame/filter/dspFilterManager.h"
#include "frame/match/dspFilterMatch.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSignals.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"
#include "findui/find/findWindows.h"

namespace {

// Makes the panel in the slot's rectangle and enters it in the window table. When the panel cannot
// be made, it returns stFail before any window is added, and outViewId stays untouched.
statusCode create(uint32_t paneId, uint32_t slot, viewOwnerConnect, uint32_t* outViewId) {
  QWidget* w = dspFilterCreate(wmSlotRect(slot), wmSlotHost());
  if (!w) return stFail;
  const uint32_t n = wmAddWindow(vkDisplayFilter, paneId, slot, w, 0, wmPaneReceivesBroadcasts(paneId), 0);
  // A pane without a table row still gets its window, only without the menu, dock and option
  // settings.
  if (const wmPaneInfo* row = wmPaneTableRow(paneId))
    wmSetWinCommands(n, row->menuCommand, row->dockCommand, row->shownOption, row->dockedOption);
  if (outViewId) *outViewId = 0;
  return stOk;
}

void enable(const wmWinInfo&, bool on) { dspFilterEnable(on); }

// The panel follows the list of the pane: the item list's list id, the find
// window's id, with the token the pane shows.
void locate(const wmWinInfo&, uint32_t paneId) {
  // Tested as a signed 64-bit value before it is narrowed: -1 cast to uint32_t would become the
  // list id 4294967295. Without a positive id the panel keeps the location it had.
  const int64_t viewKey = wmPaneViewId(paneId);
  if (viewKey <= 0) return;
  dspFilterLocation(wmPaneToken(paneId, 0), uint32_t(viewKey));
}

int64_t unfilteredTotal(const wmWinInfo&, const Token& container) {
  const uint32_t total = dspFilterTotalFor(container);
  // The uncounted mark becomes -1, so that a counted total of 0 stays distinct from no count.
  return total == dspFilterUncounted ? -1 : int64_t(total);
}

void refreshInfoBar() { wmShellUp().refreshInfoBar(); }

}  // namespace

void mainRegisterFilterCheck() { dspFilterInstallPrefsHooks(); }

void mainRegisterFilter() {
  // Static, so the address given to wmRegisterPaneModule outlives this call.
  static const wmPaneModule module = [] {
    wmPaneModule m{};
    m.create = create;
    m.enable = enable;
    m.locate = locate;
    m.unfilteredTotal = unfilteredTotal;
    return m;
  }();
  wmRegisterPaneModule(paneDisplayFilter, &module);
  dspFilterConnectEvents();
  dspFilterHooks h{};
  h.refreshInfoBar = refreshInfoBar;
  h.openCustomSelection = [] { dspCstFilterOpen(); };
  setDspFilterHooks(&h);
  // Value-initialised, so the members other than releaseFrame are null and the merge leaves their
  // registrations alone.
  mainHooks m{};
  m.releaseFrame = dspFilterRelease;
  mergeMainHooks(m);
}

// The branch follows what the window manager shows, not the stored option, which either branch
// then brings into line.
uint8_t mainToggleFilter() {
  if (!wmWindowShown(0, paneDisplayFilter)) {
    wmShowPane(paneDisplayFilter, true, true);
    optSetBool(prfDisplayFilterIsOpen, 1);
    wmShellUp().checkCommand(cmdDisplayFilter, true);
    // The panel follows the item list.
    if (const wmPaneModule& m = wmPaneModuleOf(paneDisplayFilter); m.locate)
      m.locate(wmGetWinInfo(0, paneDisplayFilter, nullptr, 0, 0), paneItemList);
    return 1;
  }
  // The filter goes off here and in the views' memory before refreshViews is emitted, so the
  // redisplay starts with it off.
  if (dspFilterManager* p = dspFilterPanel()) p->setSwitch(false);
  dspFilterSwitchOffEverywhere();
  wmShowPane(paneDisplayFilter, false, false);
  optSetBool(prfDisplayFilterIsOpen, 0);
  wmShellUp().checkCommand(cmdDisplayFilter, false);
  if (wmFindDockedShown() && wmIsDocked(nullptr, paneFind, 0))
    findWndDisplayFilterChanged(uint32_t(wmPaneViewId(paneFind)));
  emit appSignals::hub().refreshViews(true);
  wmShellUp().updateStatusCounts();
  return 1;
}
