// The duplicate finder's command and its results pane: "Find Duplicates"
// opens dialog 195 with the last query (or the defaults), writes the user's
// choice to the last-used file and starts the search on a worker under a
// progress window; the worker's batches of copied tokens fill the
// duplicates pane's tree on the user-interface thread, and at its end the
// finished record becomes the last query (model/dupResults.h).
//
// One search at a time: a second one while one runs is refused (its
// progress window raised, an error beep). User-interface thread only.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/status.h"
#include "core/token.h"
#include "views/viewNotice.h"

class QWidget;

// The command: 0 when a search was started, -1 when the dialog was
// cancelled or a search runs already.
int findDuplicates(QWidget* parent);
// Whether a search runs; its progress window told to stop.
bool fdSearchRuns();
void fdStopSearch();
// The three node texts from the last query (after its results changed).
void fdRefreshNodeTexts();
// "Purge Duplicate Results": the results freed and the pane's tree emptied.
void fdPurgeResults();

// The duplicates pane found, or made in the centre with the owner connected
// to its view, and shown: its tree's view id, 0 when there is none.
uint32_t fdShowResultPane(viewOwnerConnect owner);

// Where the results go: the duplicates pane's tree, found or made and shown
// (default fdShowResultPane without an owner); tests give a tree of their own.
struct fdPaneHooks {
  uint32_t (*resultTree)();  // the tree's view id, 0 when there is none
  static constexpr auto members() { return std::tuple{&fdPaneHooks::resultTree}; }
};
void fdSetPaneHooks(const fdPaneHooks* t);

// The registrations below the program: the token layer's lists and
// removals for kinds 84 to 88, and the preferences' path of the last-used
// file. Once at start-up.
void fdRegister();
