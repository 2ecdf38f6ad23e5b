/*
 * Turns flat menu tables into Qt menus and edits those menus by command id. One cursor walks a
 * table, and a nested popup recurses on that same cursor. The menu bar and the accelerators take
 * their actions from one map keyed by command and kind; these belong to the application object and
 * run their command when triggered. Popups get private actions that belong to the menu and run
 * nothing, and the chosen id goes back to the caller. This ownership decides what a removal may
 * delete. Text, grey and check changes go through uiMenuFind, which takes the first match, depth
 * first.
 */
#include "uiservices/menus.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <map>
#include <vector>

#include "core/memoryEngine.h"
#include "resources/menuTables.h"
#include "uiservices/actions.h"
#include "uiservices/keyTable.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr int kMaxItemText = 2047;

// The shared actions by (command, kind); UI thread only.
std::map<std::pair<uint32_t, uint32_t>, QAction*>& sharedActions() {
  static std::map<std::pair<uint32_t, uint32_t>, QAction*> actions;
  return actions;
}

// A literal text in the entry wins; a null one means the text is loaded by its resource id.
QString entryText(const menuEntry& e) { return e.text ? qtText(std::u16string_view(e.text)) : qtResource(e.textId); }

// The text before the tab is the item's; after it the accelerator it shows.
void setItemText(QAction* a, const QString& text) { a->setText(text.left(kMaxItemText)); }

// An item of the menu resources: its text and, for a menu whose items run
// through the main window, after a tab the first key that runs its command
// in the accelerator table (the one table of keys).
QString itemText(const menuEntry& e, bool mainKeys) {
  // Anything after the first tab is dropped, so "&Find\tF3" becomes "&Find", and a key is shown
  // only if the accelerator table has one.
  QString text = entryText(e).section(QLatin1Char('\t'), 0, 0);
  const QList<QKeySequence> keys = mainKeys ? actResourceKeys(e.command) : QList<QKeySequence>{};
  if (!keys.isEmpty()) text += QLatin1Char('\t') + keys.first().toString(QKeySequence::NativeText);
  return text;
}

QAction* ownAction(uint32_t command, const QString& text, QObject* parent) {
  auto* a = new QAction(parent);
  a->setData(QVariant::fromValue<uint>(command));
  setItemText(a, text);
  return a;
}

// Fills the menu with the entries from *at to the end of its popup.
void fill(QMenu* menu, const menuResource& r, size_t* at, bool shared, bool mainKeys) {
  // The cursor is shared with the nested calls. For popup, item, popupEnd, item, the inner call
  // starts at 1 and returns with the cursor at 3, where the outer loop goes on. The end of the
  // table also closes a popup.
  while (*at < r.count) {
    const menuEntry& e = r.entries[(*at)++];
    switch (e.kind) {
      case menuEntryKind::popupEnd: return;
      case menuEntryKind::separator: menu->addSeparator(); break;
      case menuEntryKind::popup: {
        QMenu* sub = menu->addMenu(entryText(e));
        fill(sub, r, at, shared, mainKeys);
        break;
      }
      case menuEntryKind::item: {
        QAction* a;
        if (shared) {
          a = uiCommandAction(e.command);
          // Set only while empty, so building another menu does not overwrite a text the shared
          // action already has.
          if (a->text().isEmpty()) setItemText(a, itemText(e, mainKeys));
        } else {
          a = ownAction(e.command, itemText(e, mainKeys), menu);
        }
        menu->addAction(a);
        break;
      }
    }
  }
}

}  // namespace

QAction* uiCommandAction(uint32_t command, uint32_t kind) {
  // The lookup inserts a null entry on first use, and the reference stays valid because std::map
  // does not move its elements.
  QAction*& a = sharedActions()[{command, kind}];
  if (!a) {
    a = ownAction(command, QString(), QCoreApplication::instance());
    // Without this the map would keep a dangling pointer, and the next call would return it
    // instead of making a new action.
    QObject::connect(a, &QObject::destroyed, [command, kind] { sharedActions().erase({command, kind}); });
    // The kind is not passed on: actions of different kinds keep separate states but run the same
    // command.
    QObject::connect(a, &QAction::triggered, [command] { actRun(command); });
  }
  return a;
}

