// Reloading the catalog folder: the whole in-memory database dropped and the
// catalog folder read again, the same one (Reload Database Folder, F5) or
// another the user chose in the preferences, and everything that shows the
// database rebuilt: the shared lists' windows, both trees with the root
// catalog folder selected, the navigation history, the AutoUpdate window
// and the main menu. User-interface thread only.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"

// Reloads the catalog folder; with switchFolder the folder (when given and
// not empty) first becomes the catalog folder, the configuration is archived
// before and the folder goes first into the recent catalog folders after.
// -1 without doing anything while a find or another reload runs; the
// reload's failure (stCatalogBusyEdited while a worker holds a catalog: the
// panes are rebuilt from the unchanged database and the message is shown);
// else 0. Logs "am: refreshing database...", "am: database reloaded..." and
// "am: database refreshed, display updated..." with the milliseconds taken.
statusCode amRefreshDatabase(bool switchFolder, const strBlock* folder);
// True while a reload runs.
bool amReloadRuns();

// The reload's command (40001) in the main window's context. Start-up, once.
void amRegisterReload();
