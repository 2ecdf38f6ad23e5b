// The debug menu's catalog maintenance commands of its "Catalogs..." popup
// that rewrite a catalog's medium and location, save it in the other
// catalog format, remove name-store entries or export it, and the
// statistics graph test. Each is a registered action of the main window
// (dbgCatalogCommands) with its own handler. A change is saved by the
// command where it says so, and the views are told through app event 32771
// with the catalog's token. UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>

struct actCommand;

// The table of the commands (47000, 47400, 47401, 47403, 47404, 47406, 47409 to 47414).
const actCommand* dbgCatalogCommands(size_t* count);

// The catalog export of "Export Catalog" (catalog, item id 0 or a folder's),
// until the catalog tasks provide it; null restores the default, which
// logs that the export is not available.
using dbgCatalogExport = void (*)(uint32_t catId, uint32_t itemId);
void dbgSetCatalogExport(dbgCatalogExport f);

// The number of catalogs "20,000 test catalogs" (47403) makes: 20,000, a
// test's own number in tests.
constexpr uint32_t dbgTestCatalogCount = 20000;
void dbgSetTestCatalogCount(uint32_t n);

// The medium a catalog of the used size is made by "Make Catalog(s) a
// CD-ROM": the medium kind, the file system and the capacity; false for a
// size above every medium (nothing changes then).
struct dbgOpticalMedium {
  uint32_t mediumKind, fileSystem;
  uint64_t capacity;
};
bool dbgOpticalMediumFor(uint64_t usedSize, dbgOpticalMedium* out);
