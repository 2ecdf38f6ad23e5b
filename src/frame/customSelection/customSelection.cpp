/*
 * Opens the one custom selection dialog, or raises it when it is already open, and passes reads
 * and writes of a selection to the dialog they name. The first opening also registers the two icon
 * menu commands. Their handlers reach the dialog through the action target's widget, while the
 * menu's check marks come from the selection being edited.
 */
#include "frame/customSelection/customSelection.h"

#include <QMenu>
#include <QPointer>

#include <memory>

#include "frame/customSelection/customSelectionDialog.h"
#include "resources/commandIds.h"
#include "uiservices/actions.h"
#include "uiservices/appEvents.h"
#include "uiservices/menus.h"
#include "uiservices/progress.h"

namespace {

QPointer<customSelectionDialog>& held() {
  static QPointer<customSelectionDialog> d;
  return d;
}
// The open dialog; one that was closed counts as gone.
customSelectionDialog* dialog() {
  // reject() deletes the dialog later, so for a while held() still points at a closed one; without
  // ended() a new opening would raise that one and then lose it.
  customSelectionDialog* d = held();
  return d && !d->ended() ? d : nullptr;
}

customSelectionDialog* dialogOf(const actTarget& t) { return qobject_cast<customSelectionDialog*>(t.widget); }

uint8_t refreshWhileSelecting(uint32_t, const actTarget& t) {
  customSelectionDialog* d = dialogOf(t);
  if (!d) return 0;
  d->flipRefresh();
  return 1;
}

uint8_t alwaysUse(uint32_t, const actTarget& t) {
  customSelectionDialog* d = dialogOf(t);
  if (!d) return 0;
  d->flipAlwaysUse();
  return 1;
}

void updateMenu(uint32_t, QMenu* menu, const actTarget&) {
  const dspCstFilterSet s = customSelectionDialog::selection();
  uiMenuCheck(menu, dspCmdCstAlwaysUse, s.alwaysUse != 0);
  uiMenuCheck(menu, dspCmdCstRefresh, s.refresh != 0);
}

void registerCommands() {
  // The static's initializer runs once per process, so opening the dialog again registers nothing
  // twice.
  static const bool done = [] {
    actRegister(actContext::customSelection,
                {{dspCmdCstRefresh, 0, "filter.custom.refreshWhileSelecting", refreshWhileSelecting},
                 {dspCmdCstAlwaysUse, 0, "filter.custom.alwaysUse", alwaysUse}});
    actSetUpdate(actContext::customSelection, updateMenu);
    return true;
  }();
  (void)done;
}

}  // namespace

statusCode dspCstFilterOpen() {
  registerCommands();
  if (customSelectionDialog* d = dialog()) {
    d->showNormal();
    d->raise();
    d->activateWindow();
    return stOk;
  }
  auto record = std::make_shared<dspWndRec>();
  if (dspWndRecStore(record) != stOk) return stFail;
  auto* d = new customSelectionDialog(record->id, mainWnd());
  held() = d;
  // The two-argument show() of customSelectionDialog hides QWidget's, hence the qualified call.
  d->QDialog::show();
  return stOk;
}

QWidget* dspCstFilterDialog() { return dialog(); }

dspCstFilterSet dspCstFilterRead(QWidget* w) {
  auto* d = qobject_cast<customSelectionDialog*>(w);
  return d ? d->read() : dspCstFilterSet{};
}

void dspCstFilterShow(QWidget* w, const dspCstFilterSet& set, bool reset) {
  if (auto* d = qobject_cast<customSelectionDialog*>(w)) d->show(set, reset);
}
