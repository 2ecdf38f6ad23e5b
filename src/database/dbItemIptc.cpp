// dbItemIptc: the IPTC and XMP texts of an item and the metadata text.
#include "database/dbItemIptc.h"

#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "core/stringList.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "system/debug.h"

namespace {

// Field codes of the record (the readers' numbers) that the database uses.
enum : uint32_t {
  codeCity = 9,
  codeState = 10,
  codeCountry = 11,
  codeKeywordText = 14,
  codeLocation = 124,
  codeCustomFields = 137,
  codeKeywordPaths = 138,
  // Setting code 139 never writes a text under that number: dbIptcRecordWithText stores it as the
  // keyword text (14) and the keyword paths (138).
  codeKeywords = 139,
};

// Byte offsets of the record's words that the database reads.
constexpr uint32_t kDateOffset = 14;
// The length of text code c is the word at 20 + 2 * c, so the city (9) is read at 38; the 16 words
// end just before offset 52.
constexpr uint32_t kTextLengths = 20;  // 16 big-endian u16
constexpr uint32_t kLocationLength = 54;
constexpr uint32_t kCustomFieldsLength = 60;
constexpr uint32_t kFlagsOffset = 66;

// On failure *v keeps its old value, so the result must be tested first. The sum is made in 64
// bits so that a large offset cannot wrap. Offset 60 needs 62 bytes, so a record of 61 fails.
bool be16(const uint8_t* rec, uint32_t len, uint32_t off, uint16_t* v) {
  if (!rec || uint64_t(off) + 2 > len) return false;
  *v = static_cast<uint16_t>(rec[off] << 8 | rec[off + 1]);
  return true;
}

// The metadata text's fields in their order: the record's field code and
// the XMP key of its element.
struct metaField {
  uint32_t code;
  const char16_t* key;
};
// dbItemMetaText walks this table from front to back, so a moved entry changes the order of the
// elements in the text. dbApplyTextToToken looks elements up by key and does not depend on it.
constexpr metaField kFields[] = {
    {0, u"xmpCaption"},      {1, u"xmpObjectName"},   {2, u"xmpCaptionWriter"}, {3, u"xmpHeadline"},
    {130, u"xmpRating"},     {4, u"xmpInstructions"}, {5, u"xmpByline"},        {6, u"xmpBylineTitle"},
    {7, u"xmpCredit"},       {8, u"xmpSource"},       {117, u"xmpDateCreated"}, {116, u"xmpUrgency"},
    {9, u"xmpCity"},         {10, u"xmpState"},       {11, u"xmpCountry"},      {13, u"xmpCategories"},
    {139, u"xmpKeywords"},   {135, u"xmpPeople"},     {15, u"xmpCopyright"},    {124, u"xmpLocation"},
    {125, u"xmpUsageTerms"}, {12, u"xmpTransmission"}, {137, u"xmpCustomFields"}, {123, u"xmpColorProfile"},
};
// The index is added to tvContactFirst to get the tagged value, so the keys must stay in the order
// of those tags.
constexpr const char16_t* kContactKeys[] = {u"xmpContactAddress", u"xmpContactCity",    u"xmpContactState",
                                            u"xmpContactZIPCode", u"xmpContactCountry", u"xmpContactPhone",
                                            u"xmpContactEmail",   u"xmpContactWebsite"};

bool inScope(uint32_t code, uint32_t mode) {
  switch (mode) {
    case metaAll: return true;
    case metaCustomFields: return code == codeCustomFields;
    case metaPlace: return code == codeCity || code == codeState || code == codeCountry || code == codeLocation;
    // metaContact ends here too: its texts are tagged values, so no field of the record belongs to
    // it.
    default: return false;
  }
}

strBlock tag(const char16_t* key) { return strFromWide(key, 0, true); }

// A new copy (malloc) of the token's IPTC record: items from the catalog,
// found items from the find engine.
bool recordOf(const Token* t, uint8_t** rec, uint32_t* len) {
  *rec = nullptr;
  *len = 0;
  // On true the caller owns *rec and releases it with std::free; a null token or another kind,
  // such as a catalog, counts as having no record.
  if (!t) return false;
  if (t->kind == tokenKindItem) return dbItemData(t->id2, t->id3, ieIptc, rec, len) == stOk;
  if (t->kind == tokenKindFoundItem) return dbFind().hitData(t->id2, t->id3, ieIptc, rec, len) == stOk && *rec;
  return false;
}

// The UTF-8 text of a tagged value of the token's item (empty when missing).
strBlock tokenTagText(const Token* t, uint16_t tagNo) {
  uint8_t* value = nullptr;
  uint16_t n = 0;
  strBlock s = dbTokenSubValue(t, tagNo, &value, &n) == stOk && n ? strFromUtf8(value, n) : strBlock{};
  std::free(value);
  return s.data ? s : strFromView(std::u16string_view());
}

// The item's record in the store (made when missing), in place, with the
// catalog's lock taken alone into lock: 0, or the setters' failure.
statusCode itemRecord(uint32_t catId, uint32_t itemId, dbCatWriteLock& lock, FDA** store, uint8_t** rec,
                      uint32_t* len) {
  *rec = nullptr;
  *len = 0;
  if (catId == dbNoCatalog) return stNotFound;
  CatHeader* h = nullptr;
  // The lock object belongs to the caller and so outlives this call, which matters because *rec
  // points into the store and is changed after the return.
  if (dbFindCatPtr(catId) && dbCatItemsAlone(catId, lock, &h) != stOk) lock.release();
  itemInfo* item = nullptr;
  statusCode st = dbItemIndex(catId, itemId, &item, -1);
  if (st == stNotFound) logMsg(logNormal, "dbGetCatItemPtr fehlgeschlagen", catId, itemId, LOGSRC, __LINE__);
  if (st != stOk) return st;
  st = dbItemStore(catId, store);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId, itemId);
    return st;
  }
  // A store with nothing in use is not searched at all; it counts as not found, and the block
  // below then makes the record.
  st = (*store)->used ? memGetFDA(*store, itemId, ieIptc, len, rec) : statusCode{stNotFound};
  if (st == stNotFound) {
    DA empty{};
    st = dbImageReaders().iptcNewRecord(&empty);
    if (st == stOk) st = memChFDA(*store, itemId, ieIptc, static_cast<uint32_t>(empty.count), empty.data);
    memFreeDA(&empty);
    // The record is fetched again so that *rec points at the stored bytes and not at the temporary
    // block, which has just been freed.
    if (st == stOk) st = memGetFDA(*store, itemId, ieIptc, len, rec);
  }
  return st;
}

