// dbItemTree: the walks over a catalog's item tree and the attribute tests.
#include "database/dbItemTree.h"

#include <cstdlib>

#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "system/debug.h"

namespace {

constexpr uint32_t kKindPhoto = 0x6B617465;  // 'kate'
constexpr uint32_t kKindAudio = 0x6C75646F;  // 'ludo'
// Compared with the big-endian word at the start of a media info entry.
constexpr uint32_t kMediaTypeCdTrack = 5;
constexpr uint32_t kAudioTagTracks = 22;     // big-endian u16 of the audio tag record

// Returns null for the two reserved ids and for an id not in the table, which is how the walks
// notice a broken chain. The pointer leads into the item table, so use it only while the caller
// holds its read lock.
const itemInfo* recordOf(CatHeader* h, uint32_t itemId) {
  int64_t i = -1;
  if (itemId == 0 || itemId == dbNoItem || memFindDA(&h->itemTable, itemId, &i) != stOk || i < 0 ||
      static_cast<uint64_t>(i) >= h->itemTable.count)
    return nullptr;
  return static_cast<const itemInfo*>(memAtDA(&h->itemTable, static_cast<uint64_t>(i)));
}

// Steps a parent walk may take: one per item, so a cycle of parent ids ends.
uint64_t walkBound(const CatHeader* h) { return h->itemTable.count; }

// The first id is the folder the catalog lies in, not the item's parent.
Token itemToken(const CatHeader* h, uint32_t itemId) {
  return Token{tokenKindItem, h->parentFolderId, h->catalogId, itemId, 0};
}

// An item token for a found item (tokenNormalize); false for other kinds or
// when it cannot be resolved.
bool asItem(const Token* t, Token* item) {
  if (!t) return false;
  if (t->kind == tokenKindItem) {
    *item = *t;
    return true;
  }
  if (t->kind != tokenKindFoundItem) return false;
  // Normalises a copy, so the caller's token stays as it was.
  Token found = *t;
  *item = tokenNormalize(found, false);
  return item->kind == tokenKindItem;
}

// An entry of length zero counts as absent. The check of used comes first, so an empty store is
// never searched.
bool entryPresent(FDA* store, uint32_t itemId, uint32_t type) {
  uint32_t len = 0;
  uint8_t* data = nullptr;
  return store->used && memGetFDA(store, itemId, type, &len, &data) == stOk && len != 0;
}

// True when any of bytes 48 to 51 is non-zero. The record must reach 52 bytes, or these reads
// would run past its end.
bool hasGpsGroup(FDA* store, uint32_t itemId) {
  uint32_t len = 0;
  uint8_t* rec = nullptr;
  if (!store->used || memGetFDA(store, itemId, ieExif, &len, &rec) != stOk || len < 52) return false;
  return rec[48] | rec[49] | rec[50] | rec[51];
}

}  // namespace

// Initialises *out before the first return, so the caller can free it whatever the status. Relies
// on children standing behind their parent in the table, which lets the scan start there and stop
// early.
statusCode dbListItemChildren(uint32_t catId, uint32_t parentId, DA* out, uint32_t mode) {
  memInitDA(out, sizeof(Token), 30, false);
  if (!dbGetCatPtr(catId)) return 13;
  CatHeader* h = nullptr;
  dbCatReadLock itemsLock;
  statusCode st = dbCatItemsShared(catId, itemsLock, &h);
  if (st != stOk) return st;
  if (mode != childrenAll && mode != childrenFolders) return stOk;
  const uint64_t bound = static_cast<uint32_t>(h->itemCount);
  // The top level has no record with a child count, so the item count serves as the limit and the
  // scan covers the whole table.
  uint64_t start = 0, expected = bound;
  if (parentId != 0) {
    uint32_t index = 0;
    st = ciifID(catId, parentId, &index);
    if (st != stOk) return st;
    // A folder keeps its child count in the type-code word. A folder at index 0 with count 3 and
    // children at indexes 3, 4 and 5 starts at 1 and stops after 5.
    expected = static_cast<const itemInfo*>(memAtDA(&h->itemTable, index))->typeCode;
    start = uint64_t(index) + 1;
  }
  uint64_t found = 0;
  for (uint64_t i = start; i < bound && found < expected; ++i) {
    // The header can promise more items than the table holds. Children found up to that point stay
    // in *out although the call fails.
    if (i >= h->itemTable.count) {
      logErr(stNotFound, LOGSRC, __LINE__, catId, static_cast<int64_t>(i));
      return stFail;
    }
    const auto* r = static_cast<const itemInfo*>(memAtDA(&h->itemTable, i));
    if (r->parentId != parentId) continue;
    // Files are counted before the folder filter, because the stored count includes them; counting
    // only folders would make the scan run on past the last child.
    ++found;
    if (mode == childrenFolders && !(r->flags & itemFlagFolder)) continue;
    Token t = itemToken(h, r->itemId);
    memAppendDA(out, &t);
  }
  return stOk;
}

