// dbTokenValues: token values, labels and kind tests by field id.
#include "database/tokenKindParts.h"
#include "database/tokenKinds.h"
#include "database/dbTokenValues.h"

#include <atomic>
#include <cstdlib>

#include "core/byteOrder.h"
#include "core/log.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbCatTexts.h"
#include "database/dbCatValues.h"
#include "database/dbFieldIds.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemTexts.h"
#include "database/dbItems.h"
#include "system/fileTypeEngine.h"

namespace {

// The cast drops everything above bit 15, so 0x10074 and 0x74 both select field 116.
uint16_t fieldOf(uint32_t fieldId) { return static_cast<uint16_t>(fieldId); }

// ---- look-ups -------------------------------------------------------------------------

catFld* folderOf(const Token& t) {
  // The pointer leads to the folder's own record, not to a copy, so a write through it changes the
  // list itself. Callers have to test for null before using it.
  catFld* r = nullptr;
  if (dbFindCatFld(t.id1, &r) != stOk) {
    logErr(stNotFound, LOGSRC, __LINE__, t.id1);
    return nullptr;
  }
  return r;
}

// The header of a catalog token's catalog (the lookup logs a missing one).
CatHeader* headerOf(const Token& t) {
  // A token that names no catalog gives null quietly. A log entry is made just for an id that was
  // looked up and not found.
  if (t.id2 == dbNoCatalog) return nullptr;
  CatHeader* h = dbGetCatPtr(t.id2);
  if (!h) logErr(stNotFound, LOGSRC, __LINE__, t.id2);
  return h;
}

// The item's record in place, its catalog loaded first.
itemInfo* itemOf(const Token& t, statusCode* status = nullptr) {
  // The optional status receives the lookup's own code, success included. setItemLabel passes it
  // because a null result alone does not say why the lookup failed; the getters leave it out and
  // answer with their no-value.
  itemInfo* r = nullptr;
  statusCode st = dbItemIndex(t.id2, t.id3, &r, -1);
  if (status) *status = st;
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, t.id2, t.id3);
    return nullptr;
  }
  return r;
}

// For a found item, id2 is the number of the find and id3 the hit within it, not a catalog and an
// item. The summary is filled by the find engine and is a local copy of the caller, so changing it
// has no effect until it is handed back, as hitSet does.
bool hitOf(const Token& t, itemSummary* s) {
  statusCode st = dbFind().hitInfo(t.id2, t.id3, s);
  if (st == stOk) return true;
  logErr(st, LOGSRC, __LINE__, t.id2, t.id3);
  return false;
}

// On false the summary must not be used as an answer; the callers turn that case into dbNoValue64.
bool summaryOf(const Token& t, catFldSummary* s) {
  statusCode st = dbCatFldSummary(t.id1, s);
  if (st == stOk) return true;
  logErr(st, LOGSRC, __LINE__, t.id1);
  return false;
}

// The big-endian word at the offset of the item's entry; 0 when the item
// has no such entry or the entry is too short for the word.
uint32_t entryWord(const Token& t, uint32_t type, uint32_t offset) {
  // This check separates two answers: an item that does not exist gives dbNoValue32, while an
  // existing item without the entry goes on and gives 0.
  if (!itemOf(t)) return dbNoValue32;
  uint8_t* copy = nullptr;
  uint32_t length = 0;
  uint32_t v = 0;
  // The length test comes before the read. The date at offset 14 needs 18 bytes, so a 20-byte
  // entry is read and a 16-byte one leaves v at 0.
  if (dbItemData(t.id2, t.id3, type, &copy, &length) == stOk && copy && length >= offset + 4)
    v = getBE32(copy + offset);
  // The entry's data is a heap copy owned by this function. It is freed whether or not the word
  // was read, and a copy that stayed null is harmless to free.
  std::free(copy);
  return v;
}

// Where the date words lie in the stored records.
constexpr uint32_t iptcDateAt = 14;
// Indexed by date number less one: the first date at 20, the second at 24, the third at 28.
// recordingDate and the table rows both depend on this order.
constexpr uint32_t exifDateAt[3] = {20, 24, 28};

