// Found items by their tokens: look-ups, the hit's data entries and tagged
// values, refreshing and removing hits, and the database's table of them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "database/dbCatHeader.h"
#include "database/dbHooks.h"
#include "database/dbItems.h"
#include "search/findEngine.h"
#include "search/findHits.h"

namespace {

constexpr statusCode stNoHit = 22002;
constexpr uint32_t entryTagged = 0x10008;

// The context of a find, locked for a scope.
class heldContext {
 public:
  explicit heldContext(uint32_t findId) {
    if (fndeGetFindCtx(findId, &c_) != stOk) c_ = nullptr;
  }
  ~heldContext() {
    if (c_) fndeReleaseFindCtx(c_);
  }
  heldContext(const heldContext&) = delete;
  heldContext& operator=(const heldContext&) = delete;
  findContext* get() const { return c_; }
  findHitStore* store() const { return c_ ? c_->hits : nullptr; }
  foundItem* hit(uint32_t hitId) const { return c_ && c_->hits ? c_->hits->find(hitId) : nullptr; }

 private:
  findContext* c_ = nullptr;
};

Token foundToken(uint32_t findId, uint32_t hitId) { return Token{tokenKindFoundItem, tokenNoId, findId, hitId, 0}; }

Token referenceOf(const foundItem& h) {
  uint32_t folder = 0;
  dbCatParentFolder(h.catalogId, &folder);
  if (h.kind == tokenKindCatalog) return Token{tokenKindCatalog, folder, h.catalogId, tokenNoId, 0};
  return Token{tokenKindItem, folder, h.catalogId, h.item.itemId, 0};
}

}  // namespace

// ---- look-ups ------------------------------------------------------------------------------------------

uint32_t fndeHitIdOfToken(uint32_t findId, const Token& t) {
  if (t.kind == tokenKindFoundItem) return t.id2 == findId ? t.id3 : tokenNoId;
  if (t.kind != tokenKindItem && t.kind != tokenKindCatalog) return tokenNoId;
  heldContext c(findId);
  if (!c.store()) return tokenNoId;
  const uint32_t item = t.kind == tokenKindCatalog ? tokenNoId : t.id3;
  const auto it = c.store()->lowestHit.find(fndeHitKey(t.id2, item));
  if (it == c.store()->lowestHit.end()) return tokenNoId;
  if (t.kind == tokenKindCatalog) {
    // A catalog token names the catalog in its folder.
    uint32_t folder = 0;
    if (dbCatParentFolder(t.id2, &folder) != stOk || folder != t.id1) return tokenNoId;
  }
  return it->second;
}

foundItem fndeGetHit(uint32_t findId, uint32_t hitId) {
  heldContext c(findId);
  const foundItem* h = c.hit(hitId);
  return h ? *h : foundItem{};
}

statusCode fndeGetHitRef(uint32_t findId, uint32_t hitId, Token* out) {
  heldContext c(findId);
  const foundItem* h = c.hit(hitId);
  if (!h || !out) return stNoHit;
  const Token r = referenceOf(*h);
  out->kind = r.kind;
  out->id1 = r.id1;
  out->id2 = r.id2;
  out->id3 = r.id3;
  return stOk;
}

statusCode fndeGetHitInfo(uint32_t findId, uint32_t hitId, itemSummary* out) {
  heldContext c(findId);
  const foundItem* h = c.hit(hitId);
  if (!h || !out) {
    logErr(stNoHit, LOGSRC, __LINE__, findId, hitId);
    return stNotFound;
  }
  itemSummary s{h->catalogId, h->item.itemId, h->item.parentId, h->item.flags, h->item.size,
                (h->item.flags & itemFlagLabelMask) >> itemFlagLabelShift, h->item.created, h->item.modified,
                h->item.creator, h->item.typeCode};
  if (h->kind == tokenKindCatalog) {
    // The catalog's values of now.
    if (const CatHeader* cat = dbGetCatPtr(h->catalogId)) {
      s.size = cat->capacity;
      s.created = cat->created;
      s.modified = cat->modified;
    }
    s.itemId = 0;
  }
  *out = s;
  return stOk;
}

statusCode fndeSetHitInfo(uint32_t findId, uint32_t hitId, const itemSummary& in) {
  heldContext c(findId);
  foundItem* h = c.hit(hitId);
  if (!h || h->kind != tokenKindItem) {
    logErr(stNoHit, LOGSRC, __LINE__, findId, hitId);
    return stNoHit;
  }
  h->catalogId = in.catalogId;
  h->item = itemInfo{in.itemId, in.parentId, in.size, in.flags, in.typeCode, in.creator, in.created, in.modified};
  return stOk;
}

