// The sections of a catalog folder and of a catalog: a folder's
// "Information" (its name, comment and label, the summary of the catalogs
// below it, the root's free space and computer name), the library's
// "Database" section with the memory figures (option 89), a catalog's
// "Information" with its editable fields, and its "Statistics" (option 89).
// Each builder reads the shown token (a found item standing for a catalog
// is asked for every text itself), takes its texts from the catalog
// database and appends one section, or nothing when its gate fails.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

// What the builders ask of the system (defaults: the monotonic clock, the
// moment this library was loaded, the drive engine's free space).
struct ispSystemHooks {
  // Milliseconds of a monotonic clock, 64 bits: never wraps.
  uint64_t (*nowMs)();
  // The program's start on the same clock.
  uint64_t (*startedMs)();
  // The total and free bytes of the volume that holds the path.
  statusCode (*volumeSpace)(const strBlock& path, uint64_t* total, uint64_t* free);

  static constexpr auto members() {
    return std::tuple{&ispSystemHooks::nowMs, &ispSystemHooks::startedMs, &ispSystemHooks::volumeSpace};
  }
};
const ispSystemHooks& ispSystemUp();
void ispSetSystemHooks(const ispSystemHooks* t);

// The free bytes of the catalog folder's volume are asked again only after
// this time.
constexpr uint64_t ispFreeSpaceMs = 20000;
// Forgets the cached free space (tests; the program never clears it).
void ispForgetFreeSpace();

void ispBuildFolderSection(const Token& shown);
void ispBuildDatabaseSection(const Token& shown);
void ispBuildCatalogSection(const Token& shown);
void ispBuildStatisticsSection(const Token& shown);

// The four builders into the content build's builder table.
void ispRegisterCatalogSections();