// The recording date: the second EXIF date, else the third, else the first
// that is not 0.
uint32_t recordingDate(const Token& t) {
  if (!itemOf(t)) return dbNoValue32;
  uint8_t* copy = nullptr;
  uint32_t length = 0;
  uint32_t v = 0;
  if (dbItemData(t.id2, t.id3, ieExif, &copy, &length) == stOk && copy) {
    // The order of the list is the order of preference, and each date is tested against the length
    // on its own. A 24-byte record fails for 24 (needs 28) and 28 (needs 32) but passes for 20, so
    // its first date is returned. If the dates that fit are all 0, v ends as 0.
    for (uint32_t at : {exifDateAt[1], exifDateAt[2], exifDateAt[0]})
      if (length >= at + 4 && (v = getBE32(copy + at)) != 0) break;
  }
  std::free(copy);
  return v;
}

// ---- the tables -------------------------------------------------------------------------

constexpr uint32_t anyField = 0x10000;  // a row for every field id of the kind

// One row of the 64-bit table. get is a plain function pointer, so a row can hold a template
// instance or a lambda without captures, but nothing that carries state.
struct valueRow {
  uint16_t kind;
  uint32_t field;
  uint64_t (*get)(const Token& t);
};

// Taking the member as a template argument makes one ordinary function per member, whose address
// fits valueRow::get.
template <uint64_t catFldSummary::*F>
uint64_t summaryValue(const Token& t) {
  catFldSummary s{};
  return summaryOf(t, &s) ? s.*F : dbNoValue64;
}

template <uint64_t CatHeader::*F>
uint64_t headerValue(const Token& t) {
  CatHeader* h = headerOf(t);
  return h ? h->*F : dbNoValue64;
}

// rowOf takes the first row that matches. A row for a particular field of an item or found item
// would therefore have to stand before that kind's anyField row, or it would not be reached.
const valueRow kValueRows[] = {
    {tokenKindCatFolder, 105, summaryValue<&catFldSummary::capacity>},
    {tokenKindCatFolder, 106, summaryValue<&catFldSummary::used>},
    {tokenKindCatFolder, 107, summaryValue<&catFldSummary::free>},
    {tokenKindCatFolder, 108,
     [](const Token& t) {
       // Both numbers are taken from a single summary, so they belong together. This differs from
       // field 106, which reports the summary's used member: with capacities of 1001207 and 250100
       // free, field 108 gives 751107 whatever 106 says.
       catFldSummary s{};
       return summaryOf(t, &s) ? s.capacity - s.free : dbNoValue64;
     }},
    {tokenKindCatFolder, fieldCatFileSize, summaryValue<&catFldSummary::fileSizes>},
    {tokenKindCatalog, 105, [](const Token& t) { return headerOf(t) ? dbCatSize(t.id2) : dbNoValue64; }},
    {tokenKindCatalog, 106, [](const Token& t) { return headerOf(t) ? dbCatUsedSize(t.id2) : dbNoValue64; }},
    {tokenKindCatalog, 107, headerValue<&CatHeader::freeBytes>},
    {tokenKindCatalog, fieldCatFileSize, headerValue<&CatHeader::catFileSize>},
    {tokenKindCatalog, 702,
     [](const Token& t) {
       // The size of the item table, from the header alone: 6 items of 36 bytes give 216. The
       // items need not be loaded for it.
       CatHeader* h = headerOf(t);
       return h ? h->itemCount * h->itemInfoSize : dbNoValue64;
     }},
    {tokenKindCatalog, 703, headerValue<&CatHeader::inSize>},
    {tokenKindItem, anyField,
     [](const Token& t) {
       // Any field id gets the size here, even one such as 3105 that is a date in kIntRows, so an
       // answer from dbTokenValue does not show that an item has a numeric value for that field.
       itemInfo* r = itemOf(t);
       return r ? r->size : dbNoValue64;
     }},
    {tokenKindFoundItem, anyField,
     [](const Token& t) {
       itemSummary s{};
       return hitOf(t, &s) ? s.size : dbNoValue64;
     }},
};