DA fndeHitTokens(uint32_t findId) {
  DA out{};
  heldContext c(findId);
  if (!c.get()) return out;
  const uint64_t n = c.store() ? c.store()->list.size() : 0;
  if (memInitDA(&out, sizeof(Token), n + 1, false) != stOk) {
    logErr(stNoMemory, LOGSRC, __LINE__);
    return out;
  }
  for (uint64_t i = 0; i < n; ++i) {
    const Token t = foundToken(findId, c.store()->list[i].hitId);
    memAppendDA(&out, &t);
  }
  return out;
}

uint32_t tokenItemFlags(const Token* t) {
  if (!t || t->kind != tokenKindFoundItem) return 0;
  heldContext c(t->id2);
  const foundItem* h = c.hit(t->id3);
  if (!h) {
    logErr(stNoHit, LOGSRC, __LINE__, t->id2, t->id3);
    return 0;
  }
  return h->kind == tokenKindItem ? h->item.flags : 0;
}

bool fndeHitIsAudioCDTrack(const Token& t) {
  const foundItem h = fndeGetHit(t.id2, t.id3);
  if (h.kind != tokenKindItem || h.item.itemId == tokenNoId || h.item.itemId == 0) return false;
  const int32_t kind = dbCatKind(h.catalogId);
  return (kind == 5 || kind == 11) && h.item.typeCode == itemTypeCdTrack;
}

// ---- data entries and tagged values ------------------------------------------------------------------------

statusCode fndeGetHitData(uint32_t findId, uint32_t hitId, uint32_t type, uint8_t** copy, uint32_t* length) {
  if (copy) *copy = nullptr;
  if (length) *length = 0;
  heldContext c(findId);
  if (!c.store()) return stNoHit;
  uint32_t n = 0;
  const uint8_t* block = c.store()->entries(hitId, &n);
  const uint8_t* d = nullptr;
  uint32_t len = 0;
  if (!block || !fndeEntryIn(block, n, type, &d, &len)) return stNoHit;
  if (copy) {
    *copy = static_cast<uint8_t*>(std::malloc(len ? len : 1));
    if (!*copy) return stNoMemory;
    if (len) std::memcpy(*copy, d, len);
  }
  if (length) *length = len;
  return stOk;
}

statusCode fndeSetHitData(uint32_t findId, uint32_t hitId, uint32_t type, const uint8_t* data, uint32_t length) {
  heldContext c(findId);
  if (!c.hit(hitId)) return stNoHit;
  findHitEntries fresh;
  fresh.add(type, data, length);
  uint32_t n = 0;
  const uint8_t* block = c.store()->entries(hitId, &n);
  c.store()->setEntries(hitId, fndeMergedEntries(block, n, fresh.bytes));
  return stOk;
}

namespace {

// The first tagged value of the tag; a value that overruns its entry is absent.
bool taggedValue(uint32_t findId, uint32_t hitId, uint16_t tag, std::string* out) {
  uint8_t* list = nullptr;
  uint32_t n = 0;
  if (fndeGetHitData(findId, hitId, entryTagged, &list, &n) != stOk) return false;
  const uint8_t* d = nullptr;
  uint16_t len = 0;
  const bool found = n >= 4 && memFindTLV(list, n, tag, &d, &len) == stOk &&
                     d + len <= list + n;
  if (found) out->assign(reinterpret_cast<const char*>(d), len);
  std::free(list);
  return found;
}

}  // namespace

statusCode fndeGetHitField(uint32_t findId, uint32_t hitId, uint16_t tag, uint8_t** buffer, uint32_t* length) {
  std::string v;
  if (!buffer || !length || !taggedValue(findId, hitId, tag, &v)) return stNoHit;
  uint32_t n = uint32_t(v.size());
  if (*length) n = std::min(n, *length);  // a length given caps the copy
  if (!*buffer) {
    *buffer = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (!*buffer) return stNoMemory;
  }
  std::memcpy(*buffer, v.data(), n);
  *length = n;
  return stOk;
}

strBlock fndeGetHitText(uint32_t findId, uint32_t hitId, uint16_t tag) {
  std::string v;
  if (!taggedValue(findId, hitId, tag, &v)) return strFromView(u"");
  return strFromUtf8(v);
}

bool fndeFindHitTag(uint32_t findId, uint32_t hitId, uint16_t lowest, uint16_t highest) {
  uint8_t* list = nullptr;
  uint32_t n = 0;
  if (fndeGetHitData(findId, hitId, entryTagged, &list, &n) != stOk) return false;
  bool found = false;
  for (uint64_t at = 0; at + 4 <= n;) {
    uint32_t head = 0;
    std::memcpy(&head, list + at, 4);
    const uint16_t tag = uint16_t(head >> 16), len = uint16_t(head);
    if (at + 4 + len > n) break;
    if (tag >= lowest && tag <= highest) {
      found = true;
      break;
    }
    at += 4 + len;
  }
  std::free(list);
  return found;
}

// ---- refreshing and removing --------------------------------------------------------------------------------

