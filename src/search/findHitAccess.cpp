// Found items by their tokens: look-ups, the hit's data entries and tagged
// values, refreshing and removing hits, and the database's table of them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/appEvents.h"
#include "core/log.h"
#include "core/stringStores.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemIptc.h"
#include "database/dbItems.h"
#include "database/dbTokenParents.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "search/findEngine.h"
#include "search/findHits.h"

namespace {

// One code covers both an unknown find and a missing hit, so callers cannot tell the two apart.
constexpr statusCode stNoHit = 22002;
constexpr uint32_t entryTagged = 0x10008;
constexpr uint32_t entryIptc = 0x10005;
constexpr uint32_t entryExif = 0x10006;

// The context of a find, locked for a scope.
class heldContext {
 public:
  // When the find is unknown, c_ stays null and store() and hit() answer null as well, so a method
  // need only test the pointer it is about to use. fndeSetHitTaggedText takes a second hold on a
  // context it already holds, so holds must be able to nest on one thread.
  explicit heldContext(uint32_t findId) {
    if (fndeGetFindCtx(findId, &c_) != stOk) c_ = nullptr;
  }
  ~heldContext() {
    if (c_) fndeReleaseFindCtx(c_);
  }
  // A copy would release the same hold a second time.
  heldContext(const heldContext&) = delete;
  heldContext& operator=(const heldContext&) = delete;
  findContext* get() const { return c_; }
  // Null for an unknown find and also for a find without a hit store. This pointer and the one
  // from hit() are good only while this object lives; whatever must outlast the hold has to be
  // copied.
  findHitStore* store() const { return c_ ? c_->hits : nullptr; }
  foundItem* hit(uint32_t hitId) const { return c_ && c_->hits ? c_->hits->find(hitId) : nullptr; }

 private:
  findContext* c_ = nullptr;
};

// In a found-item token id2 is the find and id3 the hit; id1 carries no folder.
Token foundToken(uint32_t findId, uint32_t hitId) { return Token{tokenKindFoundItem, tokenNoId, findId, hitId, 0}; }

// The token of the catalog or item that the hit stands for. The status of the folder look-up is
// ignored, so a reference comes back even when that look-up fails.
Token referenceOf(const foundItem& h) {
  uint32_t folder = 0;
  dbCatParentFolder(h.catalogId, &folder);
  if (h.kind == tokenKindCatalog) return Token{tokenKindCatalog, folder, h.catalogId, tokenNoId, 0};
  return Token{tokenKindItem, folder, h.catalogId, h.item.itemId, 0};
}

}  // namespace

// ---- look-ups ------------------------------------------------------------------------------------------

uint32_t fndeHitIdOfToken(uint32_t findId, const Token& t) {
  // The hit id is taken from the token without checking that the hit still exists; the caller
  // learns that at its next look-up.
  if (t.kind == tokenKindFoundItem) return t.id2 == findId ? t.id3 : tokenNoId;
  if (t.kind != tokenKindItem && t.kind != tokenKindCatalog) return tokenNoId;
  heldContext c(findId);
  if (!c.store()) return tokenNoId;
  // Catalog hits are keyed with tokenNoId in the item's place, so they cannot be mistaken for an
  // item of that catalog.
  const uint32_t item = t.kind == tokenKindCatalog ? tokenNoId : t.id3;
  // One item can be in the list more than once, for instance when a find was given both a folder
  // and its sub-folder. An item token reaches just the one hit that this index holds for it.
  const auto it = c.store()->lowestHit.find(fndeHitKey(t.id2, item));
  if (it == c.store()->lowestHit.end()) return tokenNoId;
  if (t.kind == tokenKindCatalog) {
    // A catalog token names the catalog in its folder.
    uint32_t folder = 0;
    if (dbCatParentFolder(t.id2, &folder) != stOk || folder != t.id1) return tokenNoId;
  }
  return it->second;
}

// Returns a copy because the record may change or vanish once the hold ends. A missing hit gives
// an empty record, which callers recognise by its kind of 0.
foundItem fndeGetHit(uint32_t findId, uint32_t hitId) {
  heldContext c(findId);
  const foundItem* h = c.hit(hitId);
  return h ? *h : foundItem{};
}