// One row of the 32-bit table. Getter and setter sit side by side so that both work on the same
// word.
struct intRow {
  uint16_t kind;
  uint32_t field;
  uint32_t (*get)(const Token& t);
  statusCode (*set)(const Token& t, uint32_t v);  // null: read only
};

// A word of a folder record or catalog header, read and written in place as
// one atomic word.
template <class R, R* (*Of)(const Token&), uint32_t R::*F>
uint32_t wordGet(const Token& t) {
  R* r = Of(t);
  return r ? dbHdrLoad(r->*F) : dbNoValue32;
}
template <class R, R* (*Of)(const Token&), uint32_t R::*F>
statusCode wordSet(const Token& t, uint32_t v) {
  // The look-up hands back just a pointer, so a missing folder or catalog becomes stFail here; the
  // reason is found in the log.
  R* r = Of(t);
  if (!r) return stFail;
  dbHdrStore(r->*F, v);
  return stOk;
}
// These four aliases fix the record type and its look-up, so that a table row has to name nothing
// but the member.
template <uint32_t catFld::*F>
constexpr auto folderGet = wordGet<catFld, folderOf, F>;
template <uint32_t catFld::*F>
constexpr auto folderSet = wordSet<catFld, folderOf, F>;
template <uint32_t CatHeader::*F>
constexpr auto headerGet = wordGet<CatHeader, headerOf, F>;
template <uint32_t CatHeader::*F>
constexpr auto headerSet = wordSet<CatHeader, headerOf, F>;
template <uint32_t itemInfo::*F>
uint32_t itemGet(const Token& t) {
  itemInfo* r = itemOf(t);
  return r ? r->*F : dbNoValue32;
}
template <uint32_t itemInfo::*F>
statusCode itemSet(const Token& t, uint32_t v) {
  // The write goes into the loaded item table and does not mark the catalog changed; a caller that
  // wants the new date saved has to see to that itself.
  itemInfo* r = itemOf(t);
  if (!r) return stFail;
  r->*F = v;
  return stOk;
}
template <uint32_t itemSummary::*F>
uint32_t hitGet(const Token& t) {
  itemSummary s{};
  return hitOf(t, &s) ? s.*F : dbNoValue32;
}
template <uint32_t itemSummary::*F>
statusCode hitSet(const Token& t, uint32_t v) {
  // setHitInfo takes a whole summary, so the present one is fetched first and one member replaced.
  // Starting from an empty summary would wipe the hit's size and other dates.
  itemSummary s{};
  if (!hitOf(t, &s)) return stFail;
  s.*F = v;
  return dbFind().setHitInfo(t.id2, t.id3, s);
}
template <uint32_t Which>
uint32_t aupdGet(const Token& t) {
  // The header is checked first, so an unknown catalog gives dbNoValue32. For a known catalog
  // without an auto-update entry the answer is whatever getTime returns.
  return headerOf(t) ? dbAutoUpdate().getTime(t.id2, Which) : dbNoValue32;
}
// A switch of the catalog's entry; reading one without an entry gives no value.
template <uint32_t Flag>
uint32_t aupdFlagGet(const Token& t) {
  // getMode doubles as the test for an entry: dbNoValue32 from it means that there is none.
  // Without this test a catalog with no entry could not be told from one whose switch is off.
  return headerOf(t) && dbAutoUpdate().getMode(t.id2) != dbNoValue32 ? dbAutoUpdate().getFlag(t.id2, Flag)
                                                                      : dbNoValue32;
}
template <uint32_t Flag>
statusCode aupdFlagSet(const Token& t, uint32_t v) {
  // setFlag's outcome is not looked at, so the missing entry has to be caught before the call for
  // the caller to get stFail.
  if (!headerOf(t) || dbAutoUpdate().getMode(t.id2) == dbNoValue32) return stFail;
  dbAutoUpdate().setFlag(t.id2, Flag, v);
  return stOk;
}
// The offset is a template argument because a table row can store a function but no extra
// parameter for it.
template <uint32_t Offset>
uint32_t iptcDate(const Token& t) {
  return entryWord(t, ieIptc, Offset);
}
template <uint32_t Offset>
uint32_t exifDate(const Token& t) {
  return entryWord(t, ieExif, Offset);
}

