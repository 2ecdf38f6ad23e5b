// Helpers of the catalog files tests: files opened through the file layer,
// catalogs in the catalog list whose file lies at a given path, and a writer
// of catalog files for the tests, made from the layouts of the file kinds
// (not from the program's writer), for fixtures the program would not write.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/byteOrder.h"
#include "core/stringEngine.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "catalogfiles/blobSection.h"
#include "catalogfiles/catalogFile.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "database/database.h"
#include "dbCatalogs.h"
#include "system/fileEngine.h"
#include "testEnv.h"

namespace cftest {

// An open handle of the file layer, closed at the end of its scope.
class openFile {
 public:
  explicit openFile(const std::string& path, bool write = true) {
    strBlock p = strFromFileName(path);
    status = feOpen(p, &fd, write, 0, false);
    memFreeDA(&p);
  }
  ~openFile() { feClose(fd); }
  openFile(const openFile&) = delete;
  openFile& operator=(const openFile&) = delete;
  pf::fileHandle fd = pf::noFile;
  statusCode status = stFail;
};

// Writes the bytes as a new file in a fresh folder; its path.
inline std::string fileWith(const std::string& bytes, const std::string& name = "catalog.orvisto7") {
  return testenv::writeFile(testenv::freshDir("cf") + "/" + name, bytes);
}

// Adds the header under a new id as a catalog whose file is the path
// (reached as through a catalog shortcut: entry 41 holds it); its id.
inline uint32_t catalogAt(const std::string& path, CatHeader h = dbTestHeader()) {
  h.catalogId = dbNextCatalogId();
  h.viaShortcut = 1;
  return dbTestAdd(h, {{ceShortcutTarget, path}, {ceFileName, path.substr(path.rfind('/') + 1)}});
}

inline std::string bytesOf(const uint8_t* p, uint64_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// ---- a writer of headers for the tests, from the layouts of the file kinds --------------

// The fields a header file carries, with a distinct value each.
inline CatHeader sampleFields() {
  CatHeader c{};
  c.fileCount = 0x11;
  c.folderCount = 0x22;
  c.capacity = 0x0102030405060708;
  c.freeBytes = 0x1112131415161718;
  c.itemCount = 0;
  c.volumeCreated = 0x21000001;
  c.volumeModified = 0x21000002;
  c.created = 0x21000003;
  c.modified = 0x21000004;
  c.updated = 0x21000005;
  c.mediumKind = 9;
  c.fileSystem = 7;
  c.ceSize = 0;
  c.itemInfoSize = 36;
  c.inSize = 0;
  c.blobZoneSize = 0;
  c.flags = 0x00000300;
  c.createdBy = 0x57070101;
  c.modifiedBy = 0x57070807;
  c.updatedBy = 0x57070202;
  c.catOptions = 0x20000001;
  c.fileWord2 = 0x31000001;
  c.formatRevision = 2;
  c.fileWord3 = 0x31000002;
  return c;
}

// The 144-byte header of kinds 2 and 3 (kind 3: every number big-endian).
inline std::string header32(const CatHeader& c, bool bigEndian = false, const char* first = "LSNT") {
  std::string s(144, '\0');
  auto* b = reinterpret_cast<uint8_t*>(s.data());
  auto u32 = [&](int at, uint32_t v) { bigEndian ? putBE32(b + at, v) : putLE32(b + at, v); };
  auto u64 = [&](int at, uint64_t v) { bigEndian ? putBE64(b + at, v) : putLE64(b + at, v); };
  std::memcpy(b, first, 4);
  std::memcpy(b + 4, bigEndian ? "VPOX" : "PVXO", 4);
  u32(8, uint32_t(c.fileCount));
  u32(12, uint32_t(c.folderCount));
  u64(16, c.capacity);
  u64(24, c.freeBytes);
  u32(32, uint32_t(c.itemCount));
  u32(36, c.volumeCreated);
  u32(40, c.volumeModified);
  u32(44, c.created);
  u32(48, c.modified);
  u32(52, c.mediumKind);
  u32(56, c.fileSystem);
  u32(60, 0xA5A5A5A5);
  u32(64, 144);
  u32(68, c.ceSize);
  u32(72, c.itemInfoSize);
  u32(76, uint32_t(c.inSize));
  u32(80, uint32_t(c.blobZoneSize));
  u32(100, c.flags);
  u32(104, c.createdBy);
  u32(108, c.modifiedBy);
  u32(112, c.catOptions);
  u32(116, c.fileWord2);
  u32(120, c.formatRevision);
  u32(124, c.fileWord3);
  return s;
}

// The 200-byte header of kind 4.
inline std::string header64(const CatHeader& c, uint32_t guard = 0xA5A5A5A5) {
  std::string s(200, '\0');
  auto* b = reinterpret_cast<uint8_t*>(s.data());
  std::memcpy(b, "2YELSNAT", 8);
  putLE32(b + 8, c.formatRevision);
  putLE64(b + 16, c.fileCount);
  putLE64(b + 24, c.folderCount);
  putLE64(b + 32, c.capacity);
  putLE64(b + 40, c.freeBytes);
  putLE32(b + 48, c.mediumKind);
  putLE32(b + 52, c.fileSystem);
  putLE64(b + 56, c.itemCount);
  putLE32(b + 64, c.volumeCreated);
  putLE32(b + 68, c.volumeModified);
  putLE32(b + 72, c.created);
  putLE32(b + 76, c.modified);
  putLE32(b + 80, guard);
  putLE32(b + 84, 200);
  putLE32(b + 88, c.ceSize);
  putLE32(b + 92, c.itemInfoSize);
  putLE64(b + 96, c.inSize);
  putLE64(b + 104, c.blobZoneSize);
  putLE32(b + 128, c.flags);
  putLE32(b + 132, c.createdBy);
  putLE32(b + 136, c.modifiedBy);
  putLE32(b + 140, c.catOptions);
  putLE32(b + 144, c.fileWord2);
  putLE32(b + 148, c.fileWord3);
  putLE32(b + 152, c.updated);
  putLE32(b + 156, c.updatedBy);
  return s;
}

// A header followed by the bytes its sizes announce (zeros).
inline std::string wholeFile(const std::string& header, const CatHeader& c) {
  return header + std::string(c.itemCount * c.itemInfoSize + c.inSize + c.blobZoneSize + c.ceSize, '\0');
}


// ---- whole catalog files ------------------------------------------------------------------

// One entry of an item data store or of the catalog texts.
struct entry {
  uint32_t id, type;
  std::string bytes;
};

// The entries as a store holds them; big-endian heads for a block written on a Mac.
inline std::string entryBlock(const std::vector<entry>& entries, bool bigEndian = false) {
  std::string s;
  for (const auto& e : entries) {
    uint8_t h[12];
    auto put = [&](int at, uint32_t v) { bigEndian ? putBE32(h + at, v) : putLE32(h + at, v); };
    put(0, e.id);
    put(4, static_cast<uint32_t>(e.bytes.size()));
    put(8, e.type);
    s.append(reinterpret_cast<const char*>(h), 12);
    s += e.bytes;
  }
  return s;
}

// The item records; big-endian numbers for a table written on a Mac (the
// type and creator codes stay in reading order).
inline std::string itemBlock(const std::vector<itemInfo>& items, bool bigEndian = false) {
  std::string s;
  for (const auto& it : items) {
    uint8_t r[36];
    auto put = [&](int at, uint32_t v) { bigEndian ? putBE32(r + at, v) : putLE32(r + at, v); };
    put(0, it.itemId);
    put(4, it.parentId);
    bigEndian ? putBE64(r + 8, it.size) : putLE64(r + 8, it.size);
    put(16, it.flags);
    std::memcpy(r + 20, &it.typeCode, 4);
    std::memcpy(r + 24, &it.creator, 4);
    put(28, it.created);
    put(32, it.modified);
    s.append(reinterpret_cast<const char*>(r), 36);
  }
  return s;
}

// A catalog file of the form (2, 3 or 4): the header's sizes are those of
// the blocks given; the header's other fields as in h.
struct catalogSpec {
  CatHeader h = sampleFields();
  uint32_t form = catFormat64;
  std::vector<itemInfo> items;
  std::vector<entry> itemData;
  std::vector<entry> texts;
  std::string blobZone;
};
inline std::string catalogBytes(catalogSpec s) {
  const bool be = s.form == catFormat32BE;
  const std::string items = itemBlock(s.items, s.h.flags & catFlagLegacyItems);
  const std::string data = entryBlock(s.itemData, s.h.flags & catFlagLegacyData);
  const std::string texts = entryBlock(s.texts, s.h.flags & catFlagLegacyTexts);
  s.h.itemCount = s.items.size();
  s.h.itemInfoSize = 36;
  s.h.inSize = data.size();
  s.h.blobZoneSize = s.blobZone.size();
  s.h.ceSize = static_cast<uint32_t>(texts.size());
  return (s.form == catFormat64 ? header64(s.h) : header32(s.h, be)) + items + data + s.blobZone + texts;
}

// A section of previews as the BLOB writer writes it: one "kate" BLOB per
// item id given, its bytes.
inline std::string previewSection(const std::vector<std::pair<uint32_t, std::string>>& previews) {
  blobWriter w{};
  EXPECT_EQ(blobOpenWriter(&w, true), stOk);
  for (const auto& [id, bytes] : previews)
    EXPECT_EQ(blobAppend(&w, id, blobKindPreview, static_cast<uint32_t>(bytes.size()), bytes.data()), stOk);
  const std::string path = fileWith("", "section");
  {
    openFile f(path);
    EXPECT_EQ(blobWriteSection(&w, f.fd, 0), stOk);
  }
  blobCloseWriter(&w);
  return testenv::readFile(path);
}

// Items 1 to n, each in the top level, with a name entry "item<i>".
inline void addItems(catalogSpec* s, uint32_t n) {
  for (uint32_t i = 1; i <= n; ++i) {
    itemInfo it{};
    it.itemId = i;
    it.size = 100 * i;
    s->items.push_back(it);
    s->itemData.push_back({i, 1, "item" + std::to_string(i)});
  }
}

// ---- catalogs written by the program's own writer ---------------------------------------

// Makes the folder the root catalog folder, where new catalogs get their files.
inline void useRootFolder(const std::string& folder) { dbTestRootFolder(folder); }

// A catalog with distinct header fields, a folder item holding a file item
// with a name for each of the previews, texts, and as the file's preview the
// bytes given (none for an empty string; with marked, an item that has one
// carries the preview flag 0x00010000 as a scan sets it), saved by the catalog writer in the
// form asked for (into a fresh root catalog folder). The BLOB engine and the
// catalog files' hooks are registered. Its id; the files are items 2 on.
inline uint32_t savedCatalogWith(bool form64, const std::vector<std::string>& previews,
                                 const std::string& name = "Holiday", bool marked = true) {
  lsRegisterHooks();
  useRootFolder(testenv::freshDir("root"));
  optSetBool(prfWriteExtendedCatalogs, form64);
  const uint32_t files = static_cast<uint32_t>(previews.size());
  CatHeader h = dbTestNewHeader();
  h.fileCount = files;
  h.folderCount = 1;
  const uint32_t id = dbTestAdd(h, {{ceName, name}, {ceComment, "Caf\xC3\xA9"}, {ceUuid, "{6A1C-77}"}});
  CatHeader* c = dbGetCatPtr(id);
  memInitDA(&c->itemTable, sizeof(itemInfo), files + 1, false);
  memInitFDA(&c->itemData, 64, false);
  const itemInfo folder{1, 0, files * 100ull, 0x80000000u, files, 0, 0, 0};
  memAppendDA(&c->itemTable, &folder);
  memAFDae(&c->itemData, 1, 1, 6, "folder");
  blobWriter w{};
  blobOpenWriter(&w, form64);
  bool any = false;
  for (uint32_t i = 2; i <= files + 1; ++i) {
    const std::string& jpeg = previews[i - 2];
    const itemInfo f{i, 1, 100ull * i, jpeg.empty() || !marked ? 0 : uint32_t{itemFlagPreview}, 0x2E4A5047, 0, 29000000 + i, 29000001 + i};
    memAppendDA(&c->itemTable, &f);
    const std::string file = "IMG_" + std::to_string(i) + ".JPG";
    memAFDae(&c->itemData, i, 1, static_cast<uint32_t>(file.size()), file.data());
    if (jpeg.empty()) continue;
    blobAppend(&w, i, blobKindPreview, static_cast<uint32_t>(jpeg.size()), jpeg.data());
    any = true;
  }
  c->itemCount = files + 1;
  EXPECT_EQ(dbSaveCatalog(id, any ? &w : nullptr), stOk);
  blobCloseWriter(&w);
  return id;
}

// As savedCatalogWith, with `files` files and, when asked, a made-up preview
// of each (no item marked).
inline uint32_t savedCatalog(bool form64, uint32_t files, bool previews, const std::string& name = "Holiday") {
  std::vector<std::string> bytes(files);
  for (uint32_t i = 2; i <= files + 1; ++i)
    if (previews) bytes[i - 2] = "preview of IMG_" + std::to_string(i) + ".JPG" + std::string(i, '*');
  return savedCatalogWith(form64, bytes, name, false);
}

inline std::string pathOf(uint32_t catId) {
  strBlock p = dbCatFilePath(catId);
  std::string s = strToFileName(p);
  memFreeDA(&p);
  return s;
}

}  // namespace cftest

