// Catalogs for tests of the catalog database and the modules above it: fresh
// catalog storage for the lifetime of a test, and catalogs added with the
// header fields and texts a test needs.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/memoryEngine.h"
#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/database.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"

// Makes the catalog list, the catalog-name store, the folder list and the
// folder-name store anew; frees them at the end.
class dbTestStorage {
 public:
  dbTestStorage() {
    dbInitCatList();
    dbInitCatFldList();
  }
  ~dbTestStorage() {
    dbFreeCatFldList();
    dbFreeCatList();
  }
  dbTestStorage(const dbTestStorage&) = delete;
  dbTestStorage& operator=(const dbTestStorage&) = delete;
};

// Makes the folder at the path the root catalog folder: folder record 0 with
// the path as its text, and the option that names the catalog folder.
inline void dbTestRootFolder(const std::string& path) {
  catFld root{};
  root.parentId = dbNoFolder;
  root.editable = 1;
  dbRemoveCatFld(0);
  dbAddCatFld(root);
  strBlock p = strFromFileName(path);
  dbSetCatFldText(0, cfName, strView(p));
  optSetString(RootCatFolder, p, 0);
  memFreeDA(&p);
}

// A catalog folder below a parent, with its name; its id.
inline uint32_t dbTestFolder(uint32_t parent, const std::string& name, uint32_t id = 0) {
  catFld f{};
  f.folderId = id ? id : dbNextCatFldId();
  f.parentId = parent;
  f.editable = 1;
  dbAddCatFld(f);
  strBlock n = strFromUtf8(name);
  dbSetCatFldText(f.folderId, cfName, strView(n));
  memFreeDA(&n);
  return f.folderId;
}

// A header as a loaded catalog has it, without items: UTF-8 texts, never
// tested online.
inline CatHeader dbTestHeader(uint32_t catId = 0) {
  CatHeader h{};
  h.catalogId = catId ? catId : dbNextCatalogId();
  h.format = catFormat64;
  h.flags = catFlagUtf8Texts;
  h.itemInfoSize = sizeof(itemInfo);
  h.fileAccess = catAccessWritable;
  h.onlineState = -1;
  h.onlineTick = 0xFFFFFFFFu;
  return h;
}

// A new catalog's header as the program makes one for a 64-bit save (never
// saved yet, every block changed, UTF-8 texts), for benchmarks that save it.
inline CatHeader dbTestFreshHeader() {
  CatHeader h{};
  h.catalogId = dbNextCatalogId();
  h.headerSize = 200;
  h.itemInfoSize = sizeof(itemInfo);
  h.flags = catFlagUtf8Texts;
  h.changedFlags = catChangedNew;
  h.created = h.modified = 30000000;
  h.createdBy = 0x57070807;
  h.onlineState = -1;
  return h;
}

// A new catalog's header (never saved: format 0, every block changed) whose
// fields hold distinct values, for tests that write it and read it back.
inline CatHeader dbTestNewHeader() {
  CatHeader h = dbTestHeader();
  h.format = catFormatNew;
  h.headerSize = 144;
  h.changedFlags = catChangedNew;
  h.capacity = 0x123456789ull;
  h.freeBytes = 0x23456789ull;
  h.created = 30000001;
  h.volumeCreated = 30000002;
  h.volumeModified = 30000003;
  h.updated = 30000004;
  h.updatedBy = 0x57070700;
  h.mediumKind = 27;
  h.fileSystem = 16;
  h.createdBy = 0x57060000;
  h.catOptions = 1;
  h.fileWord2 = 0xA1B2C3D4;
  h.fileWord3 = 0x0BADF00D;
  h.flags |= 3u << catFlagLabelShift;
  return h;
}

// The texts FDA of a catalog: entries (type, bytes), all with the id.
inline FDA dbTestTexts(uint32_t catId, std::initializer_list<std::pair<uint32_t, std::string>> entries) {
  FDA f{};
  memInitFDA(&f, 256, false);
  for (const auto& [type, bytes] : entries)
    memAFDae(&f, catId, type, static_cast<uint32_t>(bytes.size()), bytes.data());
  return f;
}

// Adds the header with the texts; its id, or 0xFFFFFFFF when the add failed.
inline uint32_t dbTestAdd(const CatHeader& h, std::initializer_list<std::pair<uint32_t, std::string>> entries = {}) {
  FDA texts = dbTestTexts(h.catalogId, entries);
  return dbAddCatalog(h, &texts) == stOk ? h.catalogId : dbNoCatalog;
}

// A catalog of the name (text 1, the catalog's name) in the catalog folder:
// its id, or 0xFFFFFFFF.
inline uint32_t dbTestAddIn(uint32_t folder, const std::string& name) {
  CatHeader h = dbTestHeader();
  h.parentFolderId = folder;
  return dbTestAdd(h, {{1, name}});
}

// The UTF-8 form of a string the test was given; frees the string.
inline std::string dbTestUtf8(strBlock s) {
  std::string t = strViewToUtf8(strView(s));
  memFreeDA(&s);
  return t;
}

// An item entry of a test catalog: (item id, type, bytes).
struct dbTestEntry {
  uint32_t itemId;
  uint32_t type;
  std::string bytes;
};

// Puts the records and entries into the catalog's header as a loaded catalog
// holds them (entries in ascending item id order); sets the item count. An
// entry of a higher item id than the one before is appended, as the store is
// built in id order; only the others are looked up and put in their place,
// so that a large catalog loads in linear time.
template <class Items, class Entries>
inline void dbTestLoadItemsOf(uint32_t catId, const Items& items, const Entries& entries) {
  CatHeader* h = dbGetCatPtr(catId);
  memFreeDA(&h->itemTable);
  memFreeFDA(&h->itemData);
  memInitDA(&h->itemTable, sizeof(itemInfo), items.size() ? items.size() : 1, true);
  for (const itemInfo& it : items) memAppendDA(&h->itemTable, &it);
  h->itemCount = items.size();
  memInitFDA(&h->itemData, 256, false);
  int64_t last = -1;
  for (const dbTestEntry& e : entries) {
    const auto length = static_cast<uint32_t>(e.bytes.size());
    if (int64_t(e.itemId) > last) memAFDae(&h->itemData, e.itemId, e.type, length, e.bytes.data());
    else memChFDA(&h->itemData, e.itemId, e.type, length, e.bytes.data());
    last = std::max<int64_t>(last, e.itemId);
  }
}
inline void dbTestLoadItems(uint32_t catId, std::initializer_list<itemInfo> items,
                            std::initializer_list<dbTestEntry> entries = {}) {
  dbTestLoadItemsOf(catId, items, entries);
}

// One tagged value as stored: its header (length, then tag, native order) and data.
inline std::string dbTestTagged(uint16_t tag, const std::string& data) {
  const uint16_t len = static_cast<uint16_t>(data.size());
  std::string s(4, '\0');
  std::memcpy(&s[0], &len, 2);
  std::memcpy(&s[2], &tag, 2);
  return s + data;
}
