// dbCatHeader: the accessors of the catalog header fields.
#include "database/dbCatHeader.h"

#include "core/conversion.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/dbItemTree.h"
#include "database/database.h"
#include "system/debug.h"

namespace {

// Compared with a strict less-than in dbCatOnline: an answer 21,999 ms old is reused, one of
// 22,000 ms is tested again.
constexpr uint32_t kOnlineMaxAgeMs = 22000;
constexpr uint32_t kDiscModeOffset = 20;  // the disc record's last word

bool isAudioCdKind(uint32_t kind) { return kind == mkAudioCd || kind == mkExtendedAudioCd; }

// The catalog's disc record word, when it is an audio CD whose record holds it.
bool discWord(const CatHeader* h, uint32_t offset, uint32_t* out) {
  // The kind is tested first, so that asking about another medium gives false without logging a
  // missing record.
  if (!isAudioCdKind(h->mediumKind)) return false;
  bool found = false;
  std::string rec = dbCatEntry(h->catalogId, ceDiscRecord, &found);
  // The byte order of this word goes by the stamp of the creating program, not by modifiedBy: the
  // bytes 03 00 00 00 mean 3 under a little-endian stamp and 0x03000000 under others.
  const bool littleEndian = h->createdBy == dbStampLittleEndianCd1 || h->createdBy == dbStampLittleEndianCd2;
  if (dbRecordWord(rec, offset, !littleEndian, out)) return true;
  logErr(stNotFound, LOGSRC, __LINE__, h->catalogId, static_cast<int64_t>(rec.size()));
  return false;
}

// Shared by the two setters through a pointer to member. max itself is allowed. Nothing is stored
// or marked on failure; on success the header is marked changed even when v equals the old value.
statusCode setBounded(uint32_t catId, uint32_t CatHeader::*field, uint32_t v, uint32_t max) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h || v > max) return stFail;
  h->*field = v;
  dbCatMarkChanged(catId, catChangedHeader);
  return stOk;
}

}  // namespace

int32_t dbCatFormat(uint32_t catId, uint16_t* access) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return -1;
  if (access) *access = h->fileAccess;
  return static_cast<int32_t>(h->format);
}

int32_t dbCatKind(uint32_t catId, uint32_t* fileSystem) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return -1;
  if (fileSystem) *fileSystem = h->fileSystem;
  return static_cast<int32_t>(h->mediumKind);
}

statusCode dbSetCatKind(uint32_t catId, uint32_t kind) {
  return setBounded(catId, &CatHeader::mediumKind, kind, mkKindMax);
}

statusCode dbSetCatFileSystem(uint32_t catId, uint32_t fileSystem) {
  return setBounded(catId, &CatHeader::fileSystem, fileSystem, fileSystemMax);
}

int32_t dbCatProtection(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  return h ? h->fileAccess : -1;
}

statusCode dbSetCatProtection(uint32_t catId, bool readOnly) {
  CatHeader* h = dbGetCatPtr(catId);
  // Refused while the catalog is in such use even when the wanted state is the present one, as
  // this test comes before the comparison.
  if (!h || (dbHdrLoad(h->useFlags) & (catUseSaving | catUseScan))) return stFail;
  const uint16_t was = h->fileAccess;
  // Only these two values trade places. Another access value, such as 3, or a catalog already in
  // the wanted state gives stOk without an event.
  if (was == catAccessReadOnly && !readOnly)
    h->fileAccess = catAccessWritable;
  else if (was == catAccessWritable && readOnly)
    h->fileAccess = catAccessReadOnly;
  else
    return stOk;
  // The token is a local whose address goes out, so a receiver must copy it before the call
  // returns.
  Token t = dbCatToken(catId);
  shellUp().postMessage(appEventObjectChanged, &t, 0);
  return stOk;
}

uint32_t dbCatVersionStamp(uint32_t catId, bool modifier) {
  CatHeader* h = dbGetCatPtr(catId);
  return h ? (modifier ? h->modifiedBy : h->createdBy) : 0xFFFFFFFFu;
}

uint32_t dbCatIdleTime(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  // Unsigned subtraction stays right when the 32-bit tick has wrapped: now 1000 and last use
  // 0xFFFFFF00 give 1256.
  return h ? dbTick() - dbHdrLoad(h->lastUseTick) : 0;
}

statusCode dbCatItemTable(uint32_t catId, DA* out) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__, catId);
    return stNotFound;
  }
  if (out) *out = h->itemTable;
  return stOk;
}

statusCode dbCatGetItemStore(uint32_t catId, FDA* out, bool mark) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__, catId);
    return stNotFound;
  }
  // The flag goes up before the descriptor is copied out, so the store is already marked when the
  // caller gets hold of it.
  if (mark) dbCatSetUse(catId, true, catUseItemStore);
  if (out) *out = h->itemData;
  return stOk;
}