// Rows with a null setter are read only: the computed field 1200, the next start, and the dates
// taken from IPTC and EXIF entries. Fields 2117, 2118 and 2119 share one word, the one at offset
// 14.
const intRow kIntRows[] = {
    {tokenKindCatFolder, fieldCreated, folderGet<&catFld::created>, folderSet<&catFld::created>},
    {tokenKindCatFolder, fieldModified, folderGet<&catFld::modified>, folderSet<&catFld::modified>},
    {tokenKindCatFolder, 120, folderGet<&catFld::infoDate>, folderSet<&catFld::infoDate>},
    {tokenKindCatalog, 111, headerGet<&CatHeader::volumeCreated>, headerSet<&CatHeader::volumeCreated>},
    {tokenKindCatalog, 112, headerGet<&CatHeader::volumeModified>, headerSet<&CatHeader::volumeModified>},
    {tokenKindCatalog, fieldCreated, headerGet<&CatHeader::created>, headerSet<&CatHeader::created>},
    {tokenKindCatalog, fieldModified, headerGet<&CatHeader::modified>, headerSet<&CatHeader::modified>},
    {tokenKindCatalog, 120, headerGet<&CatHeader::updated>, headerSet<&CatHeader::updated>},
    {tokenKindCatalog, 1200,
     [](const Token& t) {
       CatHeader* h = headerOf(t);
       if (!h) return dbNoValue32;
       // The word is loaded once and kept, so the value tested is the value returned even if
       // another thread stores a new one in between. With updated 0 and modified 201 the answer is
       // 201; with 300 and 299 it is 300.
       const uint32_t updated = dbHdrLoad(h->updated);
       return updated ? updated : dbHdrLoad(h->modified);
     },
     nullptr},
    {tokenKindCatalog, 401, aupdGet<aupdTimeValue>,
     [](const Token& t, uint32_t v) -> statusCode {
       // setTimes takes three pointers, for the time, the interval and the last start. The one
       // that is not null names what to set.
       return headerOf(t) ? dbAutoUpdate().setTimes(t.id2, &v, nullptr, nullptr) : stFail;
     }},
    {tokenKindCatalog, 402, aupdGet<aupdLastStart>,
     [](const Token& t, uint32_t v) -> statusCode {
       return headerOf(t) ? dbAutoUpdate().setTimes(t.id2, nullptr, nullptr, &v) : stFail;
     }},
    {tokenKindCatalog, 405, aupdGet<aupdNextStart>, nullptr},
    {tokenKindCatalog, 403, aupdFlagGet<aupdFlagPreferStored>, aupdFlagSet<aupdFlagPreferStored>},
    {tokenKindCatalog, 404, aupdFlagGet<aupdFlagSerialize>, aupdFlagSet<aupdFlagSerialize>},
    {tokenKindCatalog, 406, aupdFlagGet<aupdFlagWeekday>, aupdFlagSet<aupdFlagWeekday>},
    {tokenKindCatalog, 407, aupdFlagGet<aupdFlagWeekend>, aupdFlagSet<aupdFlagWeekend>},
    {tokenKindCatalog, 2242,
     [](const Token& t) { return headerOf(t) ? dbAutoUpdate().getMode(t.id2) : dbNoValue32; },
     [](const Token& t, uint32_t v) -> statusCode {
       // What getMode reads back is written through the interval pointer, the middle one, so the
       // two must be kept in step.
       return headerOf(t) ? dbAutoUpdate().setTimes(t.id2, nullptr, &v, nullptr) : stFail;
     }},
    {tokenKindItem, fieldCreated, itemGet<&itemInfo::created>, itemSet<&itemInfo::created>},
    {tokenKindItem, fieldModified, itemGet<&itemInfo::modified>, itemSet<&itemInfo::modified>},
    {tokenKindItem, 2117, iptcDate<iptcDateAt>, nullptr},
    {tokenKindItem, 2118, iptcDate<iptcDateAt>, nullptr},
    {tokenKindItem, 2119, iptcDate<iptcDateAt>, nullptr},
    {tokenKindItem, fieldExifDate1, exifDate<exifDateAt[0]>, nullptr},
    {tokenKindItem, 3106, exifDate<exifDateAt[1]>, nullptr},
    {tokenKindItem, 3107, exifDate<exifDateAt[2]>, nullptr},
    {tokenKindItem, 4058, recordingDate, nullptr},
    {tokenKindFoundItem, fieldCreated, hitGet<&itemSummary::created>, hitSet<&itemSummary::created>},
    {tokenKindFoundItem, fieldModified, hitGet<&itemSummary::modified>, hitSet<&itemSummary::modified>},
};

