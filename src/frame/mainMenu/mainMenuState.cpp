/*
 * Puts computed or requested states on the menu bar's actions, which are looked up by command
 * number in a fresh walk through the bar, so rebuilt popups need no registration here. The popups'
 * own entries are reached through their remembered slots instead. A selection change enters at
 * dspCheckTokenMenusApply, which sets the label and rating checks and then has dspRefreshMainMenu
 * gather the options, view mode and history, compute the states and apply them. Requests to panes
 * and list windows leave through g_hooks. Without a menu bar the walks end at once.
 */
#include "frame/mainMenu/mainMenuState.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <functional>
#include <vector>

#include "core/log.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "frame/iconPictures.h"
#include "frame/mainMenu/mainMenu.h"
#include "frame/menus/menuItems.h"
#include "frame/menus/toolbar.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"

namespace {

void noPane(uint32_t, bool) {}
void nothing() {}
int32_t noWindow() { return -1; }
void noViewMode(int32_t, int32_t) {}
void noLook(int32_t) {}
int32_t noTableView() { return 0; }
constinit serviceTable<dspMenuStateUiHooks> g_hooks{{noPane, nothing, noWindow, noViewMode, noLook, noTableView}};

// The toolbar's own action of 40005 (the menu's stays apart).
constexpr uint32_t kToolbarKind = 1;
constexpr int kBitmapSize = 13;

// Every action of the main menu (through its submenus) that carries the command.
void eachAction(QMenu* menu, uint32_t command, const std::function<void(QAction*)>& f) {
  if (!menu) return;
  for (QAction* a : menu->actions()) {
    // An entry that opens a submenu is passed over even when its number matches, because the
    // rebuilt popups carry their placeholder's command: 65112 sits on the Label entry. Such
    // entries are greyed through popupAt, and the walk goes on inside them.
    if (uiActionCommand(a) == command && !a->menu()) f(a);
    if (a->menu()) eachAction(a->menu(), command, f);
  }
}
void eachMainAction(uint32_t command, const std::function<void(QAction*)>& f) {
  QMenuBar* bar = dspMainMenuBar();
  if (!bar) return;
  for (QAction* top : bar->actions()) eachAction(top->menu(), command, f);
}

void enable(uint32_t command, bool on) {
  eachMainAction(command, [on](QAction* a) { a->setEnabled(on); });
}
void check(uint32_t command, bool on) {
  eachMainAction(command, [on](QAction* a) {
    // An action shows a check only while it is checkable, so that is set first, and it stays so
    // after a clear. setChecked emits toggled and not triggered, so marking a command does not run
    // it.
    a->setCheckable(true);
    a->setChecked(on);
  });
}

// The popup's action at its remembered position (null before it is built).
QAction* popupAt(dspMenuSlot slot) {
  QMenu* popup = dspMenuPopup(slot);
  return popup ? popup->menuAction() : nullptr;
}
dspMenuSlot slotOf(dspStatePopup p) {
  switch (p) {
    case dspStatePopup::deleteMenu: return dspMenuSlot::deleteMenu;
    case dspStatePopup::label: return dspMenuSlot::label;
    case dspStatePopup::rating: return dspMenuSlot::rating;
    case dspStatePopup::rotate: return dspMenuSlot::rotate;
    case dspStatePopup::metadata: break;
  }
  // Metadata leaves the switch by break, so this one return serves it and also satisfies the
  // compiler for values outside the enumerators.
  return dspMenuSlot::metadata;
}

void enablePopup(dspMenuSlot slot, bool on, bool inner, std::initializer_list<uint32_t> commands) {
  if (QAction* a = popupAt(slot)) a->setEnabled(on);
  if (inner)
    for (uint32_t c : commands) enable(c, on);
}

void enableRange(dspMenuSlot slot, bool on, bool inner, uint32_t first, uint32_t last) {
  if (QAction* a = popupAt(slot)) a->setEnabled(on);
  if (inner)
    for (uint32_t c = first; c <= last; ++c) enable(c, on);
}

// A panel toggle: option, check on menu and toolbar, pane.
void toggle(uint32_t option, uint32_t command, uint32_t pane, bool show) {
  optSetBool(option, show);
  dspCheckMenuCmd(command, show, true);
  dspMenuStateUiUp().showPane(pane, show);
}

}  // namespace

const dspMenuStateUiHooks& dspMenuStateUiUp() { return g_hooks.get(); }
void setDspMenuStateUiHooks(const dspMenuStateUiHooks* t) { g_hooks.set(t); }

void dspApplyMenuStates(const dspMenuStates& states) {
  for (const auto& [popup, e] : states.popups)
    if (QAction* a = popupAt(slotOf(popup))) a->setEnabled(e == dspEnable::enabled);
  for (const auto& [command, e] : states.enable) enable(command, e == dspEnable::enabled);
  for (const auto& [command, on] : states.check) check(command, on);
  if (states.redrawBar)
    if (QMenuBar* bar = dspMainMenuBar()) bar->update();
}

statusCode dspRefreshMainMenu(uint32_t imageKind, bool multiple) {
  dspMenuInputs in;
  in.imageKind = imageKind;
  in.multiple = multiple;
  in.showToolTips = optGetBool(prfShowToolTips) == 1;
  in.loggingLevel = optGetInt(prfLoggingLevel);
  in.fileDelete = optGetBool(prfEnableFileDelete) == 1;
  const dspToolbarHooks& bar = dspToolbarUp();
  in.viewMode = int32_t(bar.viewMode());
  in.look = dspMenuStateUiUp().tableView();
  int64_t position = 0, count = 0;
  bar.history(&position, &count);
  in.historyPosition = int32_t(position);
  in.historyCount = int32_t(count);
  in.canGoUp = bar.canGoUp();
  dspApplyMenuStates(dspUpdateMainMenu(in));
  return stOk;
}