statusCode dbCatSetItemStore(uint32_t catId, const FDA* store, bool unmark) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__, catId);
    return stNotFound;
  }
  // With store null the header keeps its descriptor, so a caller that changed nothing can just
  // drop the flag. The flag falls last, after the new descriptor is in place.
  if (store) h->itemData = *store;
  if (unmark) dbCatSetUse(catId, false, catUseItemStore);
  return stOk;
}

bool dbCatIsExtended(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  return h && (h->flags & catFlagUtf8Texts);
}

bool dbCatSizesFromItems(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  return h && (h->flags & catFlagFolderCatalog);
}

bool dbCatIsAudioCD(uint32_t catId, bool alsoExtended) {
  CatHeader* h = dbGetCatPtr(catId);
  return h && (h->mediumKind == mkAudioCd || (alsoExtended && h->mediumKind == mkExtendedAudioCd));
}

bool dbCatIsExtAudioCD(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  return h && h->mediumKind == mkExtendedAudioCd;
}

uint8_t dbCatNameFlag(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  return h ? h->viaShortcut : 0;
}

bool dbCatIsRemovable(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return false;
  const uint32_t k = h->mediumKind;
  return (k >= 4 && k <= 8) || (k >= 10 && k <= 17) || (k >= 19 && k <= 21);
}

bool dbCatIsNetwork(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  if (h && h->mediumKind == mkServerDisk) return true;
  if (dbCatHasEntry(catId, ceUncRoot)) return true;
  bool found = false;
  std::string path = dbCatEntry(catId, cePreferredPath, &found);
  return found && path.size() >= 2 &&
         ((path[0] == '/' && path[1] == '/') || (path[0] == '\\' && path[1] == '\\'));
}

bool dbCatHasPreviews(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  return h && h->blobZoneSize != 0;
}

uint8_t dbCatAudioCdMode(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  uint32_t word = 0;
  // 0xFF can't be mistaken for a mode, as the mask below keeps real ones at 0 to 127: the word
  // 0x181 gives 1.
  if (!h || !discWord(h, kDiscModeOffset, &word)) return 0xFF;
  return word & 0x7F;
}

// With a header given, catId isn't used at all; the record is looked up by the header's own id.
uint32_t dbCatAudioCdDuration(uint32_t catId, CatHeader* header) {
  CatHeader* h = header ? header : dbGetCatPtr(catId);
  uint32_t seconds = 0;
  if (!h || !isAudioCdKind(h->mediumKind)) return 0;
  std::string rec = dbCatEntry(h->catalogId, ceDiscRecord);
  // This word is read big-endian whatever the creating program, unlike the one discWord reads, and
  // a missing or short record isn't logged here.
  return dbRecordWord(rec, 0, true, &seconds) ? seconds : 0;
}

uint32_t dbCatTrackCount(uint32_t catId, CatHeader* header) {
  CatHeader* h = header ? header : dbGetCatPtr(catId);
  if (!h || !isAudioCdKind(h->mediumKind)) return 0;
  const uint32_t cached = dbHdrLoad(h->trackCountCache);
  // 0 and 0xFFFFFFFF both stand for not counted yet. Any other value is returned as it is, even
  // when fileCount has changed since.
  if (cached != 0 && cached != 0xFFFFFFFFu) return cached;
  uint32_t n = static_cast<uint32_t>(h->fileCount);
  // An extended audio CD with files has its tracks counted; a plain one keeps its file count. A
  // failed count leaves the cache alone, so the next call tries again.
  if (h->mediumKind == mkExtendedAudioCd && h->fileCount != 0 && !dbCountCdTracks(h, &n)) return 0;
  dbHdrStore(h->trackCountCache, n);
  return n;
}

bool dbCatOptionBit(uint32_t catId, uint32_t option) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return false;
  switch (option) {
    case catOptFileCheck: return h->catOptions & catOptionFileCheck;
    case catOptNotUpdated: return h->catOptions & catOptionNotUpdated;
    case catOptSaved: return h->catOptions & catOptionSaved;
    case catOptIncomplete: return h->catOptions & catOptionIncomplete;
    case catOptConstricted: return h->catOptions & catOptionConstricted;
    case catOptHasComment: return dbCatHasEntry(catId, ceComment);
    default: return false;
  }
}

void dbCatSetIncomplete(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  if (h) h->catOptions |= catOptionIncomplete;
}

uint8_t dbCatOnline(uint32_t catId, bool anyCached) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return 0;
  const int8_t state = dbHdrLoad(h->onlineState);
  // -1 means never tested, so even anyCached can't use it. The age is an unsigned difference and
  // survives the wrap of the tick.
  if (state != -1 && (anyCached || dbTick() - dbHdrLoad(h->onlineTick) < kOnlineMaxAgeMs))
    return static_cast<uint8_t>(state);
  const uint8_t online = dbDrive().catalogPath(catId, nullptr) == 1 ? 1 : 0;
  // The tick is stored before the state, so that a state that has just left -1 already has its
  // test time beside it.
  dbHdrStore(h->onlineTick, dbTick());
  dbHdrStore(h->onlineState, static_cast<int8_t>(online));
  return online;
}
