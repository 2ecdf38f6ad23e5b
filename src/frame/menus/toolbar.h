// The main toolbar and the QuickFind box: 25 slots (17 command buttons in
// seven groups, then the QuickFind button) in a QToolBar at the top of the
// main window (object name "hlvMainWindowReBar", its band id 0x246312 as the
// property "band"), 38 x 38 buttons with 32-pixel icons and the string
// table's tooltips; the QuickFind box "1212", an editable combo box of 180
// pixels showing the idle text "QuickFind" while it has no focus; the
// QuickFind button's menu 194 ("QuickFindTarget"), built at each opening.
//
// The buttons are the foundation's shared command actions (uiservices/menus.h),
// so that a state set on a command shows in the menu and on the toolbar,
// except 40005, whose toolbar button has its own action under the toolbar's
// rule (uiCommandAction with kind 1) and runs the same command.
//
// What the toolbar asks of the views and the shell goes through
// dspToolbarHooks. User-interface thread only.
#pragma once
#include <QIcon>
#include <cstddef>
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"

class QComboBox;
class QMenu;
class QToolBar;
class QWidget;

// One slot of the toolbar: the command (0 a separator), its image in the
// toolbar image list, its style and the string id of its tooltip.
enum class dspSlotStyle : uint8_t { separator, button, check, dropDown };
struct dspToolbarSlot {
  uint16_t command;
  int16_t image;
  dspSlotStyle style;
  uint16_t tooltip;
};
// The 25 slots in order.
const dspToolbarSlot* dspToolbarSlots(size_t* count);
// The icon of a command's shared action, which the menus and the toolbar
// both draw: a command with a toolbar image gets its menu picture below 24
// pixels and the toolbar image from 24, so that every button of the bar is
// drawn at the bar's one size; any other command keeps the menu picture.
QIcon dspCommandIcon(uint32_t command, const QIcon& menuPicture);
// The tooltip string of a toolbar or info-bar command (1212: the box); 0 for others.
uint16_t dspToolbarTooltip(uint32_t command);

struct dspToolbarHooks {
  // The tokens selected in the active view: a new list of 18-byte tokens
  // (the caller frees it). Default: an empty list.
  DA (*selection)();
  // The kind of the active pane's token (wmPaneToken). Default: 0.
  uint16_t (*paneTokenKind)();
  // The view mode of the current list window (wmGetViewMode). Default: 0.
  uint32_t (*viewMode)();
  // The navigation history's position and entry count. Default: 0 and 0.
  void (*history)(int64_t* position, int64_t* count);
  // Whether there is a level above (wmHistoryCanGoUp). Default: false.
  bool (*canGoUp)();
  // The box's list about to drop down: filled from the QuickFind history
  // (dspFillQuickFindCombo). Default: nothing.
  void (*fillQuickFindList)(QComboBox* box);
  // 45552: the history exported (dspExportQuickFindHistory). Default: nothing.
  void (*exportQuickFindHistory)();

  static constexpr auto members() {
    return std::tuple{&dspToolbarHooks::selection,         &dspToolbarHooks::paneTokenKind,
                      &dspToolbarHooks::viewMode,          &dspToolbarHooks::history,
                      &dspToolbarHooks::canGoUp,           &dspToolbarHooks::fillQuickFindList,
                      &dspToolbarHooks::exportQuickFindHistory};
  }
};
const dspToolbarHooks& dspToolbarUp();
void setDspToolbarHooks(const dspToolbarHooks* t);  // null members keep their defaults; nullptr restores them

// Makes the toolbar with its buttons and the QuickFind box: in the top area
// of a main window, or as a child of any other parent (the slot host, which
// places it in the toolbar row); the box's keys go to the main window. Stores
// the button height in option 43. 0, or -1 (logged) without a parent.
statusCode dspCreateToolbar(QWidget* parent);
// Appends the separator, the QuickFind button and the box: the box.
QComboBox* dspAddQuickFindBox(QToolBar* bar, QWidget* notify);
// The toolbar and the box made last (null before and after).
QToolBar* dspToolbar();
QComboBox* dspQuickFindBox();
// Removes the toolbar (the main window ends; tests).
void dspDestroyToolbar();

// Sets the buttons' states for the image kind (frame/menus/toolbarRules.h).
// 0; nothing happens without a toolbar.
statusCode dspUpdateToolbar(uint32_t imageKind, uint32_t unused = 0);

// The box's text as a new string; the box shows "QuickFind" again.
strBlock dspGetQuickFindText(uint32_t unused = 0);
// The number of distinct catalogs of the selected catalogs, items and found
// items of the active view; 0 without a selection.
uint32_t dspSelectionCatalogCount();

// The QuickFind menu for one opening (the caller owns it): checks from
// options 96, 97 and 114, "QuickFind in selection (n)" greyed at 0, 45552
// with option 83 or 89.
QMenu* dspQuickFindMenu(QWidget* parent);
// Acts on a command of the QuickFind menu (0: nothing), through the action
// registry's main window context, where dspRegisterQuickFindCommands (once,
// also on the first command) puts the menu's commands.
void dspQuickFindCommand(uint32_t command);
void dspRegisterQuickFindCommands();