// Reports stOk even when the token cannot be resolved or the catalog cannot be loaded; the caller
// sees only an empty list.
statusCode dbTokenPathFolders(const Token* t, DA* out) {
  memInitDA(out, sizeof(Token), 15, true);
  Token item{};
  if (!asItem(t, &item)) return stOk;
  CatHeader* h = nullptr;
  dbCatReadLock itemsLock;
  if (dbCatItemsShared(item.id2, itemsLock, &h) != stOk) return stOk;
  const itemInfo* r = recordOf(h, item.id3);
  if (!r || r->parentId == 0 || r->parentId == dbNoItem) return stOk;

  // The chain from the item (when it is a folder) up to the top level (item 0).
  DA chain{};
  memInitDA(&chain, sizeof(uint32_t), 5, true);
  // A folder joins its own chain, which is what puts its subfolders at the end of the result.
  if (r->flags & itemFlagFolder) memAppendDA(&chain, &r->itemId);
  uint32_t parent = r->parentId;
  for (uint64_t steps = 0; parent != 0 && steps < walkBound(h); ++steps) {
    const itemInfo* p = recordOf(h, parent);
    if (!p) break;  // a broken chain ends the walk
    memAppendDA(&chain, &parent);
    parent = p->parentId;
  }
  const uint32_t top = 0;
  memAppendDA(&chain, &top);

  // The chain was gathered from the bottom up, so it is read backwards: for a file in folder 4
  // inside folder 1 it holds 4, 1, 0 and is listed as 0, 1, 4. Each listing requests the shared
  // items again while this function still holds itemsLock, so nested read access must remain
  // possible.
  for (uint64_t i = chain.count; i-- > 0;) {
    DA folders{};
    dbListItemChildren(item.id2, *static_cast<uint32_t*>(memAtDA(&chain, i)), &folders, childrenFolders);
    memAppendDAtoDA(out, &folders);
    memFreeDA(&folders);
  }
  memFreeDA(&chain);
  return stOk;
}

int32_t dbTokenDepth(const Token* t) {
  // A found item answers with the depth its find stored.
  if (t && t->kind == tokenKindFoundItem) {
    // A negative stored depth means there is none to use, and the item is then resolved and walked
    // like any other.
    const int32_t stored = dbFind().hitDepth(t);
    if (stored >= 0) return stored;
  }
  Token item{};
  if (!asItem(t, &item)) return -1;
  CatHeader* h = nullptr;
  dbCatReadLock itemsLock;
  if (dbCatItemsShared(item.id2, itemsLock, &h) != stOk) return 0;
  const itemInfo* r = recordOf(h, item.id3);
  uint32_t at = item.id3;
  // Only folders count as levels, so a file starts at its parent. An unknown item starts at
  // dbNoItem, which skips the loop and gives 0.
  if (item.id3 != 0 && !(r && (r->flags & itemFlagFolder))) at = r ? r->parentId : dbNoItem;
  int32_t depth = 0;
  for (uint64_t steps = 0; at != 0 && at != dbNoItem && steps <= walkBound(h); ++steps) {
    const itemInfo* p = recordOf(h, at);
    if (!p) break;
    ++depth;
    at = p->parentId;
  }
  return depth;
}

// Counts the item itself as well, so a file in a top-level folder has 2 here and 1 in
// dbTokenDepth. A missing parent ends the walk with the levels counted so far.
int32_t dbItemDepth(uint32_t catId, uint32_t itemId) {
  if (itemId == 0 || itemId == dbNoItem) return 0;
  CatHeader* h = nullptr;
  dbCatReadLock itemsLock;
  if (dbCatItemsShared(catId, itemsLock, &h) != stOk) return -1;
  int32_t depth = 0;
  for (uint64_t steps = 0; itemId != 0 && steps <= walkBound(h); ++steps) {
    const itemInfo* r = recordOf(h, itemId);
    if (!r) break;
    ++depth;
    itemId = r->parentId;
  }
  return depth;
}