template <class Row, size_t N>
const Row* rowOf(const Row (&rows)[N], const Token& t, uint32_t fieldId) {
  // The masked id is at most 0xFFFF, which is why anyField at 0x10000 cannot be asked for by a
  // caller: an id of 0x10000 becomes field 0.
  const uint16_t field = fieldOf(fieldId);
  for (const Row& r : rows)
    if (r.kind == t.kind && (r.field == field || r.field == anyField)) return &r;
  return nullptr;
}

// The item's name for the kind tests: entry 1 of a catalog item, the find
// engine's name of a found item.
strBlock itemNameOf(const Token& t) {
  if (t.kind == tokenKindFoundItem) return dbFind().columnValue(&t, fieldFileName, 0, 0);
  CatHeader* h = nullptr;
  // The lock is declared at function level so that it outlives the reads of the header and the
  // name below. Moving it into a narrower block would leave h in use without it.
  dbCatReadLock itemsLock;
  if (dbCatItemsShared(t.id2, itemsLock, &h) != stOk) return strBlock{};
  char name[256];
  if (dbItemName(t.id2, t.id3, name) != stOk) return strBlock{};
  // The catalog's own flag decides how the name's bytes are decoded; the wrong choice would garble
  // names beyond ASCII.
  return (h->flags & catFlagUtf8Texts) ? strFromUtf8(name) : strFromAnsi(name);
}

}  // namespace

uint64_t dbTokenValue(const Token& t, uint32_t fieldId) {
  const valueRow* r = rowOf(kValueRows, t, fieldId);
  return r ? r->get(t) : dbNoValue64;
}

uint32_t dbTokenInt(const Token& t, uint32_t fieldId) {
  const intRow* r = rowOf(kIntRows, t, fieldId);
  return r ? r->get(t) : dbNoValue32;
}

statusCode dbSetTokenInt(const Token& t, uint32_t fieldId, uint32_t value) {
  const intRow* r = rowOf(kIntRows, t, fieldId);
  // A missing row and a read-only row give the same stFail, so a caller cannot tell them apart by
  // the status.
  return r && r->set ? r->set(t, value) : stFail;
}

// Labels and texts go through the table of kinds instead of the row tables above; the functions in
// tokenKindParts at the end do the work for folders, catalogs and items.
uint32_t dbTokenLabel(const Token& t) { return tokenKindOpsOf(t.kind).storedLabel(t); }

statusCode dbSetTokenValue(const Token& t, uint32_t label, bool persist) {
  return tokenKindOpsOf(t.kind).setStoredLabel(t, label, persist);
}

bool dbTokenIsFolder(const Token& t, uint32_t kindId) {
  if (t.kind != tokenKindItem && t.kind != tokenKindFoundItem) return false;
  if (kindId == kindIdFolder) {
    const uint32_t flags = t.kind == tokenKindItem ? dbItemFlags(t.id2, t.id3) : dbFind().itemFlags(&t);
    return (flags & itemFlagFolder) != 0;
  }
  strBlock name = itemNameOf(t);
  // Example: 131017 matches a name whose kind number is 8517, and 131019 one with 8519, since
  // 122500 is added. An item whose name could not be read is tested as an empty name.
  const bool same = kindIdBase + static_cast<uint32_t>(ftKindNumber(name)) == kindId;
  // The name is a block owned here, so the comparison is stored first and the block freed before
  // returning.
  memFreeDA(&name);
  return same;
}

