/*
 * Swaps plain command items of a loaded context menu for popups built from menu models, or adds
 * such a popup before a command. Each popup is built, given an object name and inserted at the
 * command's position; for the Find and Copy popups the plain item is then removed. That item marks
 * the place and lends its icon or its text, so it has to stay until the popup is in.
 */
#include "views/token/contextSubmenus.h"

#include <QAction>
#include <QMenu>

#include "frame/mainMenu/mainMenu.h"
#include "frame/submenus/findSimilarMenu.h"
#include "frame/submenus/locationMenu.h"
#include "frame/submenus/submenus.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"

namespace {

// The menu (itself or a submenu) that holds the command's item.
QMenu* holderOf(QMenu* menu, QAction* item) {
  if (!menu || !item) return nullptr;
  // The menu's own items are tried before its submenus, and the first menu found to have the item
  // is the answer.
  if (menu->actions().contains(item)) return menu;
  for (QAction* a : menu->actions())
    if (a->menu())
      if (QMenu* m = holderOf(a->menu(), item)) return m;
  return nullptr;
}

}  // namespace

bool tlvInsertFindMenu(QMenu* menu, const Token& t, bool findInSelection, bool several) {
  if (!uiMenuFind(menu, 39922)) return false;
  const QString title = qtResource(8211);
  QMenu* find = dspMenuOfModel(dspFindSimilarMenu(t, findInSelection, several), title, menu);
  find->setObjectName(QStringLiteral("findSimilarMenu"));
  uiMenuInsertSubmenu(menu, 39922, find, title);
  find->menuAction()->setEnabled(!find->isEmpty());
  find->menuAction()->setIcon(uiMenuFind(menu, 39922)->icon());  // the item's picture, when it was given one
  uiMenuRemove(menu, 39922);
  return true;
}

void tlvRemoveFindItem(QMenu* menu, bool separatorAfter) {
  QAction* item = uiMenuFind(menu, 39922);
  // The separator is looked for in the menu that directly holds the item, which may be a submenu
  // of the one passed in.
  QMenu* holder = holderOf(menu, item);
  if (!holder) return;
  const QList<QAction*> actions = holder->actions();
  const qsizetype at = actions.indexOf(item);
  // An item in the last place has nothing behind it, so the bound is tested before the next action
  // is read.
  if (separatorAfter && at + 1 < actions.size() && actions[at + 1]->isSeparator()) {
    QAction* separator = actions[at + 1];
    holder->removeAction(separator);
    delete separator;
  }
  uiMenuRemove(menu, 39922);
}

bool tlvReplaceCopyItem(QMenu* menu, const Token& t) {
  QAction* item = uiMenuFind(menu, 44103);
  if (!item) return false;
  const QString title = item->text();
  QMenu* copy = dspMenuOfModel(dspCopyMenu(t), title, menu);
  copy->setObjectName(QStringLiteral("copyMenu"));
  uiMenuInsertSubmenu(menu, 44103, copy, title);
  uiMenuRemove(menu, 44103);
  return true;
}

bool tlvInsertLocationMenu(QMenu* menu, uint32_t beforeCommand, const Token& t, bool several, bool hasPosition,
                           bool editable) {
  const std::optional<dspMenuModel> model = dspLocationMenu(t, several, hasPosition, editable);
  if (!model) return false;
  const QString title = qtResource(8475);
  QMenu* location = dspMenuOfModel(*model, title, menu);
  location->setObjectName(QStringLiteral("geotagMenu"));
  uiMenuInsertSubmenu(menu, beforeCommand, location, title);
  return true;
}