uint32_t uiActionCommand(const QAction* a) { return a && a->data().isValid() ? a->data().toUInt() : 0; }

QMenu* uiBuildPopup(uint32_t resourceId, QWidget* parent, bool mainKeys) {
  const menuResource* r = menuResourceById(resourceId);
  // The first entry must be a popup because it supplies the title; filling then starts at entry 1.
  if (!r || r->count == 0 || r->entries[0].kind != menuEntryKind::popup) return nullptr;
  auto* menu = new QMenu(entryText(r->entries[0]), parent);
  menu->setObjectName(QString::fromLatin1(r->name));
  size_t at = 1;
  fill(menu, *r, &at, false, mainKeys);
  return menu;
}

void uiBuildMenuBar(QMenuBar* bar, uint32_t resourceId) {
  const menuResource* r = menuResourceById(resourceId);
  if (!bar || !r) return;
  size_t at = 0;
  while (at < r->count) {
    const menuEntry& e = r->entries[at++];
    if (e.kind == menuEntryKind::popup) {
      QMenu* m = bar->addMenu(entryText(e));
      fill(m, *r, &at, true, true);
    } else if (e.kind == menuEntryKind::item) {
      bar->addAction(uiCommandAction(e.command));
    }
  }
}

// exec blocks until the popup closes and gives null when it is dismissed, which becomes 0.
uint32_t uiPopupMenu(QMenu* menu, const QPoint& at) { return menu ? uiActionCommand(menu->exec(at)) : 0; }

QAction* uiMenuFind(QMenu* menu, uint32_t command) {
  if (!menu || !command) return nullptr;
  for (QAction* a : menu->actions()) {
    // An action's own id is tested before its submenu, so an item that uiMenuSetSubmenu turned
    // into a submenu is still found by its command.
    if (uiActionCommand(a) == command) return a;
    if (QAction* in = a->menu() ? uiMenuFind(a->menu(), command) : nullptr) return in;
  }
  return nullptr;
}

bool uiMenuSetText(QMenu* menu, uint32_t command, const QString& text) {
  QAction* a = uiMenuFind(menu, command);
  if (a) setItemText(a, text);
  return a;
}

bool uiMenuGrey(QMenu* menu, uint32_t command, bool grey) {
  QAction* a = uiMenuFind(menu, command);
  if (a) a->setEnabled(!grey);
  return a;
}

bool uiMenuCheck(QMenu* menu, uint32_t command, bool checked) {
  QAction* a = uiMenuFind(menu, command);
  if (a) {
    // Has to come first, since Qt ignores setChecked on an action that is not checkable.
    a->setCheckable(true);
    a->setChecked(checked);
  }
  return a;
}

bool uiMenuRemove(QMenu* menu, uint32_t command) {
  if (!menu || !command) return false;
  for (QAction* a : menu->actions()) {
    if (uiActionCommand(a) == command) {
      menu->removeAction(a);
      // Only an action this menu owns is deleted. A shared one belongs to the application object
      // and may still be in use on a toolbar or as a shortcut.
      if (a->parent() == menu) a->deleteLater();
      return true;
    }
    if (a->menu() && uiMenuRemove(a->menu(), command)) return true;
  }
  return false;
}

namespace {
// The menu, among the menu and its submenus, that holds the action itself
// (the menu when none does).
QMenu* menuHolding(QMenu* menu, const QAction* a) {
  // Searches for the action object rather than its id, because inserting beside an action works
  // only in the menu that directly holds it.
  std::vector<QMenu*> todo{menu};
  while (!todo.empty()) {
    QMenu* m = todo.back();
    todo.pop_back();
    if (m->actions().contains(a)) return m;
    for (QAction* x : m->actions())
      if (x->menu()) todo.push_back(x->menu());
  }
  return menu;
}
}  // namespace

