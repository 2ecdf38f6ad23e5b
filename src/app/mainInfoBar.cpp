// The info bar's wiring into the window manager and the shell.
#include "app/mainInfoBar.h"

#include "frame/infoBar/infoBar.h"
#include "views/panes/paneTokens.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"

namespace {

statusCode create(uint32_t paneId, uint32_t slot, viewOwnerConnect, uint32_t* outViewId) {
  QWidget* bar = dspCreateInfoBar(wmSlotHost(), wmSlotRect(slot));
  // Without a bar nothing is added or docked, and outViewId is left as it was.
  if (!bar) return stFail;
  // The window number returned here is what wmDockPane takes, so the bar has to be in the table
  // before it is docked.
  const uint32_t n = wmAddWindow(vkInfoBar, paneId, slot, bar, 0, wmPaneReceivesBroadcasts(paneId), 0);
  wmDockPane(n, 0, slot);
  if (outViewId) *outViewId = 0;
  return stOk;
}

// The record passed in already carries the bar's window, so no lookup by pane is needed.
void setButton(const wmWinInfo& record, uint16_t command, bool checked) {
  dspSetInfoBarButton(record.window, command, checked);
}

bool filterPaneShown() { return wmWindowShown(0, paneDisplayFilter) != 0; }

}  // namespace

void mainRegisterInfoBar() {
  static const wmPaneModule module = [] {
    wmPaneModule m{};
    m.create = create;
    m.setButton = setButton;
    return m;
  }();
  wmRegisterPaneModule(paneInfoBar, &module);
  wmShellHooks d{};
  // Swaps the arguments: the hook takes the pane first, wmShowTokenIn the token first.
  d.showTokenIn = [](uint32_t paneId, const Token& t) { wmShowTokenIn(t, paneId, false, false); };
  d.refreshInfoBar = wmRefreshInfoBar;
  wmSetShellHooks(&d);
  dspInfoBarHooks h{};
  h.filterPaneShown = filterPaneShown;
  setDspInfoBarHooks(&h);
}