// What every successful change of an item's record marks.
void markMetadataChanged(uint32_t catId, uint32_t itemId, uint32_t flagBit) {
  dbCatMarkChanged(catId, catChangedItemData);
  dbSetItemFlags(catId, itemId, dbItemFlags(catId, itemId) | flagBit);
  dbCatMarkChanged(catId, catChangedItems);
}

}  // namespace

int32_t dbItemIptcBits(uint32_t catId, uint32_t itemId) {
  FDA* store = nullptr;
  uint8_t* rec = nullptr;
  uint32_t len = 0;
  dbCatReadLock lock;
  CatHeader* h = nullptr;
  // The tests run in this order because each needs the one before: lock, store, content, record.
  // The record is read in place, so the lock is kept until the rating has been taken.
  if (dbCatItemsShared(catId, lock, &h) != stOk || dbItemStore(catId, &store) != stOk || !store->used || memGetFDA(store, itemId, ieIptc, &len, &rec) != stOk)
    return -1;
  return dbIptcRecordRating(rec, len);
}

int32_t dbIptcRecordRating(const uint8_t* record, uint32_t length) {
  uint16_t flags = 0;
  // The rating lies in bits 1 to 3: a flags word of 11 (binary 1011) gives 11 >> 1 = 5, and bit 0
  // is dropped.
  return be16(record, length, kFlagsOffset, &flags) ? (flags >> 1) & 7 : -1;
}

// The result is 64 bits wide so that -1 stays distinct from each of the 32-bit dates, 0xFFFFFFFF
// included.
int64_t dbIptcRecordDate(const uint8_t* record, uint32_t length) {
  if (!record || length < kDateOffset + 4) return -1;
  return int64_t(uint32_t(record[kDateOffset]) << 24 | uint32_t(record[kDateOffset + 1]) << 16 |
                 uint32_t(record[kDateOffset + 2]) << 8 | record[kDateOffset + 3]);
}