void uiMenuGreyAll(QMenu* menu, std::initializer_list<uint32_t> commands, bool grey) {
  for (const uint32_t c : commands) uiMenuGrey(menu, c, grey);
}

void uiMenuRemoveAll(QMenu* menu, std::initializer_list<uint32_t> commands) {
  for (const uint32_t c : commands) uiMenuRemove(menu, c);
}

void uiMenuInsertSubmenu(QMenu* menu, uint32_t beforeCommand, QMenu* submenu, const QString& title) {
  if (!menu || !submenu) return;
  submenu->setTitle(title);
  QAction* before = uiMenuFind(menu, beforeCommand);
  QMenu* in = before ? menuHolding(menu, before) : menu;
  // The flags are passed along because setParent without them resets the window flags, and the
  // submenu would no longer be a popup window.
  submenu->setParent(in, submenu->windowFlags());
  if (before) in->insertMenu(before, submenu);
  else menu->addMenu(submenu);
}

bool uiMenuSetSubmenu(QMenu* menu, uint32_t command, QMenu* submenu) {
  QAction* a = uiMenuFind(menu, command);
  if (!a || !submenu) return false;
  // The submenu's action takes the item's place and its command id.
  QMenu* in = menuHolding(menu, a);
  if (submenu->title().isEmpty()) submenu->setTitle(a->text());
  QAction* sub = submenu->menuAction();
  sub->setData(a->data());
  // The insertion comes before the removal, since the old item marks the place.
  in->insertAction(a, sub);
  in->removeAction(a);
  if (a->parent() == in) a->deleteLater();
  return true;
}

QAction* uMenuInsert(QMenu* menu, int32_t position, uint32_t command, strBlock text, bool freeFlag) {
  QAction* made = nullptr;
  if (menu) {
    const QList<QAction*> items = menu->actions();
    // With 3 items, position 1 inserts before the second; -1 and 3 leave this null, and Qt then
    // appends.
    QAction* before = position >= 0 && position < items.size() ? items[position] : nullptr;
    if (command == 0 && !strLength(text)) {
      made = menu->insertSeparator(before);
    } else {
      made = ownAction(command, qtText(strLength(text) ? strView(text) : std::u16string_view()), menu);
      menu->insertAction(before, made);
    }
  }
  // Outside the menu test, so the text is released by the same rule when the menu is null.
  strFreeIfTemp(&text, freeFlag);
  return made;
}

void uMenuInsertSelItem(QMenu* menu, strBlock text) {
  const int32_t all = uMenuItemPos(menu, 45530);
  uMenuInsert(menu, all < 0 ? 0 : all + 1, 45531, text, true);
}

int32_t uMenuItemPos(const QMenu* menu, uint32_t command) {
  if (!menu) return -1;
  const QList<QAction*> items = menu->actions();
  // Separators count as positions, and submenus are not searched.
  for (int32_t i = 0; i < items.size(); ++i)
    if (uiActionCommand(items[i]) == command) return i;
  return -1;
}

strBlock uMenuItemText(QMenu* menu, uint32_t command, bool temp) {
  QAction* a = uiMenuFind(menu, command);
  const QString t = a ? a->text().left(kMaxItemText) : QString();
  strBlock s{};
  if (!t.isEmpty()) s = strFromView(qtView(t), temp);
  else if (strInit(&s, 0) == stOk && temp) strSetTempMark(&s);
  return s;
}

void uiInstallAccelerators(QWidget* window, uint32_t tableId) {
  const accelTable* t = accelTableById(tableId);
  if (!window || !t) return;
  // Keys are gathered per command first, because setShortcuts replaces the whole list and a second
  // key would otherwise push out the first.
  std::map<uint32_t, QList<QKeySequence>> keys;
  for (size_t i = 0; i < t->count; ++i) keys[t->entries[i].command].append(uiLinuxKey(uiDesignedKey(t->entries[i])));
  for (auto& [command, list] : keys) {
    QAction* a = uiCommandAction(command);
    a->setShortcuts(list);
    a->setShortcutContext(Qt::ApplicationShortcut);
    window->addAction(a);
  }
}
