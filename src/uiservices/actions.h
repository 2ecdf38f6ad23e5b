// The action registry: every command of the menu resources (resources/
// menuTables.h), the toolbar and the accelerators, with the handler that
// carries it out in each context it is offered in, its string id, its text
// and keys from the resources, and the update that sets the enabled and
// checked states of a context's actions.
//
// A module registers the commands it owns once, at start-up, as a table of
// rows (one command, or a range of numbered commands such as the label
// commands 1100-1116); registering a command a second time for the same
// context is refused and logged. A command runs through actRun: the handler
// of its context, else nothing (logged "command not handled yet").
//
// The contexts are where a command is chosen: the main window (its menu bar,
// toolbar and keys, which act on the active view), the item lists' and the
// trees' context menus (on the selection of the view the menu came from),
// the find window, the inspector, the AutoUpdate window, the text fields and
// each of the vocabulary tool windows (their tools and context menus, on the
// window's panel as the target's widget and the row token as its parent),
// the custom selection dialog of the display filter (its icon button's menu)
// and the map views' context menu (the view id, its widget and pane).
//
// Commands that the menus show before the module carrying them out exists
// are listed with the issue that brings that module (actComing); the list
// only shrinks. UI thread only.
#pragma once
#include <QString>
#include <QKeySequence>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/token.h"

class QMenu;
class QWidget;
struct tlvSelection;  // the views' selection summary (views/tlvSelection.h)

enum class actContext : uint8_t {
  mainWindow, list, tree, findWindow, inspector, autoUpdate, textField,
  keywordsWindow, peopleWindow, presetsWindow, annotationsWindow, customSelection, mapView,
};
inline constexpr size_t actContextCount = 13;
// The context's name as the menu walk and the log name it ("main window", ...).
const char* actContextName(actContext c);

// What a command is run on. In the main window the handler asks the window
// manager for the active view; a context menu hands over its view's
// selection, pane, view id and (lists) the token the list shows; a tool
// window or a text field its widget.
struct actTarget {
  actContext context = actContext::mainWindow;
  uint32_t paneId = 0;
  uint32_t viewId = 0;
  const tlvSelection* selection = nullptr;
  Token parent{};
  uint32_t role = 0;    // a list's role (its kind): which menu it offers
  bool docked = false;  // a list's view is docked
  QWidget* widget = nullptr;  // a tool window's or a text field's own widget
  uint32_t keys = 0;          // the modifier keys held when its menu opened
};

// A handler: 1 when the command was carried out (what the old command
// switches answered).
using actHandler = uint8_t (*)(uint32_t command, const actTarget& target);

// One row of a module's table: the command, or the range first..last.
struct actCommand {
  uint32_t first;
  uint32_t last;     // 0: the command alone
  const char* name;  // the string id, as "catalog.update"
  actHandler handler;
};

// Registers the rows for the context: false (and logged) when one of them is
// registered for the context already; the others are taken.
bool actRegister(actContext context, std::initializer_list<actCommand> rows);
bool actRegister(actContext context, const actCommand* rows, size_t count);
// Takes the command's row of the context away (tests; a module that goes).
void actUnregister(actContext context, uint32_t command);

// The context's handler of the command, or null.
actHandler actHandlerOf(uint32_t command, actContext context);
// The string id of the command (the first context's that names it), or null.
const char* actName(uint32_t command);
// Runs the command in the target's context: the handler's answer, 0 when
// the context has none.
uint8_t actRun(uint32_t command, const actTarget& target = {});

// The command's text in the menu resources (the first entry naming it, the
// main menu's first) without the key after the tab, empty when none; its
// keys in the main window's accelerator table 126, those the desktops take
// replaced (uiservices/keyTable.h).
QString actResourceText(uint32_t command);
QList<QKeySequence> actResourceKeys(uint32_t command);

// The update of a context: fits the menu of the resource to the target and
// sets the enabled and checked states of its actions (a context menu being
// opened; in the main window's context a null menu: the shared actions of
// the menu bar and the toolbar, for the active view's selection).
using actUpdate = void (*)(uint32_t resourceId, QMenu* menu, const actTarget& target);
void actSetUpdate(actContext context, actUpdate update);
void actRunUpdate(actContext context, uint32_t resourceId, QMenu* menu, const actTarget& target);
// The menu resource's first popup with actions of its own (uiBuildPopup),
// updated for the target by its context.
QMenu* actBuildPopup(uint32_t resourceId, const actTarget& target);

// A command the menus show whose module comes with a named issue.
struct actComingRow {
  uint32_t first;
  uint32_t last;  // 0: the command alone
  uint32_t issue;
  const char* what;
};
// The row of the command, or null.
const actComingRow* actComing(uint32_t command);
// Every row, in order.
const actComingRow* actComingRows(size_t* count);
