/*
 * Turns a table of function pointers, one entry per pane id, into a pane module and a view object,
 * so that a pane supplies only what is special to it. Registration stores the entry and hands the
 * window manager shared create and dock functions, which look the entry up again by pane id.
 * Creation makes the widget first, then its window record, then the view, which needs the record's
 * number.
 */
#include "views/panes/viewPanes.h"

#include <QObject>
#include <QRect>
#include <QWidget>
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
// There is no range check: an id below wmFirstPaneId would wrap to a huge unsigned index, so only
// registered pane ids may come here.
const wmViewPane& paneOf(uint32_t paneId) { return panes()[paneId - wmFirstPaneId]; }

// The view a pane's record points at: the pane's registered operations on
// its record. It lives as long as the pane's window.
class paneView final : public QObject, public wmView {
 public:
  paneView(uint32_t paneId, uint32_t windowNumber, QObject* window)
      : QObject(window), paneId_(paneId), windowNumber_(windowNumber) {}
  statusCode closeView() override {
    const wmViewPane& p = paneOf(paneId_);
    return p.close ? p.close(record()) : stFail;
  }
  statusCode showView(bool shown) override {
    const wmViewPane& p = paneOf(paneId_);
    if (p.show) return p.show(record(), shown);
    if (QWidget* w = record().window) w->setVisible(shown);
    return stOk;
  }
  statusCode moveView(const QRect& rect) override {
    const wmViewPane& p = paneOf(paneId_);
    if (p.move) return p.move(record(), rect);
    if (QWidget* w = record().window) w->setGeometry(rect);
    return stOk;
  }
  statusCode selectionOf(tlvSelection* out) override {
    const wmViewPane& p = paneOf(paneId_);
    return p.selection ? p.selection(record().viewId, out) : stNotFound;
  }
  statusCode positionOf(double* latitude, double* longitude, double* third) override {
    const wmViewPane& p = paneOf(paneId_);
    return p.position ? p.position(record().viewId, latitude, longitude, third) : stFail;
  }

 private:
  // Read anew on each call, so the view sees docking and hiding done after it was created; it
  // keeps only the two numbers.
  wmWinInfo record() const { return wmGetWinInfo(windowNumber_, 0, nullptr, 0, 0); }
  uint32_t paneId_, windowNumber_;
};

statusCode create(uint32_t paneId, uint32_t slot, viewOwnerConnect owner, uint32_t* outViewId) {
  const wmViewPane& p = paneOf(paneId);
  const bool own = slot == slotOwnWindow;
  uint32_t viewId = 0, listViewId = 0;
  QWidget* w = p.make(own ? nullptr : wmSlotHost(), own ? QRect() : wmSlotRect(slot), &viewId, &listViewId);
  if (!w) return stFail;
  // The pane's owner takes the notices of the pane's own list.
  if (const tlvRecord* list = listViewId ? tlvRecordOf(listViewId) : nullptr; list && owner) owner(paneId, list->window);
  const uint32_t n = wmAddWindow(p.viewKind, paneId, slot, w, viewId, 1, listViewId);
  // The widget is the view's QObject parent and deletes it, so nothing here frees it.
  wmSetView(n, new paneView(paneId, n, w));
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
  // The table row is checked before the id is used as an array index below.
  if (!wmPaneTableRow(pane.paneId) || !pane.make) return false;
  panes()[pane.paneId - wmFirstPaneId] = pane;
  wmPaneModule module{};
  module.create = create;
  // Left null for a pane without dock, so that wmMovePane falls back to plain reparenting of the
  // window.
  module.setDocked = pane.dock ? setDocked : nullptr;
  module.saveState = pane.saveState;
  module.loadLastQuery = pane.loadLastQuery;
  wmRegisterPaneModule(pane.paneId, &module);
  return true;
}
