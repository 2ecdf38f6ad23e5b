// The tools menu that a find window and the duplicate search share, and its
// one command handler: the "FindTools" menu (183) for a find window that
// shows a smart folder, an unsaved find, a found item or a smart-folder
// group, and the "DuplicateFindTools" menu (197) for the results of a
// duplicate search. The commands save the window's query into its smart
// folder, a new smart folder or a query file, rename, duplicate, delete and
// reload the smart folder, put a new or the last used query into the
// window, show or hide its criteria, stop its find, dock or pop out the
// find pane, and show, keep, export and delete what a duplicate search
// found. User-interface thread only.
//
// The find window a command acts on is the one of the view id; with -1 the
// one shown in the centre slot, else the find pane's window. Its subject is
// the token of that window's record, or the token the window shows itself
// when the record holds none.
#pragma once
#include <QPoint>

#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/token.h"

class QMenu;
class QWidget;

// What the duplicate search gives the menus and commands (a hook table with
// harmless defaults: no search has run, so no results, empty lists, and the
// commands that need a search or its pane do nothing).
struct amDuplicateHooks {
  bool (*hasResults)();     // the last search left results
  bool (*hasDuplicates)();  // its duplicates list exists and is not empty
  bool (*hasUniques)();     // its uniques list exists and is not empty
  // A new token list the caller frees: the items that have duplicates and/or
  // the duplicate items; the unique items.
  DA (*duplicatesList)(bool withDuplicates, bool duplicates);
  DA (*uniquesList)();
  void (*newSearch)();     // the search's dialog, then the search
  void (*clearResults)();  // the results freed and the duplicates pane emptied
  void (*refreshLabels)(); // the texts of the results after a deletion
  // A result token (kinds 84 to 87) selected in the duplicates pane, or
  // shown in a new list window.
  void (*showInPane)(const Token& t);
  void (*showInNewWindow)(const Token& t);
  // The results tree in a tree explorer window of its own.
  void (*showTreeInNewWindow)();
  static constexpr auto members() {
    return std::tuple{&amDuplicateHooks::hasResults,      &amDuplicateHooks::hasDuplicates,
                      &amDuplicateHooks::hasUniques,      &amDuplicateHooks::duplicatesList,
                      &amDuplicateHooks::uniquesList,     &amDuplicateHooks::newSearch,
                      &amDuplicateHooks::clearResults,    &amDuplicateHooks::refreshLabels,
                      &amDuplicateHooks::showInPane,      &amDuplicateHooks::showInNewWindow,
                      &amDuplicateHooks::showTreeInNewWindow};
  }
};
const amDuplicateHooks& amDuplicatesUp();
// Null members keep their defaults; nullptr restores them all.
void setAmDuplicateHooks(const amDuplicateHooks* t);

// A result token of the duplicate search: the kind (84 to 87) with first id
// -1 and the other ids 0.
Token amDuplicateToken(uint16_t kind);

// The menu for the token shown in the view (-1: the centre slot's view):
// "FindTools" for kinds 5, 8 and 9 (40059 checked while the window's
// criteria show; Save, Rename, Duplicate and Delete greyed for the unsaved
// finds 23846 to 23848; "PopOut" with the find pane docked, else "Dock"),
// "DuplicateFindTools" for kinds 84 to 88 (its Delete a popup of the three
// clean-ups, greyed while option 470 is off; Purge and the results tree in
// a new window greyed without results, the duplicates and uniques entries
// without their lists). Null for other kinds. The caller owns the menu.
QMenu* amFindToolsMenu(int64_t viewId, const Token& t);

// Shows the menu for the view's token (-1: the centre slot's view) at the
// screen point, right-aligned, owned by the window; a view without a token
// of its own takes the info bar's. The chosen command, 0 when dismissed, -1
// when there was no menu.
int64_t amTrackFindToolsMenu(QWidget* owner, const QPoint& at, int64_t viewId);

// Carries the command out for the view (-1: the centre slot's view): 1 for
// the commands of the two menus and of the info bar's buttons (also when
// the subject does not qualify and nothing is done), 0 for any other
// (0 and -1 too).
uint8_t amFindToolsCommand(int64_t command, int64_t viewId);

// Shows the smart folder in the find pane (made when missing): its query in
// the window (an empty one when it has none), the criteria shown when asked
// (and always without a query), the smart folder as the window's token and,
// docked, as the info bar's; then its find started when asked, else the
// focus on the last row. 0.
uint8_t amShowSmartFolder(const Token& s, bool showCriteria, bool run);

// The find windows' tools button goes through the menu and the handler
// above (findShellHooks); once at start-up.
void amRegisterFindTools();
// Registers the find and duplicate tools' commands in the action registry's
// find window context.
void amRegisterFindToolsCommands();
