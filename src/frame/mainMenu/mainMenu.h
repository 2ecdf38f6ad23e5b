// The main menu's popups that are built in code: the resource
// "IDR_TRVQ_Hauptmenu" holds placeholder items where they go ("&Delete"
// 40010 in "&File", "&Copy" 44103 in "&Edit", the Label, Ratings, Rotate and
// Metadata placeholders 65112 to 65115 in "&Item", the Order By placeholder
// 40029 in "&View" and the top-level "Window" 64300). The builders replace
// each by its popup; those of "&File" and "&Item" remember where their popup
// stands (its place among the menu's actions, -1 until first built), so that
// the main-menu state can grey and enable them by position and a rebuild
// puts the new popup at the same place.
//
// The entries of the main menu's own popups are the shared command actions
// (uiservices/menus.h), so a state set on a command shows on the toolbar and
// its accelerator runs it. The popups that other modules build (label,
// rating, rotate, the column menu of Order By) come through the hooks below;
// their own actions' commands go to the main window's command switch
// through the command hook. A context menu built from the same models keeps
// its own actions and its chosen command goes back to its owner.
//
// UI thread only.
#pragma once
#include <QString>

#include <cstdint>
#include <tuple>

#include "frame/submenus/menuModel.h"

class QMenu;
class QMenuBar;
class QWidget;

// The model's entries into the menu through dspMenuAddItem (appended), with
// their separators, greying and 13 x 13 bitmaps (a missing bitmap is logged).
// With shared the items are the shared command actions.
void dspFillMenu(QMenu* menu, const dspMenuModel& model, bool shared);
// A new popup with the title holding the model (own actions).
QMenu* dspMenuOfModel(const dspMenuModel& model, const QString& title, QWidget* parent);

// The popups built elsewhere, and the main window's command switch. Each
// builder returns a new popup, which the main menu takes over, or null when
// it has none; the defaults have none and run no command.
struct dspMainMenuHooks {
  QMenu* (*labelMenu)(bool refresh);  // the label popup with colour swatches (refresh: the names anew)
  QMenu* (*ratingMenu)();
  QMenu* (*rotateMenu)();
  QMenu* (*columnMenu)(int32_t window);  // the list window's column menu (-1 the current list)
  QMenu* (*windowMenu)();                // the main window, then the windows in frames of their own
  void (*command)(uint32_t command);      // a command chosen in one of those popups
  static constexpr auto members() {
    return std::tuple{&dspMainMenuHooks::labelMenu, &dspMainMenuHooks::ratingMenu, &dspMainMenuHooks::rotateMenu,
                      &dspMainMenuHooks::columnMenu, &dspMainMenuHooks::windowMenu, &dspMainMenuHooks::command};
  }
};
const dspMainMenuHooks& dspMainMenuUp();
void setDspMainMenuHooks(const dspMainMenuHooks* t);

// The remembered positions.
enum class dspMenuSlot : uint8_t { deleteMenu, label, rating, rotate, metadata };
constexpr int dspMenuSlotCount = 5;
int32_t dspMenuPosition(dspMenuSlot slot);
// The popup at the remembered position (null before it is built).
QMenu* dspMenuPopup(dspMenuSlot slot);

// The menu bar the builders work on (the main window's); a new bar forgets
// the remembered positions.
void dspSetMainMenuBar(QMenuBar* bar);
QMenuBar* dspMainMenuBar();
// Its top-level menu by index (0 "&File", 2 "&Item", 3 "&View"), or null.
QMenu* dspMainSubmenu(int32_t index);

// The six start-up builders, in the order the shell calls them.
void dspBuildDeleteMenu();
void dspBuildCopyMenu();
void dspBuildRatingMenu();
void dspBuildRotateMenu();
void dspBuildXmpMenu();
void dspBuildLabelMenu();
// "Order By" (string 8530) with the column menu of the window's list, in
// place of the placeholder, then the bar redrawn.
void dspBuildOrderByMenu(int32_t window);
// "Window" (string 8750) with the window menu, in place of the
// second-to-last top-level item; a failed replacement is logged.
void dspBuildWindowMenu();
// The "Order By" and "Window" popups (null before they are built).
QMenu* dspOrderByMenu();
QMenu* dspWindowMenu();

// Everything at start-up: the six builders, Order By and Window, and the
// rebuilds of those two each time "&View" or "Window" opens.
void dspInstallMainMenu(QMenuBar* bar);
