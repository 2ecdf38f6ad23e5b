// The main menu's state applied to the menu bar and the toolbar: the states
// that frame/menuState computes put on the actions (the popups of "&File"
// and "&Item" by their remembered positions), the small menu utilities that
// other modules use (check, enable, item text and bitmap), the six panel
// toggles and the list's view mode and look.
//
// Menu bar and toolbar share one action per command, so a check or a grey
// set here shows on both; 40005 keeps the toolbar's own action apart, and
// the mirror flag of dspCheckMenuCmd reaches it.
//
// What this asks of the views and the inspector goes through the hooks;
// the defaults do nothing and answer that no window is the current list.
// UI thread only.
#pragma once
#include <QPixmap>

#include <cstdint>
#include <tuple>

#include "core/stringEngine.h"
#include "core/token.h"
#include "frame/menuState/menuState.h"

class QMenu;

struct dspMenuStateUiHooks {
  void (*showPane)(uint32_t paneId, bool show);    // wmShowPane, made on demand when shown
  void (*showCurrentInInspector)();                // ispShowCurrent
  int32_t (*currentListWindow)();                  // the current list window's number, -1 none
  void (*applyViewMode)(int32_t window, int32_t mode);  // wmApplyViewMode
  void (*applyTableView)(int32_t look);            // wmApplyTableView on the current list window
  int32_t (*tableView)();                          // wmGetTableView of the current list window
  static constexpr auto members() {
    return std::tuple{&dspMenuStateUiHooks::showPane,        &dspMenuStateUiHooks::showCurrentInInspector,
                      &dspMenuStateUiHooks::currentListWindow, &dspMenuStateUiHooks::applyViewMode,
                      &dspMenuStateUiHooks::applyTableView,  &dspMenuStateUiHooks::tableView};
  }
};
const dspMenuStateUiHooks& dspMenuStateUiUp();
void setDspMenuStateUiHooks(const dspMenuStateUiHooks* t);

// The states on the main menu's actions and popups.
void dspApplyMenuStates(const dspMenuStates& states);
// dspUpdateMainMenu for the image kind with the options, the view mode, the
// look and the history of the moment, applied. 0.
statusCode dspRefreshMainMenu(uint32_t imageKind, bool multiple);
// The refresh for a new selection: the label and rating checks, the main
// menu and the toolbar.
void dspCheckTokenMenusApply(const Token& first, uint64_t count, uint16_t mask);

// The popups by their remembered positions; with inner also the commands
// inside them (labels 1100-1115, ratings 45333-45338, rotation 40129-40130;
// the Delete popup always 40010, 40126, 40127 and 40125; the Metadata
// popup's 44017, 44018, 40156, 40158, 40179, 40180, 40132 and 40178).
void dspEnableLabelMenu(bool enable, bool inner);
void dspEnableRatingMenu(bool enable, bool inner);
void dspEnableRotateMenu(bool enable, bool inner);
void dspEnableDeleteMenu(bool enable);
void dspEnableXmpMenu(bool enable, bool inner);

// Checks (state 1) or clears the main-menu command; with mirror also the
// toolbar's own action of the command where it has one.
void dspCheckMenuCmd(uint32_t command, uint32_t state, bool mirror);
// Enables (state 1) or greys the main-menu command.
void dspEnableMenuCmd(uint32_t command, uint32_t state);
// The item's text (at most 255 characters); the string stays the caller's.
// menu null: the main menu.
void dspSetMenuItemText(QMenu* menu, uint32_t command, const strBlock& text);
// The picture as the item's icon (its checked and unchecked marks are one
// icon here): the item by position with byPosition, else by command; without
// a picture the bitmap resource at 13 x 13 (a missing one is logged and the
// item keeps its look). menu null: the main menu.
void dspMenuItemBitmap(QMenu* menu, uint32_t item, bool byPosition, const QPixmap& bitmap, uint16_t resource);

// The panel toggles: the option stored, the command checked or cleared on
// menu and toolbar, the pane shown or hidden.
void dspShowInspector();
void dspShowRorOdoved(bool show);
void dspShowKeywords(bool show);
void dspShowPeople(bool show);
void dspShowPresets(bool show);
void dspShowAnnotations(bool show);

// The view mode for the window (-1 the current list window; any other
// window does nothing): applied unless menuOnly, then the radio checks of
// 1, 2 and 4 set (other modes keep them). 0.
statusCode dspSetViewMode(int32_t mode, int32_t window, bool menuOnly);
// The look 6547 or 6548 applied to the current list window and checked on
// 40043 or 40044; another value is only applied.
void dspSetTableView(int32_t look);
