// The reload of the whole in-memory database, when the user refreshes it or
// switches to another catalog folder: the sync thread stopped, changed
// catalogs saved, every list freed and the catalogs of the chosen catalog
// folder read again, then the auto-update list and the sync thread started.
//
// Runs on the user-interface thread and holds no lock while it calls out:
// the catalog files' sync stop answers what the sync thread sends meanwhile.
// The frees take each list's exclusive lock. A reload never frees what a
// worker reads: while any catalog carries a worker's busy mark it refuses
// before changing anything, and the caller says so.
#pragma once

#include <tuple>

#include "core/status.h"
#include "core/stringEngine.h"

// The collections around a reload (the app registers them): before it,
// while the old catalogs are still in the database, the changed albums and
// smart folders written and their store freed; after it, the store read
// again from the chosen catalog folder's storage. Defaults: nothing.
struct dbCollectionsReloadHooks {
  void (*beforeReload)();
  void (*afterReload)();

  static constexpr auto members() {
    return std::tuple{&dbCollectionsReloadHooks::beforeReload, &dbCollectionsReloadHooks::afterReload};
  }
};
const dbCollectionsReloadHooks& dbCollectionsReload();
// Registers a table; null members keep their defaults, nullptr restores all.
void dbSetCollectionsReloadHooks(const dbCollectionsReloadHooks* t);

// The busy marks of workers that read a catalog's items or the lists.
constexpr uint16_t dbWorkerMarks = 0x0002 | 0x0008 | 0x0010 | 0x0020 | 0x0080 | 0x0100 | 0x0200;

// Reloads the database. Without reloadOnly a non-empty newFolder becomes the
// options record's catalog folder and, unless the folder came from the
// command line or nothing is to be saved, the stored option 34. A failing
// folder choice is logged and asked once more of the user, and the old
// lists (their items freed) stay. 0; stCatalogBusyEdited with nothing changed while a
// worker holds a catalog (logged).
statusCode dbDispose(bool reloadOnly, const strBlock* newFolder);