statusCode dbIptcRecordSetDate(uint8_t* record, uint32_t length, uint32_t dateCreated) {
  if (!record || length < kDateOffset + 4) return stInvalid;
  // The highest byte goes first: 0x01020304 is written as 01 02 03 04 at offsets 14 to 17, which
  // is why 18 bytes are required.
  for (int i = 0; i < 4; ++i) record[kDateOffset + i] = static_cast<uint8_t>(dateCreated >> (24 - 8 * i));
  return stOk;
}

statusCode dbSetItemIptc(uint32_t catId, uint32_t itemId, int32_t rating) {
  FDA* store = nullptr;
  uint8_t* rec = nullptr;
  uint32_t len = 0;
  dbCatWriteLock lock;
  statusCode st = itemRecord(catId, itemId, lock, &store, &rec, &len);
  // Values outside the range are pulled to its ends and not refused: 7 is stored as 5, and -2 as
  // 0.
  if (st == stOk) st = dbImageReaders().iptcSetRating(rec, len, rating < 0 ? 0 : rating > 5 ? 5 : rating);
  if (st == stOk) markMetadataChanged(catId, itemId, itemFlagMetadata);
  return st;
}

statusCode dbSetItemIptcField(uint32_t catId, uint32_t itemId, uint32_t dateCreated) {
  FDA* store = nullptr;
  uint8_t* rec = nullptr;
  uint32_t len = 0;
  dbCatWriteLock lock;
  statusCode st = itemRecord(catId, itemId, lock, &store, &rec, &len);
  if (st != stOk) return st;
  // The date overwrites four bytes of the stored record in place, so its length stays the same and
  // nothing has to be put back into the store.
  if ((st = dbIptcRecordSetDate(rec, len, dateCreated)) != stOk) return st;
  markMetadataChanged(catId, itemId, itemFlagMetadata);
  return stOk;
}

bool dbItemHasAnnotations(uint32_t catId, uint32_t itemId) {
  FDA* store = nullptr;
  uint8_t* rec = nullptr;
  uint32_t len = 0;
  uint16_t n = 0;
  dbCatReadLock lock;
  CatHeader* h = nullptr;
  return dbCatItemsShared(catId, lock, &h) == stOk && dbItemStore(catId, &store) == stOk && store->used && memGetFDA(store, itemId, ieIptc, &len, &rec) == stOk &&
         be16(rec, len, kCustomFieldsLength, &n) && n != 0;
}

bool dbItemHasIptc(const Token* t) {
  uint8_t* rec = nullptr;
  uint32_t len = 0;
  if (!recordOf(t, &rec, &len)) return false;
  bool any = false;
  uint16_t n = 0;
  // The three length words lie side by side at 38, 40 and 42. The location has its own word
  // outside the text lengths and is tested separately. A record too short for a word counts as
  // having no such text.
  for (uint32_t code : {codeCity, codeState, codeCountry})
    any = any || (be16(rec, len, kTextLengths + 2 * code, &n) && n);
  any = any || (be16(rec, len, kLocationLength, &n) && n);
  std::free(rec);
  return any;
}

statusCode dbSetItemIptcText(uint32_t catId, uint32_t itemId, uint32_t code, strBlock text) {
  // Texts kept as tagged values.
  uint16_t tagNo = 0;
  if (code == fieldAltText) tagNo = tvAltText;
  if (code == fieldExtDescription) tagNo = tvExtDescription;
  // The distance from the first contact field is kept: id 2172 is the third one and gives
  // tvContactFirst + 2. A tagNo that is still 0 afterwards means the text belongs in the record.
  if (code >= fieldContactFirst && code <= fieldContactLast) tagNo = static_cast<uint16_t>(tvContactFirst + code - fieldContactFirst);
  if (tagNo) {
    // The text has not been handed on yet at this point, so this early return has to free it
    // itself.
    if (catId == dbNoCatalog || !dbFindCatPtr(catId)) {
      strFreeIfTemp(&text);
      return stNotFound;
    }
    statusCode st = dbSetItemSubText(catId, itemId, tagNo, text);
    // The flag is part of the item record: the item table is written too.
    if (st == stOk) markMetadataChanged(catId, itemId, itemFlagTagged);
    return st;
  }

  FDA* store = nullptr;
  uint8_t* rec = nullptr;
  uint32_t len = 0;
  dbCatWriteLock lock;
  statusCode st = itemRecord(catId, itemId, lock, &store, &rec, &len);
  if (st != stOk) {
    strFreeIfTemp(&text);
    return st;
  }
  DA built{};
  // A complete new record is built beside the stored one, since a text of another length moves
  // those behind it. The text is freed only afterwards because the builder still reads it.
  st = dbIptcRecordWithText(rec, len, code, text, &built);
  strFreeIfTemp(&text);
  // An empty result is not stored. After this call rec and len describe the replaced record and
  // must not be used again.
  if (st == stOk && built.count) st = memChFDA(store, itemId, ieIptc, static_cast<uint32_t>(built.count), built.data);
  memFreeDA(&built);
  if (st == stOk) markMetadataChanged(catId, itemId, itemFlagMetadata);
  return st;
}

