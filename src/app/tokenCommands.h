// The panes' context menus for collections and the commands chosen in the
// context menus of the catalog tree and the collections tree: what the
// panes' receivers hand on for menuWanted and menuChosen. User-interface
// thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"

#include "core/token.h"
#include "views/tlvSelection.h"

class QMenu;
struct actTarget;

// Registers the trees' and the lists' context-menu commands with the action
// registry (their contexts tree and list).
void amRegisterTokenCommands();
// The selection a command's target carries (an empty one without).
const tlvSelection& amSelectionOf(const actTarget& target);

// The main window's selection: the active view's selected tokens and its
// current token. False (both left empty) without a main window.
bool amMainSelection(std::vector<Token>* selected, Token* current);

// The tokens as a new list of 18-byte tokens (the caller frees it).
DA amTokenList(const std::vector<Token>& tokens);

// The context menu of a collection token (menu 179 "SmartFolderContext",
// fitted to the token and the number of selected rows); the caller runs and
// deletes it. Null when the menu cannot be made.
QMenu* amCollectionsMenu(const Token& t, uint32_t selectedRows);

// The catalog tree's context menu for the node's token (menu 103 fitted to
// the token: the Label, Copy, Delete and Find popups, "Sort Library
// alphabetically" on the root folder); the caller runs and deletes it.
// Null when the menu cannot be made.
QMenu* amTreeMenu(const Token& t);

// Carries out a command of a pane's context menu on the selection's first
// token: labels, renaming, deleting, opening, revealing, updating,
// exporting, new catalog folders and collections, saving and discarding
// albums, the default smart folders and the catalog tree's sort. 1 when
// the command was taken, 0 when it is not one of these or does not apply.
// The view id names the view the menu came from (0: the pane's).
uint8_t amTokenCommand(uint32_t paneId, uint32_t command, const tlvSelection& selection, uint32_t viewId);

// The delete commands by the container the rows are shown in (an invalid
// one: the view's token): 40010 from the catalog (with their files when the
// container is a catalog folder, whose catalogs are files), 40126 from the
// catalog and the volume, 40125 from the found items (only found items),
// 40127 from the album; rows of an album leave it before they are deleted
// from their catalogs. Several tokens, or one with an invalid token, go as a
// list. The deletion's status; 0 when nothing applies.
statusCode amDeleteTokens(uint32_t command, const Token& t, const std::vector<Token>& tokens, Token container,
                          uint32_t viewId);

// A command of a list pane's context menu on its selection, with the parent
// token the list shows: new catalog folders, showing an item in its catalog,
// exporting, copying to a folder, opening, revealing and Open With,
// updating, deleting and removing, a new album from the selection, labels,
// ratings, copying and pasting geotags, the stored catalog settings, the
// Copy popup, and the rotations, metadata updates and write-backs of the
// main menu. 1 when taken; 0 leaves the command to the list (for the rename
// commands: the list starts editing the row's label, amRenameCheck).
uint8_t amListCommand(uint32_t paneId, uint32_t command, const tlvSelection& selection, const Token& parent,
                      uint32_t viewId);
// Whether a list may start renaming its first selected row for "&Rename"
// (40007) or "Rename item and original file" (40128): 0 lets it edit the
// label (for an item while the option to rename linked files is on, and for
// 40128, the file is renamed with it), 1 leaves the row as it is. "&Rename"
// of anything but an item or found item, or with that option off, renames in
// the catalog only: 0. Otherwise the item's volume must be online or found
// on this computer; when it is not, 40128 still edits while the option is on.
uint8_t amRenameCheck(uint32_t command, const tlvSelection& selection);
