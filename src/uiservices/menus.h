// Menus from the menu resources (resources/menuTables.h) on Qt. Every item
// is a QAction whose data holds its command id; separators and popups hold
// none. Operations address items by command id, through submenus.
//
// Command actions: the menu bar and the toolbar share one QAction per
// command (uiCommandAction), so that a state set on one (checked, greyed,
// its text) shows on the other; a separate one exists where the two keep
// their states apart (a kind other than 0, as command 40005 under the
// toolbar's image kind 1). Triggering a command action runs the command in
// the main window's context of the action registry (uiservices/actions.h). The accelerators
// are application-wide shortcuts of these actions, so they reach their
// command from every window of the program.
//
// Popup menus (uiBuildPopup) get actions of their own: a command id used by
// two menus (40010 "&Delete" in 183 and 197) stays apart, and uiPopupMenu
// returns the chosen id to the menu's owner instead of running a handler.
// UI thread only.
#pragma once
#include <QPoint>
#include <QString>

#include <cstdint>
#include <initializer_list>

#include "core/stringEngine.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The shared action of the command (made on first use, owned by the
// application object).
QAction* uiCommandAction(uint32_t command, uint32_t kind = 0);
// The command id of an action (0 for none).
uint32_t uiActionCommand(const QAction* a);

// The first popup of the menu resource as a new menu with actions of its
// own (null when there is no such resource). The menu bar's items show the
// keys of the main window's accelerator table after their texts; a popup
// shows them only with mainKeys (one whose items run through the main
// window, as the debug menu's), since its own context may give the command
// another meaning.
QMenu* uiBuildPopup(uint32_t resourceId, QWidget* parent = nullptr, bool mainKeys = false);
// The resource's popups as menus of the bar, with the shared command actions.
void uiBuildMenuBar(QMenuBar* bar, uint32_t resourceId);
// Runs the popup at the screen position: the chosen command, 0 when none.
uint32_t uiPopupMenu(QMenu* menu, const QPoint& at);

// By command id, through submenus: the item (null), its text, grey, check,
// a new item before it, its removal, a submenu in its place.
QAction* uiMenuFind(QMenu* menu, uint32_t command);
bool uiMenuSetText(QMenu* menu, uint32_t command, const QString& text);
bool uiMenuGrey(QMenu* menu, uint32_t command, bool grey);
bool uiMenuCheck(QMenu* menu, uint32_t command, bool checked);
bool uiMenuRemove(QMenu* menu, uint32_t command);
// The same for several commands at once (absent ones change nothing).
void uiMenuGreyAll(QMenu* menu, std::initializer_list<uint32_t> commands, bool grey = true);
void uiMenuRemoveAll(QMenu* menu, std::initializer_list<uint32_t> commands);
bool uiMenuSetSubmenu(QMenu* menu, uint32_t command, QMenu* submenu);
// The submenu under the title before the item of the command (in the menu
// or one of its submenus; at the end of the menu when there is none). The
// menu takes the submenu over.
void uiMenuInsertSubmenu(QMenu* menu, uint32_t beforeCommand, QMenu* submenu, const QString& title);

// uMenuInsert: an item (command 0 with no text: a separator) at the
// position (-1 or past the end: appended); the text is freed when freeFlag is
// set or it carries strTempMark. The new action.
QAction* uMenuInsert(QMenu* menu, int32_t position, uint32_t command, strBlock text, bool freeFlag);
// Inserts 45531 with the text right after 45530, at the top without it;
// the text is always freed.
void uMenuInsertSelItem(QMenu* menu, strBlock text);
// The position of the first item of the command in the menu itself, or -1.
int32_t uMenuItemPos(const QMenu* menu, uint32_t command);
// A new string with the item's text (at most 2,047 characters; empty for a
// missing item), temp-marked with temp.
strBlock uMenuItemText(QMenu* menu, uint32_t command, bool temp);

// The accelerator table's keys (the ones Linux desktops take replaced,
// uiservices/keyTable.h) on the shared command actions, which are added to
// the window so that their shortcuts live application-wide.
void uiInstallAccelerators(QWidget* window, uint32_t tableId);
