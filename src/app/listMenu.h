// The list panes' context menu: what the item list, a list window or a found
// list offers for its selection, built by the shell from menu 103 (catalog
// browsing) or 104 (collections, found items, FileCheck differences), cut
// down, greyed and extended for what is selected, what the list shows, its
// role and whether its view is docked. The commands chosen in it go to
// amListCommand (app/tokenCommands.h). User-interface thread only.
#pragma once
#include <cstdint>

#include "core/token.h"
#include "views/tlvSelection.h"

class QMenu;

// The menu for the selection of a list showing the container; role 48658
// (menu 103), 48659 or 48660 (menu 104), any other role: null. Docked lists
// offer neither "Show Parent" nor the "View as" popup. The caller runs and
// deletes it.
QMenu* amListMenu(const tlvSelection& selection, const Token& container, uint32_t role, bool docked);
// Registers that fitting as the list context's update of the action registry.
void amRegisterListMenu();

// The "Copy" popup for several rows: the empty token's Copy popup without
// the pictures, cut to the kinds selected (no item entries for catalogs and
// catalog folders, no catalog statistics for items, no audio tags without
// audio rows), geotag and XMP greyed where no row has them. The caller owns
// the menu; its object name is "copyMenu".
QMenu* amMultiCopyMenu(const tlvSelection& selection);
