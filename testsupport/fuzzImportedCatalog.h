// The fuzz targets' check of a catalog that an importer built: its counts,
// ids ascending (and dense from the first id when one is given), every
// parent listed before its children, each folder's child count in its type
// word, the structure the catalog loader accepts, and, where the importer
// sums them, each folder's size as the sum of what it holds and the
// capacity as the sum of the files. A failed check traps.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "catalogfiles/catalogFile.h"
#include "database/dbItems.h"
#include "exchange/importerTools.h"

inline void fuzzCheckImportedCatalog(const CatHeader& h, bool sizesSummed, bool capacityIsFiles,
                                     uint32_t firstId = 0) {
  const auto* items = reinterpret_cast<const itemInfo*>(h.itemTable.data);
  const uint64_t n = h.itemTable.count;
  if (h.itemCount != n || h.fileCount + h.folderCount != n) __builtin_trap();
  std::unordered_map<uint32_t, uint64_t> index;
  std::unordered_map<uint32_t, uint32_t> children;
  std::unordered_map<uint32_t, uint64_t> sizes;
  uint64_t files = 0;
  uint32_t last = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const itemInfo& r = items[i];
    if (r.itemId <= last) __builtin_trap();  // ids ascending
    if (firstId && r.itemId != firstId + i) __builtin_trap();
    last = r.itemId;
    if (r.parentId != 0 && !index.count(r.parentId)) __builtin_trap();
    if (r.parentId != 0) ++children[r.parentId];
    index[r.itemId] = i;
    if (!(r.flags & itemFlagFolder)) files = impAddSizes(files, r.size);
  }
  // Children stand after their folders: from the end, every folder's sum is
  // complete before it is added to its own folder's.
  for (uint64_t i = n; i-- > 0;) {
    const itemInfo& r = items[i];
    const bool folder = r.flags & itemFlagFolder;
    if (folder ? r.typeCode != children[r.itemId] : r.typeCode != 0) __builtin_trap();
    if (sizesSummed && folder && r.size != sizes[r.itemId]) __builtin_trap();
    uint64_t& up = sizes[r.parentId];
    up = impAddSizes(up, r.size);
  }
  if (capacityIsFiles && h.capacity != files) __builtin_trap();
  uint32_t damaged = 0;
  if (lsStructureDamage(h.itemTable, h.itemData, &damaged)) __builtin_trap();
}
