// dbTokenParents: parent tokens, re-parenting, the read-only test, the GPS record.
#include "database/tokenKindParts.h"
#include "database/tokenKinds.h"
#include "database/dbTokenParents.h"

#include "core/log.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "prefs/options.h"

namespace {

// The id that stands for no catalog gives null without a log line; only an id whose header cannot
// be found is logged. Callers just test for null.
CatHeader* catalogOf(uint32_t catId) {
  if (catId == dbNoCatalog) return nullptr;
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) logErr(stNotFound, LOGSRC, __LINE__, catId);
  return h;
}

// The access word of the file decides first. The option is read only for a writable catalog in the
// 64-bit format.
bool catalogReadOnly(uint32_t catId) {
  CatHeader* h = catalogOf(catId);
  if (!h) return false;
  if (dbHdrLoad(h->fileAccess) != catAccessWritable) return true;
  return h->format == catFormat64 && !optGetBool(prfWriteExtendedCatalogs);
}

}  // namespace

Token dbTokenResolve(const Token& t) {
  // The token engine's rules for the database kinds.
  return tokenKindAllows(t, tokenCapHasFiles) ? tokenParent(t) : Token{};
}

statusCode dbSetTokenParent(const Token& t, const Token& newParent) {
  if (newParent.kind != tokenKindCatFolder) return stFail;
  if (t.kind == tokenKindCatFolder) {
    catFld* r = nullptr;
    if (dbFindCatFld(t.id1, &r) != stOk) return stFail;
    // Stored in one write with no lock taken here, because a path walk may load this word through
    // dbHdrLoad at the same time.
    dbHdrStore(r->parentId, newParent.id1);
    return stOk;
  }
  if (t.kind == tokenKindCatalog) {
    CatHeader* h = catalogOf(t.id2);
    if (!h) return stFail;
    dbHdrStore(h->parentFolderId, newParent.id1);
    return stOk;
  }
  return stFail;
}

// The capability test comes first, so a kind without files answers false and its readOnly entry is
// not called.
bool dbTokenIsReadOnly(const Token& t) {
  return tokenKindAllows(t, tokenCapHasFiles) && tokenKindOpsOf(t.kind).readOnly(t);
}

statusCode dbSetItemGps(const Token& t, uint32_t, const uint8_t* record, uint32_t length) {
  if (t.kind == tokenKindFoundItem) return dbFind().setHitData(t.id2, t.id3, ieExif, record, length);
  if (t.kind != tokenKindItem) return stFail;
  if (!catalogOf(t.id2)) return stNotFound;
  dbCatWriteLock lock;
  CatHeader* h = nullptr;
  statusCode st = dbCatItemsAlone(t.id2, lock, &h);
  if (st != stOk) return st;
  FDA* store = nullptr;
  if ((st = dbItemStore(t.id2, &store)) != stOk) return st;
  itemInfo* item = nullptr;
  // The item is looked up before the store is written, so an unknown id returns with no record
  // left behind.
  if ((st = dbItemIndex(t.id2, t.id3, &item, -1)) != stOk) return st;
  if ((st = memChFDA(store, t.id3, ieExif, length, record)) != stOk) return st;
  // The has-GPS test asks for the metadata flag beside the record.
  item->flags |= itemFlagMetadata;
  lock.release();
  return dbCatMarkChanged(t.id2, catChangedItems | catChangedItemData);
}

// ---- the kinds' answers (the table of kinds, tokenKinds.cpp) --------------------------

namespace tokenKindParts {

// Any value of the editable word other than 1 makes the folder read-only.
bool catFolderReadOnly(const Token& t) {
  catFld* r = nullptr;
  return dbFindCatFld(t.id1, &r) == stOk && dbHdrLoad(r->editable) != 1;
}
// Catalog and item tokens both carry the catalog in id2, so one test serves both.
bool catalogOrItemReadOnly(const Token& t) { return catalogReadOnly(t.id2); }
// A hit that refers to another found item answers false, which keeps the call through
// dbTokenIsReadOnly from coming back here without end.
bool hitReadOnly(const Token& t) {
  Token ref{};
  if (dbFind().hitRef(t.id2, t.id3, &ref) != stOk || ref.kind == tokenKindFoundItem) return false;
  return dbTokenIsReadOnly(ref);
}

}  // namespace tokenKindParts