statusCode fndeGetHitRef(uint32_t findId, uint32_t hitId, Token* out) {
  heldContext c(findId);
  const foundItem* h = c.hit(hitId);
  if (!h || !out) return stNoHit;
  // Only the kind and the three ids are written; the last member of *out keeps what the caller had
  // there.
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
    // The log gets stNoHit while the caller gets stNotFound, unlike fndeGetHitRef, which answers
    // stNoHit.
    logErr(stNoHit, LOGSRC, __LINE__, findId, hitId);
    return stNotFound;
  }
  // Filled by position, so this list depends on the member order of itemSummary. The label is cut
  // out of the flag bits and also stays in the flags.
  itemSummary s{h->catalogId, h->item.itemId, h->item.parentId, h->item.flags, h->item.size,
                (h->item.flags & itemFlagLabelMask) >> itemFlagLabelShift, h->item.created, h->item.modified,
                h->item.creator, h->item.typeCode};
  // For a catalog hit the size is the catalog's capacity. If the catalog has no header in memory,
  // the values kept in the hit are answered instead.
  if (h->kind == tokenKindCatalog) {
    // The catalog's values of now.
    if (const CatHeader* cat = dbGetCatPtr(h->catalogId)) {
      s.size = cat->capacity;
      s.created = cat->created;
      s.modified = cat->modified;
    }
    // A catalog is reported under item id 0, its root, and not under the tokenNoId that its
    // reference token carries.
    s.itemId = 0;
  }
  *out = s;
  return stOk;
}

// One hold serves the whole batch, and sizes must have room for n values. Missing hits and catalog
// hits get -1, which keeps them apart from a file of 0 bytes.
void fndeGetHitSizes(uint32_t findId, const uint32_t* hits, uint64_t n, int64_t* sizes) {
  heldContext c(findId);
  for (uint64_t i = 0; i < n; ++i) {
    const foundItem* h = c.hit(hits[i]);
    sizes[i] = h && h->kind != tokenKindCatalog ? int64_t(h->item.size) : -1;
  }
}

statusCode fndeSetHitInfo(uint32_t findId, uint32_t hitId, const itemSummary& in) {
  heldContext c(findId);
  foundItem* h = c.hit(hitId);
  if (!h || h->kind != tokenKindItem) {
    logErr(stNoHit, LOGSRC, __LINE__, findId, hitId);
    return stNoHit;
  }
  // Only the catalog id and the item record are replaced; kind, depth and data entries stay. The
  // lowestHit index is not touched either: fndeRefreshHit passes the record it read under the
  // hit's own ids, so the key remains the same.
  h->catalogId = in.catalogId;
  // itemInfo orders its members differently from itemSummary, with the size before the flags. The
  // separate label in `in` is not read, because the label bits are already part of the flags.
  h->item = itemInfo{in.itemId, in.parentId, in.size, in.flags, in.typeCode, in.creator, in.created, in.modified};
  return stOk;
}

DA fndeHitTokens(uint32_t findId) {
  DA out{};
  heldContext c(findId);
  // An unknown find gives a zeroed array with nothing allocated, whereas a find without hits gives
  // an allocated array with a count of 0. The caller frees the result with memFreeDA.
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

// The range is half open: with 10 and 13 the tokens of hits 10, 11 and 12 come back, as far as
// these still exist. Ids of removed hits simply leave gaps.
DA fndeHitTokensBetween(uint32_t findId, uint32_t firstHitId, uint32_t endHitId) {
  DA out{};
  heldContext c(findId);
  if (!c.get() || firstHitId >= endHitId) return out;
  const std::vector<foundItem>* list = c.store() ? &c.store()->list : nullptr;
  if (!list) return out;
  // The binary searches need the list in ascending order of hit id. Code that adds hits or
  // reorders the list must keep that order, or hits would be left out here.
  const auto byId = [](const foundItem& h, uint32_t id) { return h.hitId < id; };
  const auto from = std::lower_bound(list->begin(), list->end(), firstHitId, byId);
  const auto to = std::lower_bound(from, list->end(), endHitId, byId);
  if (memInitDA(&out, sizeof(Token), uint64_t(to - from) + 1, false) != stOk) {
    logErr(stNoMemory, LOGSRC, __LINE__);
    return out;
  }
  for (auto it = from; it != to; ++it) {
    const Token t = foundToken(findId, it->hitId);
    memAppendDA(&out, &t);
  }
  return out;
}

// Catalog hits answer 0 silently, while a hit that is gone also answers 0 but is logged.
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

// The token's kind is not checked: id2 and id3 are read as find and hit, so only a found-item
// token makes sense here.
bool fndeHitIsAudioCDTrack(const Token& t) {
  const foundItem h = fndeGetHit(t.id2, t.id3);
  if (h.kind != tokenKindItem || h.item.itemId == tokenNoId || h.item.itemId == 0) return false;
  const int32_t kind = dbCatKind(h.catalogId);
  return (kind == 5 || kind == 11) && h.item.typeCode == itemTypeCdTrack;
}

// ---- data entries and tagged values ------------------------------------------------------------------------

statusCode fndeGetHitData(uint32_t findId, uint32_t hitId, uint32_t type, uint8_t** copy, uint32_t* length) {
  // Both results are cleared before anything can fail, so a caller may free *copy whatever the
  // status. Either pointer may be null, for instance to ask for the length alone.
  if (copy) *copy = nullptr;
  if (length) *length = 0;
  heldContext c(findId);
  if (!c.store()) return stNoHit;
  uint32_t n = 0;
  // The block belongs to the store and can be replaced by setEntries, so the bytes are copied
  // while the context is still held.
  const uint8_t* block = c.store()->entries(hitId, &n);
  const uint8_t* d = nullptr;
  uint32_t len = 0;
  if (!block || !fndeEntryIn(block, n, type, &d, &len)) return stNoHit;
  if (copy) {
    *copy = static_cast<uint8_t*>(std::malloc(len ? len : 1));
    // An empty entry still gets one byte of memory, so a null pointer at this point means that
    // memory ran out and not that the entry is empty. The length then stays 0.
    if (!*copy) return stNoMemory;
    if (len) std::memcpy(*copy, d, len);
  }
  if (length) *length = len;
  return stOk;
}

// Wraps the value as a block with one entry and merges it into the hit's present block. The hold
// spans the read and the store, so another thread's change cannot be lost between them.
statusCode fndeSetHitData(uint32_t findId, uint32_t hitId, uint32_t type, const uint8_t* data, uint32_t length) {
  heldContext c(findId);
  if (!c.hit(hitId)) return stNoHit;
  findHitEntries fresh;
  fresh.add(type, data, length);
  uint32_t n = 0;
  const uint8_t* block = c.store()->entries(hitId, &n);
  // The merged block is complete before setEntries replaces the old one that `block` points into.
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
  // The list needs at least one 4-byte head. memFindTLV can locate a tag whose stated length runs
  // past the end of the list, hence the extra bound on the value before it is copied.
  const bool found = n >= 4 && memFindTLV(list, n, tag, &d, &len) == stOk &&
                     d + len <= list + n;
  if (found) out->assign(reinterpret_cast<const char*>(d), len);
  std::free(list);
  return found;
}

}  // namespace

