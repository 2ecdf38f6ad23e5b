#include "views/panes/viewPanes.h"

#include <QRect>
#include <array>

#include "views/panes/windowPanes.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "views/window/windowLayout.h"

namespace {

std::array<wmViewPane, wmLastPaneId - wmFirstPaneId + 1>& panes() {
  static std::array<wmViewPane, wmLastPaneId - wmFirstPaneId + 1> p{};
  return p;
}
const wmViewPane& paneOf(uint32_t paneId) { return panes()[paneId - wmFirstPaneId]; }

statusCode create(uint32_t paneId, uint32_t slot, viewOwnerConnect owner, uint32_t* outViewId) {
  const wmViewPane& p = paneOf(paneId);
  const bool own = slot == slotOwnWindow;
  uint32_t viewId = 0, listViewId = 0;
  QWidget* w = p.make(own ? nullptr : wmSlotHost(), own ? QRect() : wmSlotRect(slot), &viewId, &listViewId);
  if (!w) return stFail;
  // The pane's owner takes the notices of the pane's own list.
  if (const tlvRecord* list = listViewId ? tlvRecordOf(listViewId) : nullptr; list && owner) owner(paneId, list->window);
  const uint32_t n = wmAddWindow(p.viewKind, paneId, slot, w, viewId, 1, listViewId);
  if (const wmPaneInfo* row = p.tableCommands ? wmPaneTableRow(paneId) : nullptr)
    wmSetWinCommands(n, row->menuCommand, row->dockCommand, row->shownOption, row->dockedOption);
  if (outViewId) *outViewId = viewId;
  return stOk;
}

statusCode setDocked(const wmWinInfo& r, bool docked, const QRect& rect) {
  const wmViewPane& p = paneOf(r.paneId);
  return p.dock ? p.dock(r, docked, docked ? wmSlotHost() : nullptr, rect) : stFail;
}

}  // namespace

bool wmRegisterViewPane(const wmViewPane& pane) {
  if (!wmPaneTableRow(pane.paneId) || !pane.make) return false;
  panes()[pane.paneId - wmFirstPaneId] = pane;
  wmPaneModule module{};
  module.create = create;
  module.setDocked = pane.dock ? setDocked : nullptr;
  module.saveState = pane.saveState;
  module.loadLastQuery = pane.loadLastQuery;
  wmRegisterPaneModule(pane.paneId, &module);
  wmViewOps ops{};
  ops.close = pane.close;
  ops.show = pane.show;
  ops.move = pane.move;
  ops.selection = pane.selection;
  wmRegisterViewOps(pane.viewKind, &ops);
  return true;
}
