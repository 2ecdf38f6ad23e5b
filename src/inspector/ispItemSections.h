// The sections of one shown object other than a catalog folder or catalog:
// an item's "Information" (its file) and "Catalog" sections, and the
// "Information" section of an album, a smart folder, an album or
// smart-folder group and the duplicate finder's groups. Each builder reads
// the shown token, takes its texts from the catalog database and the token
// engine, and appends one section with its rows (or nothing).
#pragma once
#include <cstdint>
#include <string>
#include <tuple>

#include "core/token.h"

// The duplicate finder's summary of its last search: all zero before any.
struct ispDuplicatesSummary {
  uint32_t hasResult = 0;  // 0: no search yet
  uint64_t catalogs = 0;
  uint64_t withDuplicates = 0, withDuplicatesBytes = 0;
  uint64_t duplicates = 0, duplicatesBytes = 0;
  uint64_t uniques = 0, uniquesBytes = 0;
  std::u16string report;  // the performance report (asked for with withReport)
};

// What the builders need of the find engine's hits and of the duplicate
// finder (default: kind 0, no summary).
struct ispFindHooks {
  // The item kind ("level") the find engine records for a found item.
  int32_t (*hitItemKind)(const Token& foundItem);
  void (*duplicatesSummary)(ispDuplicatesSummary* out, bool withReport);

  static constexpr auto members() {
    return std::tuple{&ispFindHooks::hitItemKind, &ispFindHooks::duplicatesSummary};
  }
};
const ispFindHooks& ispFindUp();
void ispSetFindHooks(const ispFindHooks* t);

void ispAddFileSection(const Token& shown);
void ispAddItemCatalogSection(const Token& shown);
void ispAddAlbumSection(const Token& shown);
void ispAddSmartFolderSection(const Token& shown);
void ispAddGroupSection(const Token& shown);
void ispAddDuplicatesSection(const Token& shown);

// The six builders into the content build's builder table.
void ispRegisterItemSections();
