// dbTokenValues: token values by field id.
#include "database/dbTokenValues.h"

#include <cstdlib>

#include "core/byteOrder.h"
#include "core/log.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbFieldIds.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"

namespace {

// The header of a catalog token's catalog, or null (the lookup logs).
CatHeader* headerOf(const Token& t) { return t.id2 == dbNoCatalog ? nullptr : dbGetCatPtr(t.id2); }

uint32_t folderWord(const Token& t, uint32_t catFld::*field) {
  catFld* r = nullptr;
  if (dbFindCatFld(t.id1, &r) != stOk) {
    logErr(stNotFound, LOGSRC, __LINE__, t.id1);
    return dbNoValue32;
  }
  return dbHdrLoad(r->*field);
}

uint32_t catalogWord(const Token& t, uint32_t CatHeader::*field) {
  CatHeader* h = headerOf(t);
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__, t.id2);
    return dbNoValue32;
  }
  return h->*field;
}

// The item's record (the lookup logs a failure).
bool itemRecord(const Token& t, itemSummary* s) { return dbItemRecord(t.id2, t.id3, s) == stOk; }

bool hitRecord(const Token& t, itemSummary* s) {
  statusCode st = dbFind().hitInfo(t.id2, t.id3, s);
  if (st == stOk) return true;
  logErr(st, LOGSRC, __LINE__, t.id2, t.id3);
  return false;
}

// The big-endian word at the offset of the item's entry; 0 when the item
// has no such entry or the entry is too short for the word.
uint32_t entryWord(const Token& t, uint32_t type, uint32_t offset) {
  itemSummary s{};
  if (!itemRecord(t, &s)) return dbNoValue32;
  uint8_t* copy = nullptr;
  uint32_t length = 0;
  uint32_t v = 0;
  if (dbItemData(t.id2, t.id3, type, &copy, &length) == stOk && copy && length >= offset + 4)
    v = getBE32(copy + offset);
  std::free(copy);
  return v;
}

// The date words of the EXIF record.
constexpr uint32_t exifDate1At = 20;

struct intRow {
  uint16_t kind;
  uint16_t field;
  uint32_t (*get)(const Token& t);
};

const intRow kIntRows[] = {
    {tokenKindCatFolder, fieldCreated, [](const Token& t) { return folderWord(t, &catFld::created); }},
    {tokenKindCatalog, fieldCreated, [](const Token& t) { return catalogWord(t, &CatHeader::created); }},
    {tokenKindItem, fieldCreated,
     [](const Token& t) {
       itemSummary s{};
       return itemRecord(t, &s) ? s.created : dbNoValue32;
     }},
    {tokenKindItem, fieldExifDate1, [](const Token& t) { return entryWord(t, ieExif, exifDate1At); }},
    {tokenKindFoundItem, fieldCreated,
     [](const Token& t) {
       itemSummary s{};
       return hitRecord(t, &s) ? s.created : dbNoValue32;
     }},
};

}  // namespace

uint32_t dbTokenInt(const Token& t, uint32_t fieldId) {
  const uint16_t field = static_cast<uint16_t>(fieldId);
  for (const intRow& r : kIntRows)
    if (r.kind == t.kind && r.field == field) return r.get(t);
  return dbNoValue32;
}
