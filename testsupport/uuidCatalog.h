// For the album readers' benchmark and fuzz target: a loaded catalog with a
// UUID and the items given (records in ascending id order, each with its
// name), as album entries find them by UUID, id, name and creation date.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "database/dbCatNames.h"
#include "database/dbItemData.h"
#include "database/database.h"

struct uuidCatalogItem {
  itemInfo record;
  std::string name;
};

// The catalog's id, or 0xFFFFFFFF when it could not be added.
inline uint32_t uuidCatalog(const std::string& uuid, const std::vector<uuidCatalogItem>& items) {
  CatHeader h{};
  h.catalogId = dbNextCatalogId();
  h.format = catFormat64;
  h.flags = catFlagUtf8Texts;
  h.itemInfoSize = sizeof(itemInfo);
  h.fileAccess = catAccessWritable;
  h.onlineState = -1;
  h.onlineTick = 0xFFFFFFFFu;
  h.fileCount = items.size();
  h.itemCount = items.size();
  memInitDA(&h.itemTable, sizeof(itemInfo), items.size() ? items.size() : 1, true);
  memInitFDA(&h.itemData, 64 * (items.size() + 1), false);
  for (const uuidCatalogItem& it : items) {
    memAppendDA(&h.itemTable, &it.record);
    memChFDA(&h.itemData, it.record.itemId, ieName, static_cast<uint32_t>(it.name.size()), it.name.data());
  }
  FDA texts{};
  memInitFDA(&texts, 64, false);
  memAFDae(&texts, h.catalogId, ceUuid, static_cast<uint32_t>(uuid.size()), uuid.data());
  return dbAddCatalog(h, &texts) == stOk ? h.catalogId : dbNoCatalog;
}