bool dbItemIsType(uint32_t catId, uint32_t itemId, uint32_t attribute) {
  if (catId == dbNoCatalog) return false;
  CatHeader* h = nullptr;
  dbCatReadLock itemsLock;
  if (dbCatItemsShared(catId, itemsLock, &h) != stOk || itemId == 0 || itemId == dbNoItem) return false;
  FDA* store = &h->itemData;
  // These three are answered from the data store alone; the other attributes need the item's
  // record, looked up below.
  switch (attribute) {
    case attrExif: return entryPresent(store, itemId, ieExif);
    case attrIptc: return entryPresent(store, itemId, ieIptc);
    case attrAudioTags: return entryPresent(store, itemId, ieAudioTags);
    default: break;
  }
  uint32_t index = 0;
  if (ciifID(catId, itemId, &index) != stOk) return false;
  const auto* r = static_cast<const itemInfo*>(memAtDA(&h->itemTable, index));
  const uint32_t f = r->flags;
  switch (attribute) {
    case attrFolder: return f & itemFlagFolder;
    case attrInArchive: {
      if (f & itemFlagInArchive) return true;
      // Starts at the item itself, so an archive counts as well as what lies under it. The walk
      // stops at the top level, at a missing parent or at the step limit, and the answer is then
      // false.
      const itemInfo* at = r;
      for (uint64_t steps = 0; at && steps <= walkBound(h); ++steps) {
        if (at->flags & (itemFlagInArchive | itemFlagArchive)) return true;
        if (at->parentId == 0) break;
        at = recordOf(h, at->parentId);
      }
      return false;
    }
    case attrArchive: return f & itemFlagArchive;
    case attrMetadata: return f & itemFlagMetadata;
    case attrGps: return (f & itemFlagMetadata) && hasGpsGroup(store, itemId);
    case attrCdTrack: return dbItemIsAudioCdTrack(catId, itemId);
    case attrPreview: return f & itemFlagPreview;
    case attrDocText: return f & itemFlagDocText;
    case attrPhotoPreview:
    case attrAudioClip: {
      // Testing the flag first spares items without a preview the call to the BLOB hook.
      if (!(f & itemFlagPreview)) return false;
      Token t = itemToken(h, itemId);
      return dbModules().hasBlob(catId, dbTokenSubInt20(&t), attribute == attrPhotoPreview ? kKindPhoto : kKindAudio);
    }
    case attrTagged: return f & itemFlagTagged;
    case attrContainerItems: return dbItemHasSubValue(catId, itemId, tvContainerItems, tvContainerItems);
    default: return false;
  }
}

bool dbCountCdTracks(CatHeader* h, uint32_t* tracks) {
  *tracks = 0;
  dbCatReadLock itemsLock;
  if (dbCatItemsShared(h->catalogId, itemsLock, &h) != stOk) return false;
  // Uses the smaller of the two counts, so neither a short table nor a low item count is overrun.
  const uint64_t tableCount = h->itemTable.count, n = tableCount < h->itemCount ? tableCount : h->itemCount;
  uint32_t count = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const auto* r = static_cast<const itemInfo*>(memAtDA(&h->itemTable, i));
    // Either code marks a track, and the continue keeps an item from being counted again by its
    // media record.
    if (r->typeCode == itemTypeCdTrack || r->creator == itemCreatorCdTrack) {
      ++count;
      continue;
    }
    uint32_t len = 0;
    uint8_t* rec = nullptr;
    // A media info entry of at least two bytes settles the item, and its audio tags are then not
    // looked at.
    if (h->itemData.used && memGetFDA(&h->itemData, r->itemId, ieMediaInfo, &len, &rec) == stOk && len >= 2) {
      if ((rec[0] << 8 | rec[1]) == kMediaTypeCdTrack) ++count;
    } else if (h->itemData.used && memGetFDA(&h->itemData, r->itemId, ieAudioTags, &len, &rec) == stOk &&
               len >= kAudioTagTracks + 2) {
      // Bytes 22 and 23 give the total, so 00 0E means 14. It replaces whatever was counted so
      // far; a 0 is ignored and the scan goes on.
      const uint32_t fromTags = rec[kAudioTagTracks] << 8 | rec[kAudioTagTracks + 1];
      if (fromTags) {
        *tracks = fromTags;
        return true;
      }
    }
  }
  *tracks = count;
  return true;
}