statusCode dbIptcRecordWithText(const uint8_t* record, uint32_t length, uint32_t code, const strBlock& text, DA* out) {
  *out = DA{};
  const bool hadRecord = record && length > 0;
  iptcStrings* parsed = dbImageReaders().iptcGetHeader(hadRecord ? record : nullptr, hadRecord ? length : 0);
  if (!parsed) return stFail;
  // Field ids and plain codes meet here: 2005 becomes 5 and 2139 becomes 139, while smaller
  // numbers pass unchanged.
  if (code >= fieldIptcFirst) code -= fieldIptcFirst;
  if (code == codeKeywords) {
    // With "zebra|Ant|mole" the keyword text becomes the sorted lines Ant, mole, zebra, and the
    // paths keep the string as given.
    if (strFindView(strView(text), u"|", 0, false) >= 0) {
      strBlock single{};
      // The split result is a plain DA, so it is assigned to the base part of the string block to
      // be passed on as a string.
      static_cast<DA&>(single) = strSplitItems(text, false);
      dbImageReaders().iptcSetText(parsed, codeKeywordText, single);
      // The setter gets a copy of its own because the text stays the caller's.
      dbImageReaders().iptcSetText(parsed, codeKeywordPaths, strDuplicate(text));
    } else {
      dbImageReaders().iptcSetText(parsed, codeKeywordText, strDuplicate(text));
      // The paths are emptied along with a keyword without bars; otherwise those of the earlier
      // keywords would stay beside the new text.
      dbImageReaders().iptcSetText(parsed, codeKeywordPaths, strFromView(std::u16string_view()));
    }
  } else if (code <= 15 || code == 124 || code == 125 || code == 135 || code == 137 || code == codeKeywordPaths) {
    // A code outside this list changes no text; the record is then built again from what was
    // parsed.
    dbImageReaders().iptcSetText(parsed, code, strDuplicate(text));
  }
  statusCode st = dbImageReaders().iptcBuildRecord(parsed, out);
  // Clearing the last text can leave nothing to build. dbSetItemIptcText skips an empty result, so
  // without this replacement the old record and its text would stay in the store.
  if (st == stOk && out->count == 0 && hadRecord) {
    memFreeDA(out);
    st = dbImageReaders().iptcNewRecord(out);
  }
  dbImageReaders().iptcFreeParsed(parsed);
  if (st != stOk) memFreeDA(out);
  return st;
}

strBlock dbItemMetaText(const Token* t, uint32_t mode) {
  strBlock out = strFromView(std::u16string_view());
  if (mode != metaAll && mode != metaCustomFields && mode != metaPlace && mode != metaContact) return out;
  uint8_t* rec = nullptr;
  uint32_t len = 0;
  // The record is required even for the contact scope, so an item with contact texts but no record
  // gives an empty text.
  if (!recordOf(t, &rec, &len)) return out;
  for (const metaField& f : kFields) {
    if (!inScope(f.code, mode)) continue;
    strBlock value{};
    // A field the readers report as missing gets no element; value is freed in either case.
    if (dbImageReaders().iptcGetField(rec, len, f.code, &value, 0, -1) == stOk) xmlWriteElementEncoded(&out, value, tag(f.key));
    memFreeDA(&value);
  }
  std::free(rec);
  if (mode == metaAll || mode == metaContact) {
    // Unlike the record's fields, these elements are written even when their text is empty, as are
    // the two further tagged texts below.
    for (uint16_t i = 0; i < 8; ++i)
      xmlWriteElementEncoded(&out, tokenTagText(t, static_cast<uint16_t>(tvContactFirst + i)), tag(kContactKeys[i]), true);
  }
  if (mode == metaAll) {
    xmlWriteElementEncoded(&out, tokenTagText(t, tvAltText), tag(u"xmpAltText"), true);
    xmlWriteElementEncoded(&out, tokenTagText(t, tvExtDescription), tag(u"xmpExtendedDescription"), true);
  }
  // The enclosing element is added last so that a scope without any element, such as metaPlace for
  // an item with just a caption, stays an empty string.
  if (strLength(out)) {
    strPrependWide(&out, u"<IPTC>");
    strAppendWide(&out, u"</IPTC>\n");
  }
  return out;
}