statusCode fndeReplaceHitData(const Token& t, const std::string& freshEntries) {
  heldContext c(t.id2);
  if (!c.hit(t.id3)) return stNoHit;
  uint32_t n = 0;
  const uint8_t* block = c.store()->entries(t.id3, &n);
  const std::string merged = fndeMergedEntries(block, n, freshEntries);
  c.store()->setEntries(t.id3, merged);
  logMsg(logDetail, "replaced foundItemData", t.id2, t.id3, LOGSRC, __LINE__, int64_t(merged.size()));
  return stOk;
}

statusCode fndeRefreshHit(uint32_t findId, const Token& t) {
  const uint32_t hitId = fndeHitIdOfToken(findId, t);
  if (hitId == tokenNoId) return -1;
  Token ref = t;
  if (t.kind == tokenKindFoundItem && fndeGetHitRef(findId, hitId, &ref) != stOk) return -1;
  if (ref.kind != tokenKindItem) return stOk;
  itemSummary s{};
  if (dbItemRecord(ref.id2, ref.id3, &s) == stOk) fndeSetHitInfo(findId, hitId, s);
  // The item's entries as its catalog holds them now; 6 and 68 are the hit's own.
  dbCatReadLock lock;
  CatHeader* h = nullptr;
  if (dbCatItemsShared(ref.id2, lock, &h) != stOk || !h) {
    logMsg(logNormal, "Catalog (ID/index) NOT found!", ref.id2, -1, LOGSRC, __LINE__);
    return stOk;
  }
  findHitEntries fresh;
  int64_t at = 0;
  if (memFindFDA(&h->itemData, ref.id3, fdaAnyType, &at) == stOk) {
    for (uint64_t o = uint64_t(at); o + fdaHeaderSize <= h->itemData.used;) {
      fdaEntry e;
      std::memcpy(&e, h->itemData.data + o, sizeof e);
      if (e.id != ref.id3 || e.length > h->itemData.used - o - fdaHeaderSize) break;
      fresh.add(e.type, h->itemData.data + o + fdaHeaderSize, e.length);
      o += fdaHeaderSize + e.length;
    }
  }
  lock.release();
  return fndeReplaceHitData(foundToken(findId, hitId), fresh.bytes);
}

namespace {

// Removes the hits and then tells the find window, with no lock held.
void removeHits(uint32_t findId, const std::vector<uint32_t>& hitIds) {
  uint32_t windowId = 0;
  {
    heldContext c(findId);
    if (!c.store()) return;
    windowId = c.get()->windowId;
    c.store()->remove(hitIds);
  }
  for (uint32_t id : hitIds) fndeRun().removeToken(windowId, foundToken(findId, id));
}

}  // namespace

statusCode fndeRemoveCatalogHits(uint32_t findId, uint32_t catId) {
  std::vector<uint32_t> ids;
  {
    heldContext c(findId);
    if (!c.store()) return stNoHit;
    for (const foundItem& h : c.store()->list)
      if (h.catalogId == catId) ids.push_back(h.hitId);
  }
  removeHits(findId, ids);
  return stOk;
}

statusCode fndeRemoveHit(uint32_t findId, const Token& t) {
  if (t.kind == tokenKindCatalog) return fndeRemoveCatalogHits(findId, t.id2);
  uint32_t hitId = tokenNoId;
  if (t.kind == tokenKindFoundItem) {
    if (findId == tokenNoId) findId = t.id2;
    hitId = t.id3;
  } else if (t.kind == tokenKindItem) {
    hitId = fndeHitIdOfToken(findId, t);
  } else {
    return -1;
  }
  {
    heldContext c(findId);
    if (!c.hit(hitId)) return -1;
  }
  removeHits(findId, {hitId});
  return stOk;
}

// ---- the database's table ------------------------------------------------------------------------------------

namespace {

statusCode hitInfoHook(uint32_t findId, uint32_t hit, itemSummary* out) { return fndeGetHitInfo(findId, hit, out); }
statusCode hitRefHook(uint32_t findId, uint32_t hit, Token* out) { return fndeGetHitRef(findId, hit, out); }
statusCode removeHitHook(const Token* t) { return t ? fndeRemoveHit(t->id2, *t) : -1; }
strBlock hitTextHook(const Token* t, uint16_t tag) { return t ? fndeGetHitText(t->id2, t->id3, tag) : strBlock{}; }
uint32_t hitLabelHook(const Token* t) { return (tokenItemFlags(t) & itemFlagLabelMask) >> itemFlagLabelShift; }

}  // namespace

void fndeRegisterHooks() {
  dbFindHooks f{};
  f.hitData = fndeGetHitData;
  f.itemFlags = tokenItemFlags;
  f.hitInfo = hitInfoHook;
  f.hitRef = hitRefHook;
  f.setHitInfo = fndeSetHitInfo;
  f.setHitData = fndeSetHitData;
  f.removeHit = removeHitHook;
  f.hitText = hitTextHook;
  f.hitColorLabel = hitLabelHook;
  f.columnValue = fndeColumnValue;
  f.setHitValue = fndeSetHitValue;
  dbSetFindHooks(&f);
}
