// The panes of the main window: creating each pane's window and its record
// in the window table, showing and hiding it, docking it into a slot of the
// slot host or undocking it into its own window (a tool window owned by the
// main window), the check marks of the pane commands, the Window submenu and
// the layout written into the settings at shutdown.
//
// The catalog tree, the collections tree, the duplicates tree, the item list
// and the status bar are made here; every other pane (find pane, inspector,
// RorOdoved, map, toolbar, info bar, explorer windows, display filter,
// vocabulary windows) by its module, which registers its creation
// (wmRegisterPaneModule); until then it is not created. User-interface
// thread only.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/status.h"
#include "views/viewNotice.h"
#include "views/window/windowManager.h"

class QMenu;
class QWidget;

// What a pane's own module does for the window manager. Null members: not
// created, not told.
struct wmPaneModule {
  // Makes the pane's window in the slot (6: its own window) and adds its
  // record (wmAddWindow), the owner connected to the notices of the views it
  // shows (owner may be null): 0, or the module's status.
  statusCode (*create)(uint32_t paneId, uint32_t slot, viewOwnerConnect owner, uint32_t* outViewId);
  // Becomes a child of the slot host at the rectangle (docked) or a window
  // of its own.
  statusCode (*setDocked)(const wmWinInfo& record, bool docked, const QRect& rect);
  // Stores its own state at shutdown, told whether it is in its own window.
  void (*saveState)(const wmWinInfo& record, bool own);
  // The display filter: its controls enabled or disabled; told the pane
  // whose list it filters (the item list or the find pane); the unfiltered
  // total of the container when it filters it (on, with a criterion for
  // it), else -1.
  void (*enable)(const wmWinInfo& record, bool on);
  void (*locate)(const wmWinInfo& record, uint32_t paneId);
  int64_t (*unfilteredTotal)(const wmWinInfo& record, const Token& container);
  // The find pane: whether it runs a find; the last used query loaded into
  // a new one.
  bool (*running)(const wmWinInfo& record);
  void (*loadLastQuery)(const wmWinInfo& record);
  // The info bar: a button's check mark.
  void (*setButton)(const wmWinInfo& record, uint16_t command, bool checked);

  static constexpr auto members() {
    return std::tuple{&wmPaneModule::create,  &wmPaneModule::setDocked,       &wmPaneModule::saveState,
                      &wmPaneModule::enable,  &wmPaneModule::locate,          &wmPaneModule::unfilteredTotal,
                      &wmPaneModule::running, &wmPaneModule::loadLastQuery,   &wmPaneModule::setButton};
  }
};
void wmRegisterPaneModule(uint32_t paneId, const wmPaneModule* module);  // nullptr forgets it
// The module of a pane id (all null when none registered).
const wmPaneModule& wmPaneModuleOf(uint32_t paneId);
// The check mark of an info-bar button (40065, the find editor's), through
// the info bar's module when the info bar is shown.
void wmSetInfoBarButton(uint16_t command, bool checked);

// The catalog tree's kind and the token of the duplicates pane.
constexpr uint32_t wmDuplicatesTokenKind = 88;

// A token list of catalog contents with the item list's settings (view mode
// of option 24, look of option 57, columns of option 346, label colours, rows
// dragged out as files) as a child of the parent at the rectangle: 0 with its
// id and window, or tlvCreate's status.
statusCode wmMakeContentsList(QWidget* parent, const QRect& rect, uint32_t* listId, QWidget** window);

// Creates a pane's window and record: 0; the list's status for the item
// list; -1 for 98763, ids outside 98754 to 98771 and panes without a module.
// The duplicates tree is made only for slot 3 (0 and nothing made otherwise).
// The owner (null: none) is connected to the notices of the pane's tree or
// list, or of the find pane's results list, before the pane is first filled.
statusCode wmCreatePane(uint32_t paneId, uint32_t slot, viewOwnerConnect owner, uint32_t* outViewId);
// Shows or hides a pane (creating it first through app event 32890 when
// asked). Always -1.
statusCode wmShowPane(uint32_t paneId, bool show, bool create);
// Docks a pane into a slot or undocks it (slot 6); 0 means its default slot.
statusCode wmMovePane(uint32_t paneId, uint32_t slot, bool hideOldSlot);
// Brings a window into a dock slot (window number 0 or -1: the pane's record).
statusCode wmDockPane(uint32_t windowNumber, uint32_t paneId, uint32_t slot);
// Hides the windows of a slot and unchecks their commands.
void wmClearSlot(uint32_t slot);
// keep false: hides the slot's windows and marks it empty; keep true: marks
// it not empty; then lays the main window out again.
void wmHideSlot(uint32_t slot, bool keep);
// Shows again the own windows that the program hid (minimised main window,
// shutdown), then clears the program-hidden byte. A window the user hid stays hidden.
void wmShowOwnWindows();
// Hides every own window for the program (the main window is minimised).
void wmHideOwnWindows();
// The Window submenu (a new menu the caller owns).
QMenu* wmBuildWindowMenu(QWidget* parent);
// The column menu of a window's token list (a find window's result list),
// -1 for the active list (else the item list): a new menu the caller owns,
// null when the window has no list (logged).
QMenu* wmColumnMenu(int32_t windowNumber);
// Check marks from the settings.
void wmCheckPaneMenus(uint32_t paneId);
void wmInitPaneMenus();
// Writes the layout into the settings, once at shutdown.
void wmSaveLayout();

// The least fill of the catalog tree after its creation: every catalog
// folder, then every catalog, the root expanded.
statusCode wmFillPane(uint32_t viewId, uint32_t paneId, bool refresh);