uint32_t dbCatModifierVersion(const Token& t, uint32_t) {
  // The kind is tested before the look-up because id2 means something else elsewhere: a found
  // item's id2 is a find number and could match an unrelated catalog.
  if (t.kind != tokenKindCatalog) return dbNoValue32;
  CatHeader* h = headerOf(t);
  return h ? h->modifiedBy : dbNoValue32;
}

strBlock dbTokenText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form) {
  return tokenKindOpsOf(t.kind).storedText(t, fieldId, maxLength, form);
}

// ---- the kinds' answers (the table of kinds, tokenKinds.cpp) --------------------------

namespace tokenKindParts {

uint32_t catFolderLabel(const Token& t) {
  catFld* r = nullptr;
  // A folder's label has a word of its own, so it is returned without mask or shift.
  return dbFindCatFld(t.id1, &r) == stOk ? dbHdrLoad(r->label) : dbNoValue32;
}
uint32_t catalogLabel(const Token& t) {
  CatHeader* h = headerOf(t);
  // The label shares the flags word with other switches, so it is masked out and shifted down to
  // 0-15.
  return h ? (dbHdrLoad(h->flags) & catFlagLabelMask) >> catFlagLabelShift : dbNoValue32;
}
uint32_t itemLabel(const Token& t) {
  itemInfo* r = itemOf(t);
  return r ? (r->flags & itemFlagLabelMask) >> itemFlagLabelShift : dbNoValue32;
}

statusCode setCatFolderLabel(const Token& t, uint32_t label, bool persist) {
  catFld* r = nullptr;
  // folderOf would reduce the failure to null; the direct look-up keeps the status for the caller.
  statusCode st = dbFindCatFld(t.id1, &r);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, t.id1);
    return st;
  }
  dbHdrStore(r->label, label);  // the whole word, as the folder-info file keeps it
  // The store comes first, so that the folder-info file is written with the new label.
  return persist ? dbReloadServices().writeFolderInfo(t.id1) : stOk;
}
statusCode setCatalogLabel(const Token& t, uint32_t label, bool persist) {
  CatHeader* h = headerOf(t);
  if (!h) return stNotFound;
  std::atomic_ref<uint32_t> flags(h->flags);
  uint32_t old = flags.load();
  // Other threads may change other bits of the same word. The exchange succeeds only if the word
  // is still old; otherwise old is refreshed and the new value is built again, so no concurrent
  // change is lost. A label of 0x23 is cut to 3.
  while (!flags.compare_exchange_weak(old, (old & ~catFlagLabelMask) | ((label & 15u) << catFlagLabelShift))) {
  }
  return persist ? dbCatMarkChanged(t.id2, catChangedHeader) : stOk;
}
statusCode setItemLabel(const Token& t, uint32_t label, bool persist) {
  statusCode st = stOk;
  itemInfo* r = itemOf(t, &st);
  if (!r) return st;
  // The four label bits are cleared before the new ones are put in, and the item's other flags
  // stay: 0x1C is stored as 12.
  r->flags = (r->flags & ~itemFlagLabelMask) | ((label & 15u) << itemFlagLabelShift);
  return persist ? dbCatMarkChanged(t.id2, catChangedItems) : stOk;
}

strBlock catFolderStoredText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form) {
  // The field id is cut to its low 16 bits here, as in the two functions below, so texts follow
  // the same id rule as numbers.
  return dbCatFolderText(t, fieldOf(fieldId), maxLength, form);
}
strBlock catalogStoredText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form) {
  return dbCatalogText(t, fieldOf(fieldId), maxLength, form);
}
strBlock itemStoredText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form) {
  return dbItemFieldText(t, fieldOf(fieldId), maxLength, form);
}

}  // namespace tokenKindParts