statusCode dbApplyTextToToken(const Token* t, strBlock text) {
  if (!strLength(text) || !t) {
    strFreeIfTemp(&text);
    return stFail;
  }
  const bool item = t->kind == tokenKindItem;
  // The setters' results are dropped on purpose of the contract: one field that fails does not
  // stop those after it.
  auto setText = [&](uint32_t code, strBlock value) {
    if (item)
      dbSetItemIptcText(t->id2, t->id3, code, value);
    else
      dbModules().setFoundIptcText(t, code, value);
  };
  struct applied {
    const char16_t* key;
    uint32_t code;
  };
  // Numbers from 2000 on are field ids. Those of the alternative text, the description and the
  // contacts must be ids, since dbSetItemIptcText picks the tagged values by them; 2012 reaches
  // the record as code 12.
  static constexpr applied kApplied[] = {
      {u"xmpCaption", 0},           {u"xmpObjectName", 1},       {u"xmpCaptionWriter", 2},
      {u"xmpHeadline", 3},          {u"xmpInstructions", 4},     {u"xmpByline", 5},
      {u"xmpBylineTitle", 6},       {u"xmpCredit", 7},           {u"xmpSource", 8},
      {u"xmpCity", 9},              {u"xmpState", 10},           {u"xmpCountry", 11},
      {u"xmpCategories", 13},       {u"xmpKeywords", 139},       {u"xmpCopyright", 15},
      {u"xmpAltText", 2141},        {u"xmpExtendedDescription", 2142}, {u"xmpTransmission", 2012},
      {u"xmpLocation", 2124},       {u"xmpUsageTerms", 2125},    {u"xmpPeople", 2135},
      {u"xmpCustomFields", 2137},   {u"xmpContactAddress", 2170}, {u"xmpContactCity", 2171},
      {u"xmpContactState", 2172},   {u"xmpContactZIPCode", 2173}, {u"xmpContactCountry", 2174},
      {u"xmpContactPhone", 2175},   {u"xmpContactEmail", 2176},  {u"xmpContactWebsite", 2177},
  };
  for (const applied& a : kApplied) {
    strBlock value = xmlElementText(text, tag(a.key), true, 0, nullptr, false, nullptr);
    // A missing and an empty element are treated alike, so applying a text never clears a field
    // the target already has.
    if (strLength(value)) {
      // The mark hands the string to the setter, which frees it; an unused value is freed in the
      // other branch.
      strSetTempMark(&value);
      setText(a.code, value);
    } else {
      memFreeDA(&value);
    }
  }
  strBlock rating = xmlElementText(text, tag(u"xmpRating"), false, 0, nullptr, false, nullptr);
  if (strLength(rating)) {
    const int32_t r = static_cast<int32_t>(strToUInt(rating, false));
    item ? dbSetItemIptc(t->id2, t->id3, r) : dbModules().setFoundRating(t, r);
  }
  memFreeDA(&rating);
  strBlock date = xmlElementText(text, tag(u"xmpDateCreated"), false, 0, nullptr, false, nullptr);
  if (strLength(date)) {
    strSetTempMark(&date);  // the parser frees it
    const uint32_t when = cnvDateText2RwTime(date);
    item ? dbSetItemIptcField(t->id2, t->id3, when) : dbModules().setFoundDateCreated(t, when);
  } else {
    memFreeDA(&date);
  }
  // The text is released last because each lookup above reads from it.
  strFreeIfTemp(&text);
  return stOk;
}