// With *buffer null the memory is allocated here and the caller frees it; otherwise the caller's
// own buffer is filled. *length is the cap on entry and the copied size on return: a 10-byte value
// with *length 4 gives 4 bytes, and with 0 all 10, so a caller's own buffer must then hold the
// whole value.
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

// A missing hit, a missing tag and an empty value all give the same empty text.
strBlock fndeGetHitText(uint32_t findId, uint32_t hitId, uint16_t tag) {
  std::string v;
  if (!taggedValue(findId, hitId, tag, &v)) return strFromView(u"");
  return strFromUtf8(v);
}

// Tells whether the hit has a value whose tag lies between lowest and highest, both included.
bool fndeFindHitTag(uint32_t findId, uint32_t hitId, uint16_t lowest, uint16_t highest) {
  uint8_t* list = nullptr;
  uint32_t n = 0;
  if (fndeGetHitData(findId, hitId, entryTagged, &list, &n) != stOk) return false;
  bool found = false;
  // The 64-bit offset keeps the sums below from wrapping, whatever length the list has.
  for (uint64_t at = 0; at + 4 <= n;) {
    uint32_t head = 0;
    std::memcpy(&head, list + at, 4);
    // The head is one 32-bit word in the machine's byte order, with the tag in the upper half and
    // the length in the lower. 0x00150003 is tag 21 with 3 bytes, so the next head lies 7 bytes
    // further on, without padding.
    const uint16_t tag = uint16_t(head >> 16), len = uint16_t(head);
    // A value that runs past the list ends the search before its tag is compared, which matches
    // taggedValue treating it as absent.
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

statusCode fndeGetHitArray(uint32_t findId, uint32_t hitId, uint16_t tag, DA* out, uint32_t elementSize) {
  // Tested first because the element size is a divisor below.
  if (elementSize == 0) return -2;
  std::string v;
  if (!out || !taggedValue(findId, hitId, tag, &v)) return stNoHit;
  // An empty value counts as success but leaves *out as the caller passed it, so the caller should
  // have initialised it.
  if (v.empty()) return stOk;
  // Bytes that do not fill an element are dropped: 10 bytes with elements of 4 give a count of 2.
  // A value shorter than one element gives an allocated array with a count of 0.
  const uint64_t count = v.size() / elementSize;
  DA a{};
  if (const statusCode st = memInitDA(&a, elementSize, count ? count : 1, false); st != stOk) return st;
  std::memcpy(a.data, v.data(), count * elementSize);
  a.count = count;
  *out = a;
  return stOk;
}

statusCode fndeSetHitExif(uint32_t findId, uint32_t hitId, const uint8_t* data, uint32_t length) {
  return fndeSetHitData(findId, hitId, entryExif, data, length);
}

statusCode fndeSetHitTaggedText(uint32_t findId, uint32_t hitId, uint16_t tag, const strBlock& text) {
  // Held from the read of the old list to the store of the new one, so that no other thread can
  // change the list in between. The data calls inside take their own nested holds.
  heldContext c(findId);
  foundItem* h = c.hit(hitId);
  if (!h) return stNoHit;
  std::string old;
  {
    uint8_t* d = nullptr;
    uint32_t n = 0;
    if (fndeGetHitData(findId, hitId, entryTagged, &d, &n) == stOk) old.assign(reinterpret_cast<const char*>(d), n);
    std::free(d);
  }
  TLVBuffer list{};
  // The buffer must take the old list whole; small lists start with room for 127 bytes.
  list.capacity = std::max<uint64_t>(old.size(), 127);
  list.data = static_cast<uint8_t*>(std::calloc(list.capacity, 1));
  if (!list.data) return stNoMemory;
  std::memcpy(list.data, old.data(), old.size());
  list.used = old.size();
  // The old value goes before the new one is appended, because readers take the first value of a
  // tag. An empty text stops after this step, which is how a tag is removed.
  memDeleteTLV(&list, tag);
  statusCode st = strLength(text) ? strAppendTLV(text, &list, tag) : statusCode{stOk};
  if (st == stOk) st = fndeSetHitData(findId, hitId, entryTagged, list.data, uint32_t(list.used));
  std::free(list.data);
  if (st == stOk) h->item.flags |= itemFlagTagged;
  return st;
}

// ---- the hit's record ---------------------------------------------------------------------------------------

namespace {

// The item hit behind a found-item token (a copy), or none (logged).
bool itemHitOf(const Token* t, foundItem* out, bool logMissing) {
  // Only a hit that is gone is logged. A catalog hit answers false without a log line, and *out
  // then still holds its record.
  if (!t || t->kind != tokenKindFoundItem) return false;
  *out = fndeGetHit(t->id2, t->id3);
  if (!out->kind && logMissing) logErr(stNoHit, LOGSRC, __LINE__, t->id2, t->id3);
  return out->kind == tokenKindItem;
}

// The flags the four tests read: those of the record given, else the hit's;
// none for catalog hits and item id 0.
bool testedFlags(const Token& t, const foundItem* given, uint32_t* flags) {
  foundItem h{};
  // A record handed in spares the look-up and the hold, which helps callers that already have the
  // hit.
  if (given) h = *given;
  else if (!itemHitOf(&t, &h, false)) return false;
  if (h.kind != tokenKindItem || h.item.itemId == 0) return false;
  *flags = h.item.flags;
  return true;
}

}  // namespace

uint32_t fndeHitParentId(const Token* t) {
  foundItem h{};
  return itemHitOf(t, &h, true) ? h.item.parentId : tokenNoId;
}

int32_t fndeHitDepth(const Token* t) {
  foundItem h{};
  return itemHitOf(t, &h, true) ? int32_t(h.depth) : -1;
}

// Replaces the whole flag word, label bits included, so a caller that changes one flag has to pass
// the others along.
statusCode fndeSetHitFlags(const Token* t, uint32_t flags) {
  if (!t || t->kind != tokenKindFoundItem) return stNoHit;
  heldContext c(t->id2);
  foundItem* h = c.hit(t->id3);
  if (!h || h->kind != tokenKindItem) return stNoHit;
  h->item.flags = flags;
  return stOk;
}

bool fndeHitHasTaggedValues(const Token& t, const foundItem* hit) {
  uint32_t f = 0;
  return testedFlags(t, hit, &f) && (f & itemFlagTagged);
}
bool fndeHitIsFolder(const Token& t, const foundItem* hit) {
  uint32_t f = 0;
  return testedFlags(t, hit, &f) && (f & itemFlagFolder);
}
bool fndeHitIsArchive(const Token& t) {
  uint32_t f = 0;
  return testedFlags(t, nullptr, &f) && (f & itemFlagArchive);
}
bool fndeHitInArchive(const Token& t) {
  uint32_t f = 0;
  // An archive that itself lies inside another archive answers false here and true in
  // fndeHitIsArchive.
  return testedFlags(t, nullptr, &f) && (f & itemFlagInArchive) && !(f & itemFlagArchive);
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

// Brings an item hit up to date with its catalog: first the record, then the data entries. A
// catalog reference has nothing to refresh and answers stOk.
statusCode fndeRefreshHit(uint32_t findId, const Token& t) {
  const uint32_t hitId = fndeHitIdOfToken(findId, t);
  if (hitId == tokenNoId) return -1;
  Token ref = t;
  // An item token is already the reference; only a found-item token has to be resolved.
  if (t.kind == tokenKindFoundItem && fndeGetHitRef(findId, hitId, &ref) != stOk) return -1;
  if (ref.kind != tokenKindItem) return stOk;
  itemSummary s{};
  // If the catalog no longer has the item's record, the hit keeps the one it has.
  if (dbItemRecord(ref.id2, ref.id3, &s) == stOk) fndeSetHitInfo(findId, hitId, s);
  // The item's entries as its catalog holds them now; 6 and 68 are the hit's own.
  dbCatReadLock lock;
  CatHeader* h = nullptr;
  // Without access to the catalog's items the hit's entries stay as they are, and the call still
  // counts as a success.
  if (dbCatItemsShared(ref.id2, lock, &h) != stOk || !h) {
    logMsg(logNormal, "Catalog (ID/index) NOT found!", ref.id2, -1, LOGSRC, __LINE__);
    return stOk;
  }
  findHitEntries fresh;
  int64_t at = 0;
  if (memFindFDA(&h->itemData, ref.id3, fdaAnyType, &at) == stOk) {
    // An item's entries lie next to each other, so the walk starts at the position found and ends
    // at the first entry with another id.
    for (uint64_t o = uint64_t(at); o + fdaHeaderSize <= h->itemData.used;) {
      fdaEntry e;
      // Entries have variable lengths, so a header can start at any address; copying it avoids an
      // unaligned read.
      std::memcpy(&e, h->itemData.data + o, sizeof e);
      // The loop condition guarantees room for the header, so this subtraction cannot go below
      // zero. An entry that claims more bytes than remain ends the walk.
      if (e.id != ref.id3 || e.length > h->itemData.used - o - fdaHeaderSize) break;
      fresh.add(e.type, h->itemData.data + o + fdaHeaderSize, e.length);
      o += fdaHeaderSize + e.length;
    }
  }
  // The catalog lock is given up before fndeReplaceHitData takes the find's context, so this
  // method does not hold both at once.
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
    // Read while the context is held, since the notices below go out after it is released.
    windowId = c.get()->windowId;
    c.store()->remove(hitIds);
  }
  for (uint32_t id : hitIds) fndeRun().removeToken(windowId, foundToken(findId, id));
}

}  // namespace

statusCode fndeRemoveCatalogHits(uint32_t findId, uint32_t catId) {
  // The ids are collected first, because removing hits during the loop would change the list it
  // walks. They come in list order, which is ascending.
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
  // A catalog token removes every hit from that catalog, item hits included, and succeeds even
  // when there are none.
  if (t.kind == tokenKindCatalog) return fndeRemoveCatalogHits(findId, t.id2);
  uint32_t hitId = tokenNoId;
  if (t.kind == tokenKindFoundItem) {
    // A caller that does not know the find passes tokenNoId, and the token then supplies it.
    if (findId == tokenNoId) findId = t.id2;
    hitId = t.id3;
  } else if (t.kind == tokenKindItem) {
    hitId = fndeHitIdOfToken(findId, t);
  } else {
    return -1;
  }
  {
    heldContext c(findId);
    // A hit that is already gone is answered with -1, and the window gets no notice about it.
    if (!c.hit(hitId)) return -1;
  }
  removeHits(findId, {hitId});
  return stOk;
}

// ---- labels, ratings and values -----------------------------------------------------------------------------

namespace {

// A copy of the hit's entry of the type (false when it has none).
bool hitEntry(uint32_t findId, uint32_t hitId, uint32_t type, std::string* out) {
  uint8_t* d = nullptr;
  uint32_t n = 0;
  if (fndeGetHitData(findId, hitId, type, &d, &n) != stOk) return false;
  out->assign(reinterpret_cast<const char*>(d), n);
  std::free(d);
  return true;
}

// Reads four bytes with the highest first: 00 00 01 02 gives 258. The 64-bit result keeps a stored
// 0xFFFFFFFF apart from the -1 that marks a record too short for the field.
int64_t be32At(const std::string& r, size_t at) {
  if (r.size() < at + 4) return -1;
  const auto* b = reinterpret_cast<const uint8_t*>(r.data()) + at;
  return int64_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
}

void announce(const Token& t) {
  // The message takes a pointer to a modifiable token, so it gets a copy and not the caller's
  // constant one.
  Token c = t;
  shellUp().postMessage(appEventObjectChanged, &c, 1);
}

// A hit's record and entries as they were before a write.
struct hitBefore {
  // Stays false when the hit was not there to copy, and putHitBack then does nothing.
  bool taken = false;
  foundItem record{};
  std::string entries;
};

hitBefore takeHit(uint32_t findId, uint32_t hitId) {
  hitBefore b;
  heldContext c(findId);
  if (const foundItem* h = c.hit(hitId)) {
    b.taken = true;
    b.record = *h;
    uint32_t n = 0;
    const uint8_t* d = c.store()->entries(hitId, &n);
    if (d) b.entries.assign(reinterpret_cast<const char*>(d), n);
  }
  return b;
}

void putHitBack(uint32_t findId, uint32_t hitId, const hitBefore& b) {
  heldContext c(findId);
  foundItem* h = c.hit(hitId);
  if (!b.taken || !h) return;
  *h = b.record;
  c.store()->setEntries(hitId, b.entries);
}

// The steps every write through a found item shares: the hit's item
// reference (the token itself when it has none); only an item reference is
// written (0 otherwise), and not when its catalog is read-only (22102, the
// hit untouched); the hit's own copy changed first (`hit`), then the
// catalog item (`item`) and the change announced. When the catalog item
// refuses the change, the hit is put back as it was and the failure is the
// answer: the result list never shows a value its item lacks.
template <typename HitChange, typename ItemChange>
statusCode writeViaHit(const Token* t, HitChange hit, ItemChange item) {
  if (!t || t->kind != tokenKindFoundItem) return stFail;
  Token ref{};
  // If the hit is gone, the found-item token stands in for the reference. Its kind is not that of
  // an item, so the next line answers stOk with nothing written.
  if (fndeGetHitRef(t->id2, t->id3, &ref) != stOk) ref = *t;
  if (ref.kind != tokenKindItem) return stOk;
  // A catalog whose file cannot be written keeps its items as they are, and
  // so does the hit that stands for one of them.
  if (dbTokenIsReadOnly(ref)) return stAccessDenied;
  // Must come before the change to the hit, as this copy is the only source for undoing it.
  const hitBefore before = takeHit(t->id2, t->id3);
  statusCode st = hit(t->id2, t->id3);
  // Nothing is put back here, so a hit change has to leave the hit alone when it fails.
  // changeHitIptc does so by working on a copy that it stores only after success.
  if (st != stOk) return st;
  st = item(ref);
  if (st != stOk) {
    putHitBack(t->id2, t->id3, before);
    return st;
  }
  announce(ref);
  return stOk;
}

// Changes the hit's IPTC record in place (a new empty one first when the
// hit has none) and stores it.
template <typename Change>
statusCode changeHitIptc(uint32_t findId, uint32_t hitId, Change change) {
  std::string rec;
  DA record{};
  if (hitEntry(findId, hitId, entryIptc, &rec)) {
    memInitDA(&record, 1, rec.size() ? rec.size() : 1, false);
    if (record.data) {
      std::memcpy(record.data, rec.data(), rec.size());
      record.count = rec.size();
    }
  } else if (!fndeGetHit(findId, hitId).kind) {
    return stNoHit;
  } else if (const statusCode st = dbImageReaders().iptcNewRecord(&record); st != stOk) {
    return st;
  }
  statusCode st = change(&record);
  // The pointer and count are read after the change, because the change may have swapped in a
  // record of another size, as fndeSetIptcTextViaHit does.
  if (st == stOk) st = fndeSetHitData(findId, hitId, entryIptc, record.data, uint32_t(record.count));
  memFreeDA(&record);
  if (st == stOk) {
    heldContext c(findId);
    // The flag is set only once the record is stored, and the hit is looked up afresh because it
    // may have been removed since.
    if (foundItem* h = c.hit(hitId)) h->item.flags |= itemFlagMetadata;
  }
  return st;
}

}  // namespace

uint32_t fndeHitLabel(const Token* t) {
  if (!t || t->kind != tokenKindFoundItem) return 0;
  const foundItem h = fndeGetHit(t->id2, t->id3);
  // A catalog hit's label is read from the database now, while an item hit answers from the flags
  // in its own copy.
  if (h.kind == tokenKindCatalog) return dbTokenLabel(referenceOf(h));
  if (h.kind != tokenKindItem) return 0;
  return (h.item.flags & itemFlagLabelMask) >> itemFlagLabelShift;
}

int32_t fndeGetHitRating(const Token* t) {
  std::string rec;
  if (!t || t->kind != tokenKindFoundItem || !hitEntry(t->id2, t->id3, entryIptc, &rec)) return -1;
  return dbIptcRecordRating(reinterpret_cast<const uint8_t*>(rec.data()), uint32_t(rec.size()));
}

uint32_t fndeHitInt(const Token* t, uint32_t fieldId) {
  constexpr uint32_t none = 0xFFFFFFFFu;
  if (!t) return none;
  Token c = *t;
  // Catalogs and catalog folders are answered by the database before the kind is tested, so for
  // them the token need not be a found item.
  const Token n = tokenNormalize(c, false);
  if (n.kind == tokenKindCatFolder || n.kind == tokenKindCatalog) return dbTokenInt(n, fieldId);
  if (t->kind != tokenKindFoundItem) return none;
  const uint32_t findId = t->id2, hitId = t->id3;
  std::string rec;
  switch (fieldId) {
    case 2117:
    case 2118:
    case 2119: {
      if (!hitEntry(findId, hitId, entryIptc, &rec)) return none;
      const int64_t d = dbIptcRecordDate(reinterpret_cast<const uint8_t*>(rec.data()), uint32_t(rec.size()));
      return d < 0 ? none : uint32_t(d);
    }
    case 3105:
    case 3106:
    case 3107: {
      if (!hitEntry(findId, hitId, entryExif, &rec)) return none;
      // Three consecutive 4-byte fields: 3105 is read at offset 20, 3106 at 24 and 3107 at 28.
      const int64_t d = be32At(rec, 20 + 4 * (fieldId - 3105));
      return d < 0 ? none : uint32_t(d);
    }
    case 4058: {
      if (!hitEntry(findId, hitId, entryExif, &rec)) return none;
      // Takes the first date that is not 0, in the order of fields 3106, 3107 and 3105. A record
      // that ends before an offset it gets to answers none at once: with 28 bytes and a 0 at
      // offset 24, the value at 20 is not reached.
      for (size_t at : {24u, 28u, 20u}) {
        const int64_t d = be32At(rec, at);
        if (d < 0) return none;
        if (d != 0) return uint32_t(d);
      }
      return 0;
    }
    case 116:
    case 118: {
      const foundItem h = fndeGetHit(findId, hitId);
      if (!h.kind) return none;
      return fieldId == 116 ? h.item.created : h.item.modified;
    }
    default:
      return none;
  }
}

statusCode fndeSetRatingViaHit(const Token* t, int32_t rating) {
  // Clamped to 0 to 5, so 7 is written as 5, and the -1 that fndeGetHitRating gives for a hit
  // without a record is written as 0.
  const int32_t r = rating < 0 ? 0 : rating > 5 ? 5 : rating;
  return writeViaHit(
      t,
      [&](uint32_t findId, uint32_t hitId) {
        return changeHitIptc(findId, hitId, [&](DA* rec) {
          return dbImageReaders().iptcSetRating(rec->data, uint32_t(rec->count), r);
        });
      },
      [&](const Token& ref) { return dbSetItemIptc(ref.id2, ref.id3, r); });
}

statusCode fndeSetDateViaHit(const Token* t, uint32_t date) {
  return writeViaHit(
      t,
      [&](uint32_t findId, uint32_t hitId) {
        return changeHitIptc(findId, hitId, [&](DA* rec) {
          return dbIptcRecordSetDate(rec->data, uint32_t(rec->count), date);
        });
      },
      [&](const Token& ref) { return dbSetItemIptcField(ref.id2, ref.id3, date); });
}

statusCode fndeSetIptcTextViaHit(const Token* t, uint32_t fieldId, strBlock text) {
  if (!t || t->kind != tokenKindFoundItem) {
    // This method uses up the text it is given: every way out frees it if it is temporary, and the
    // database calls get duplicates of their own.
    strFreeIfTemp(&text);
    return stFail;
  }
  if (fieldId == 2199) {
    // The metadata text: each of its elements through the found item again.
    const statusCode st = dbApplyTextToToken(t, strDuplicateTemp(text));
    strFreeIfTemp(&text);
    return st;
  }
  // Some fields are kept as tagged values and not in the IPTC record: 2141 and 2142 become tags 21
  // and 22, and 2170 to 2177 become tags 11 to 18. A tag of 0 means the field goes into the
  // record.
  uint16_t tag = 0;
  if (fieldId == 2141 || fieldId == 2142) tag = uint16_t(fieldId - 2120);
  if (fieldId >= 2170 && fieldId <= 2177) tag = uint16_t(fieldId - 2159);
  const statusCode st = writeViaHit(
      t,
      [&](uint32_t findId, uint32_t hitId) {
        if (tag) return fndeSetHitTaggedText(findId, hitId, tag, text);
        return changeHitIptc(findId, hitId, [&](DA* rec) {
          // A new text can change the record's length, so a second record is built. The old one is
          // freed only after that succeeded, and changeHitIptc frees whichever is left in rec.
          DA built{};
          statusCode s = dbIptcRecordWithText(rec->data, uint32_t(rec->count), fieldId, text, &built);
          if (s == stOk) {
            memFreeDA(rec);
            *rec = built;
          }
          return s;
        });
      },
      [&](const Token& ref) { return dbSetItemIptcText(ref.id2, ref.id3, fieldId, strDuplicateTemp(text)); });
  strFreeIfTemp(&text);
  return st;
}

// Works in the opposite order to writeViaHit: the catalog is written first and the hit's copy only
// after that succeeds, so there is nothing to put back. Only the low four bits of the label count,
// so 18 is written as 2.
statusCode fndeSetLabelViaHit(const Token* t, uint32_t label) {
  if (!t || t->kind != tokenKindFoundItem) return stFail;
  Token ref{};
  if (fndeGetHitRef(t->id2, t->id3, &ref) != stOk) return stOk;
  if (ref.kind == tokenKindCatalog) {
    const statusCode st = dbSetTokenValue(ref, label & 15, true);
    if (st == stOk) announce(ref);
    return st;
  }
  if (ref.kind != tokenKindItem) return stOk;
  if (!fndeGetHit(t->id2, t->id3).kind) return stNoHit;
  const statusCode st = dbSetTokenValue(ref, label & 15, true);
  if (st != stOk) return st;
  {
    heldContext c(t->id2);
    // The hit may have been removed while the catalog was written; the label then stands in the
    // catalog alone.
    if (foundItem* h = c.hit(t->id3))
      h->item.flags = (h->item.flags & ~uint32_t(itemFlagLabelMask)) | ((label & 15) << itemFlagLabelShift);
  }
  announce(ref);
  // Both tokens are announced because the same item can be shown as a catalog item and as a hit.
  announce(*t);
  return stOk;
}

// ---- the database's table ------------------------------------------------------------------------------------

namespace {

statusCode hitInfoHook(uint32_t findId, uint32_t hit, itemSummary* out) { return fndeGetHitInfo(findId, hit, out); }
statusCode hitRefHook(uint32_t findId, uint32_t hit, Token* out) { return fndeGetHitRef(findId, hit, out); }
statusCode removeHitHook(const Token* t) { return t ? fndeRemoveHit(t->id2, *t) : -1; }
strBlock hitTextHook(const Token* t, uint16_t tag) { return t ? fndeGetHitText(t->id2, t->id3, tag) : strBlock{}; }
statusCode setFoundIptcTextHook(const Token* t, uint32_t code, strBlock text) { return fndeSetIptcTextViaHit(t, code, text); }
// The token engine's depth counts the folder levels of the folder that is or
// holds the item; the hit's depth counts the item with its parent folders.
int32_t tokenDepthHook(const Token* t) {
  foundItem h{};
  if (!t || t->kind != tokenKindFoundItem) return -1;
  h = fndeGetHit(t->id2, t->id3);
  if (h.kind != tokenKindItem) return -1;
  const int32_t d = h.depth;
  // A file at hit depth 3 gives 2, a folder at depth 3 stays 3, and a depth of 0 is not lowered to
  // -1, which would read as no item.
  return (h.item.flags & itemFlagFolder) || d == 0 ? d : d - 1;
}

}  // namespace

void fndeRegisterHooks() {
  // Zeroed first, so a hook that is not assigned below is null and not a stray pointer.
  dbFindHooks f{};
  f.hitData = fndeGetHitData;
  f.itemFlags = tokenItemFlags;
  f.hitInfo = hitInfoHook;
  f.hitSizes = fndeGetHitSizes;
  f.hitRef = hitRefHook;
  f.setHitInfo = fndeSetHitInfo;
  f.setHitData = fndeSetHitData;
  f.removeHit = removeHitHook;
  f.hitText = hitTextHook;
  f.hitColorLabel = fndeHitLabel;
  f.hitInt = fndeHitInt;
  f.hitRating = fndeGetHitRating;
  f.setHitLabel = fndeSetLabelViaHit;
  f.columnValue = fndeColumnValue;
  f.setHitValue = fndeSetHitValue;
  f.hitDepth = tokenDepthHook;
  dbSetFindHooks(&f);
  // The writes of IPTC text, rating and date go through this second table, which is merged with
  // the module hooks already set.
  dbModuleHooks m{};
  m.setFoundIptcText = setFoundIptcTextHook;
  m.setFoundRating = fndeSetRatingViaHit;
  m.setFoundDateCreated = fndeSetDateViaHit;
  dbMergeModuleHooks(m);
}
