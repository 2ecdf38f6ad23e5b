// For fuzz targets of the catalog database: a loaded catalog whose item
// records and one item's entries are the input, as a catalog made elsewhere
// may hold them. The input: one byte (its low four bits the number of item
// records, each 36 bytes as stored), then the entries of the first record's
// item as {u8 type index into the given types, u16 length, bytes}; a length
// beyond the input takes what is left.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "database/database.h"

struct fuzzCatalog {
  uint32_t catId = 0;   // 0 when the input holds no whole record table
  uint32_t itemId = 1;  // the item of the entries
  size_t records = 0;
};

inline fuzzCatalog fuzzCatalogOf(const uint8_t* data, size_t size, std::initializer_list<uint32_t> types,
                                 uint32_t mediumKind, uint64_t extraCount) {
  fuzzCatalog c;
  if (size < 1) return c;
  c.records = data[0] % 16;
  if (size < 1 + c.records * sizeof(itemInfo)) return c;
  CatHeader h{};
  h.catalogId = dbNextCatalogId();
  h.format = catFormat64;
  h.mediumKind = mediumKind;
  h.fileCount = 1;
  h.flags = catFlagUtf8Texts;
  h.itemCount = c.records + extraCount;
  memInitDA(&h.itemTable, sizeof(itemInfo), c.records + 1, false);
  std::memcpy(h.itemTable.data, data + 1, c.records * sizeof(itemInfo));
  h.itemTable.count = c.records;
  memInitFDA(&h.itemData, 64, false);
  if (c.records) std::memcpy(&c.itemId, data + 1, sizeof c.itemId);
  const uint32_t* typeList = types.begin();
  for (size_t off = 1 + c.records * sizeof(itemInfo); off + 3 <= size;) {
    const uint32_t type = typeList[data[off] % types.size()];
    size_t len = data[off + 1] | data[off + 2] << 8;
    off += 3;
    if (len > size - off) len = size - off;
    memChFDA(&h.itemData, c.itemId, type, static_cast<uint32_t>(len), data + off);
    off += len;
  }
  FDA texts{};
  memInitFDA(&texts, 16, false);
  if (dbAddCatalog(h, &texts) == stOk) c.catId = h.catalogId;
  return c;
}

// The id of the record at the index, as stored.
inline uint32_t fuzzRecordId(const uint8_t* data, size_t index) {
  uint32_t id = 0;
  std::memcpy(&id, data + 1 + index * sizeof(itemInfo), sizeof id);
  return id;
}