void dspCheckTokenMenusApply(const Token& first, uint64_t count, uint16_t mask) {
  const dspSelectionState s = dspCheckTokenMenus(first, count, mask);
  // Labels and ratings behave as radio groups, but no action group enforces it: the whole range is
  // cleared before the one match is checked, or the previous selection's mark would stay beside
  // the new one. A negative command leaves its group unmarked and must not reach the cast to
  // unsigned.
  for (uint32_t c = dspLabelFirst; c <= dspLabelLast; ++c) check(c, false);
  for (uint32_t c = dspRatingFirst; c <= dspRatingLast; ++c) check(c, false);
  if (s.labelCommand >= 0) check(uint32_t(s.labelCommand), true);
  if (s.ratingCommand >= 0) check(uint32_t(s.ratingCommand), true);
  dspRefreshMainMenu(s.imageKind, s.multiple);
  dspUpdateToolbar(s.imageKind);
}

void dspEnableLabelMenu(bool on, bool inner) { enableRange(dspMenuSlot::label, on, inner, 1100, 1115); }
void dspEnableRatingMenu(bool on, bool inner) { enableRange(dspMenuSlot::rating, on, inner, 45333, 45338); }
void dspEnableRotateMenu(bool on, bool inner) { enableRange(dspMenuSlot::rotate, on, inner, 40129, 40130); }
void dspEnableDeleteMenu(bool on) { enablePopup(dspMenuSlot::deleteMenu, on, true, {40010, 40126, 40127, 40125}); }
void dspEnableXmpMenu(bool on, bool inner) {
  enablePopup(dspMenuSlot::metadata, on, inner, {44017, 44018, 40156, 40158, 40179, 40180, 40132, 40178});
}

void dspCheckMenuCmd(uint32_t command, uint32_t state, bool mirror) {
  // Only the value 1 checks; 0, 2 or anything else clears. Callers may pass a bool, which converts
  // to 1 or 0.
  check(command, state == 1);
  // The toolbar shows the shared action's check; a command whose button has
  // an action of its own gets it there too.
  if (mirror && dspToolbar())
    for (QAction* a : dspToolbar()->actions())
      if (uiActionCommand(a) == command && a == uiCommandAction(command, kToolbarKind)) {
        a->setCheckable(true);
        a->setChecked(state == 1);
      }
}

void dspEnableMenuCmd(uint32_t command, uint32_t state) { enable(command, state == 1); }

void dspSetMenuItemText(QMenu* menu, uint32_t command, const strBlock& text) {
  const QString shown = qtText(strView(text).substr(0, dspMenuTextMax));
  auto set = [&shown](QAction* a) { a->setText(shown); };
  if (menu)
    eachAction(menu, command, set);
  else
    eachMainAction(command, set);
}

void dspMenuItemBitmap(QMenu* menu, uint32_t item, bool byPosition, const QPixmap& bitmap, uint16_t resource) {
  QPixmap picture = bitmap;
  if (picture.isNull()) {
    picture = dspResourcePixmap(resource, kBitmapSize);
    if (picture.isNull()) {
      logMsg(logNormal, "menu bitmap missing", resource, item, LOGSRC, __LINE__);
      return;
    }
  }
  const QIcon icon(picture);
  if (byPosition) {
    // Positions count separators, since they are actions too. A position past the end, or no menu
    // at all, changes nothing and is not logged.
    if (menu && item < uint32_t(menu->actions().size())) menu->actions()[int(item)]->setIcon(icon);
    return;
  }
  auto set = [&icon](QAction* a) { a->setIcon(icon); };
  if (menu)
    eachAction(menu, item, set);
  else
    // The shared actions keep the toolbar's image for the bar's size.
    eachMainAction(item, [&icon, item](QAction* a) { a->setIcon(dspCommandIcon(item, icon)); });
}

void dspShowInspector() {
  optSetBool(prfInspectorIsOpen, 1);
  check(40024, true);
  // The pane is shown before it is asked for the current selection, since it may be made only on
  // being shown.
  dspMenuStateUiUp().showPane(98757, true);
  dspMenuStateUiUp().showCurrentInInspector();
}
void dspShowRorOdoved(bool show) { toggle(prfRorOdovedIsOpen, 40042, 98759, show); }
void dspShowKeywords(bool show) { toggle(prfKeywordsIsOpen, 40121, 98767, show); }
void dspShowPeople(bool show) { toggle(prfPeopleIsOpen, 40143, 98769, show); }
void dspShowPresets(bool show) { toggle(prfPresetsIsOpen, 40146, 98770, show); }
void dspShowAnnotations(bool show) { toggle(prfAnnotationsIsOpen, 40151, 98771, show); }

statusCode dspSetViewMode(int32_t mode, int32_t window, bool menuOnly) {
  const int32_t current = dspMenuStateUiUp().currentListWindow();
  // With list window 7 current, -1 and 7 both go on and mean window 7, while 9 returns stOk with
  // neither the mode nor the checks changed. The test comes before menuOnly is looked at, so it
  // holds for that case too.
  if (window != -1 && window != current) return stOk;
  if (!menuOnly) dspMenuStateUiUp().applyViewMode(window == -1 ? current : window, mode);
  for (const auto& [command, on] : dspViewModeChecks(mode)) dspCheckMenuCmd(command, on, true);
  return stOk;
}

void dspSetTableView(int32_t look) {
  dspMenuStateUiUp().applyTableView(look);
  // The look has already been handed on, so another number still reaches the view but leaves both
  // checks as they were. For 6548 the two calls clear 40043 and set 40044.
  if (look != 6547 && look != 6548) return;
  check(40043, look == 6547);
  check(40044, look == 6548);
}
