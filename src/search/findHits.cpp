// The found-item store: adding hits with their copies of the item data, the
// paced hit notices, refreshing and removing hits, and the hit count.
#include "search/findHits.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/stringStores.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbTokenPath.h"
#include "database/dbTokenValues.h"
#include "database/dbUnload.h"
#include "database/dbHooks.h"
#include "search/findEngine.h"
#include "system/fileTypeEngine.h"

namespace {

// Returned when a find's context can't be had or an item token lacks a usable id. As a result of
// dbItemData it counts as "no such data" and isn't logged.
constexpr statusCode stNoHit = 22002;
// Upper size of an ordinary chunk; a single block larger than this gets a chunk of exactly its own
// size.
constexpr uint64_t chunkBytes = 1u << 20;
constexpr uint32_t contentChars = 32768;

// Field ids of the texts a hit copies.
enum : uint32_t {
  fieldName = 1,
  fieldOriginalName = 4,
  fieldComment = 2,
  fieldTags = 142,
  fieldFileCheck = 18,
  fieldVersion = 51,
  fieldContent = 9,
  fieldSize = 105,
  fieldCreated = 116,
  fieldModified = 118,
};

// Entry types of the copy.
enum : uint32_t {
  entryName = 1,
  entryComment = 2,
  entryOriginalName = 4,
  entryVersion = 5,
  entryParentPath = 6,
  entryContent = 9,
  entryTags = 10,
  entryAudioExtra = 11,
  entryInArchivePath = 68,
  entryAudioTags = 0x10001,
  entryMediaInfo = 0x10002,
  entryIptc = 0x10005,
  entryExif = 0x10006,
  entryFileCheck = 0x10007,
  entryTagged = 0x10008,
};

// The first character lands in the highest byte, so ".MP3" gives 0x2E4D5033. The uint8_t casts
// keep characters above 127 from spreading their sign bit, and four readable characters are
// required.
uint32_t fourCC(const char* c) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

bool isAudioKind(uint32_t code) {
  static const uint32_t kinds[] = {fourCC(".AAC"), fourCC(".AIF"), fourCC(".BWF"), fourCC(".CDA"),
                                   fourCC(".DFF"), fourCC(".DSF"), fourCC(".DSS"), fourCC(".M4A"),
                                   fourCC(".M4B"), fourCC(".M4P"), fourCC(".MP3"), fourCC(".OGG"),
                                   fourCC(".WAV"), fourCC(".WMA"), fourCC("AIFF"), fourCC("FLAC")};
  return std::find(std::begin(kinds), std::end(kinds), code) != std::end(kinds);
}

// The folder id stays 0 when dbCatParentFolder sets none; its result isn't checked.
Token itemToken(uint32_t catId, uint32_t itemId) {
  uint32_t folder = 0;
  dbCatParentFolder(catId, &folder);
  return Token{tokenKindItem, folder, catId, itemId, 0};
}

// The parent paths of the hits of one catalog, remembered while a run
// searches it (the run's thread only).
struct parentPaths {
  uint32_t catId = dbNoCatalog;
  // The lowest bit keeps the two variants of a parent apart: parent 5 is key 10 for plain items
  // and 11 for items inside an archive.
  std::unordered_map<uint64_t, std::pair<std::string, std::string>> byParent;  // parent << 1 | in archive
};
// Null outside fndeBeginCatalogPaths and fndeEndCatalogPaths, in which case pathsOf works out each
// path anew. Being per thread, it needs no lock.
thread_local parentPaths* t_paths = nullptr;

// Leaves the block to the caller, who still has to free it.
std::string utf8Of(const strBlock& s) { return s.data ? strViewToUtf8(strView(s)) : std::string(); }

// Entries 6 and 68 of an item with its parent; 68 only when asked.
std::pair<std::string, std::string> pathsOf(uint32_t catId, uint32_t parentId, bool inArchive) {
  if (t_paths && t_paths->catId == catId) {
    auto it = t_paths->byParent.find(uint64_t(parentId) << 1 | inArchive);
    if (it != t_paths->byParent.end()) return it->second;
  }
  std::pair<std::string, std::string> p;
  const Token parent = itemToken(catId, parentId);
  const CatHeader* h = dbGetCatPtr(catId);
  // Parent 0 yields a path only in a folder catalog; otherwise the first string stays empty.
  if (parentId != 0 || (h && (h->flags & catFlagFolderCatalog))) {
    strBlock path = dbTokenPath(parent, true);
    p.first = utf8Of(path);
    memFreeDA(&path);
  }
  if (inArchive) {
    // Only the folders inside the archive: the parent chain up to the archive.
    std::vector<std::string> names;
    itemSummary s{};
    // The climb ends at parent 0, at a record that can't be read, or after 4096 names, which keeps
    // a circular parent chain from looping forever.
    for (uint32_t id = parentId; id != 0 && names.size() < 4096 && dbItemRecord(catId, id, &s) == stOk;
         id = s.parentId) {
      // The archive's own name is left out, as are the folders around it.
      if (!(s.flags & itemFlagInArchive) || (s.flags & itemFlagArchive)) break;
      strBlock name = dbTokenText(itemToken(catId, id), fieldName, 0, -1);
      names.push_back(utf8Of(name));
      memFreeDA(&name);
    }
    // Names were gathered from the innermost folder outwards, so they are joined backwards: "b",
    // "a" becomes "a/b".
    for (auto it = names.rbegin(); it != names.rend(); ++it) p.second += (p.second.empty() ? "" : "/") + *it;
  }
  if (t_paths && t_paths->catId == catId) t_paths->byParent.emplace(uint64_t(parentId) << 1 | inArchive, p);
  return p;
}

// The context's store, made on first use (the context locked).
findHitStore* storeOf(findContext* c) {
  // The context owns the store from here on; fndeFreeHits deletes it.
  if (!c->hits) c->hits = new findHitStore();
  return c->hits;
}

// Sets the id of every entry of the block.
void stampIds(std::string& bytes, uint32_t hitId) {
  // Each entry starts with the hit id in bytes 0 to 3 and the data length in bytes 4 to 7. The
  // length leads to the next header, so only the id may be overwritten.
  uint64_t at = 0;
  while (at + fdaHeaderSize <= bytes.size()) {
    std::memcpy(&bytes[at], &hitId, 4);
    uint32_t n = 0;
    std::memcpy(&n, &bytes[at + 4], 4);
    at += fdaHeaderSize + n;
  }
}

// Steps 6 to 8 of storing: the list and count notices and the pause.
void pacedNotices(const findContext& c, uint32_t hitId, uint32_t n, bool listDue) {
  // Four bytes packed into one word. With 0x0A050102, hundreds is 2, pacingOn is 1, period is 5
  // and pause is 10: the first 199 hits each send the list notice, and every fifth hit sleeps for
  // 10.
  const uint32_t pacing = fndeDisplayPerformance();
  const uint32_t hundreds = pacing & 0xFF, pacingOn = (pacing >> 8) & 0xFF, period = (pacing >> 16) & 0xFF,
                 pause = pacing >> 24;
  if (pacingOn == 0 || n < hundreds * 100 || listDue) fndeNotify(32808, c, hitId);
  if (period != 0 && n % period == 0) dbSleep(pause);
  // The divisor is applied to the hit id, the thresholds to the number stored. The two drift apart
  // after fndeClearHits, which restarts the number but not the ids.
  if (hitId % (n > 10000 ? 79 : 23) == 0 || n < hundreds * 50) fndeNotify(32802, c, n);
}

}  // namespace

// ---- entry blocks ---

// The entry of the type within a hit's block.
bool fndeEntryIn(const uint8_t* block, uint32_t length, uint32_t type, const uint8_t** data, uint32_t* n) {
  // The data pointer handed out points into the block itself, so it lives no longer than the
  // block. When nothing is found, the outputs stay untouched.
  uint64_t at = 0;
  while (at + fdaHeaderSize <= length) {
    fdaEntry e;
    std::memcpy(&e, block + at, sizeof e);
    // The loop condition guarantees room for the header, so this subtraction can't wrap below
    // zero.
    if (e.length > length - at - fdaHeaderSize) return false;  // a damaged block ends here
    if (e.type == type) {
      *data = block + at + fdaHeaderSize;
      *n = e.length;
      return true;
    }
    at += fdaHeaderSize + e.length;
  }
  return false;
}

// Replaces or adds entries of the fresh block in the hit's block (others stay).
std::string fndeMergedEntries(const uint8_t* old, uint32_t oldLength, const std::string& fresh) {
  // Old entries whose type also occurs in the fresh block are dropped and the fresh ones go at the
  // end: old types 1, 2, 6 with fresh 2, 9 give 1, 6, 2, 9.
  std::vector<uint32_t> freshTypes;
  for (uint64_t at = 0; at + fdaHeaderSize <= fresh.size();) {
    fdaEntry e;
    std::memcpy(&e, fresh.data() + at, sizeof e);
    freshTypes.push_back(e.type);
    at += fdaHeaderSize + e.length;
  }
  std::string out;
  // A null old block simply yields the fresh entries.
  for (uint64_t at = 0; old && at + fdaHeaderSize <= oldLength;) {
    fdaEntry e;
    std::memcpy(&e, old + at, sizeof e);
    if (e.length > oldLength - at - fdaHeaderSize) break;
    if (std::find(freshTypes.begin(), freshTypes.end(), e.type) == freshTypes.end())
      out.append(reinterpret_cast<const char*>(old + at), fdaHeaderSize + e.length);
    at += fdaHeaderSize + e.length;
  }
  return out + fresh;
}

// ---- the store ----------------------------------------------------------------------------------------

void findHitEntries::add(uint32_t type, const void* data, uint32_t length) {
  // The hit id isn't known yet and stays 0; setEntries stamps the real one when the block is
  // stored.
  const fdaEntry e{0, length, type};
  bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
  if (length) bytes.append(static_cast<const char*>(data), length);
}

void findHitEntries::addText(uint32_t type, const strBlock& text) {
  const std::string u = utf8Of(text);
  add(type, u.data(), uint32_t(u.size()));
}

foundItem* findHitStore::find(uint32_t hitId) {
  // The binary search relies on the list rising by hit id. Appending ever higher ids and removing
  // in order keep it so. The pointer returned goes stale once the list is changed.
  auto it = std::lower_bound(list.begin(), list.end(), hitId,
                             [](const foundItem& h, uint32_t id) { return h.hitId < id; });
  return it != list.end() && it->hitId == hitId ? &*it : nullptr;
}

// The pointer leads straight into a chunk. It survives later additions, as chunks don't move, but
// not clear() or the repacking in remove().
const uint8_t* findHitStore::entries(uint32_t hitId, uint32_t* length) const {
  *length = 0;
  if (hitId >= entriesOf.size() || entriesOf[hitId].length == 0) return nullptr;
  const span& s = entriesOf[hitId];
  *length = s.length;
  return chunks[s.chunk].get() + s.offset;
}

// Stored bytes aren't overwritten: a new block goes to the end of the last chunk, and the old one
// is merely counted as dead until remove() repacks.
void findHitStore::setEntries(uint32_t hitId, const std::string& bytes) {
  while (entriesOf.size() <= hitId) entriesOf.push_back(span{0, 0, 0});
  span& s = entriesOf[hitId];
  deadBytes += s.length;
  liveBytes -= s.length;
  s = span{0, 0, 0};
  if (bytes.empty()) return;
  std::string stamped = bytes;
  stampIds(stamped, hitId);
  // A block is never split over two chunks; what is left of the last chunk stays unused. The chunk
  // count picks the size: 64, 128, 256, 512 KiB, then 1 MiB from the fifth on.
  if (chunks.empty() || chunkUsed.back() + stamped.size() > chunkSize.back()) {
    // Small finds take little: chunks grow from 64 KiB to 1 MiB.
    const uint64_t size = std::max<uint64_t>(std::min<uint64_t>(chunkBytes, uint64_t(65536) << std::min<size_t>(chunks.size(), 4)),
                                             stamped.size());
    chunks.emplace_back(new uint8_t[size]);
    chunkSize.push_back(size);
    chunkUsed.push_back(0);
  }
  const uint32_t chunk = uint32_t(chunks.size() - 1);
  std::memcpy(chunks[chunk].get() + chunkUsed[chunk], stamped.data(), stamped.size());
  s = span{chunk, uint32_t(stamped.size()), chunkUsed[chunk]};
  chunkUsed[chunk] += stamped.size();
  liveBytes += stamped.size();
}

// The hit's id must be higher than those already in the list, or find() and remove() miss entries.
void findHitStore::append(const foundItem& hit, const std::string& entryBytes) {
  list.push_back(hit);
  lowestHit.emplace(fndeHitKey(hit.catalogId, hit.item.itemId), hit.hitId);  // an earlier hit stays
  setEntries(hit.hitId, entryBytes);
}

void findHitStore::remove(const std::vector<uint32_t>& hitIds) {
  if (hitIds.empty()) return;
  std::vector<uint64_t> keys;
  size_t next = 0;
  // Both lists are walked once side by side, so hitIds must be in ascending order. With {3, 7}
  // hits 3 and 7 go; with {7, 3} hit 3 would be passed over.
  auto gone = [&](const foundItem& h) {
    while (next < hitIds.size() && hitIds[next] < h.hitId) ++next;
    return next < hitIds.size() && hitIds[next] == h.hitId;
  };
  std::vector<foundItem> kept;
  kept.reserve(list.size());
  for (const foundItem& h : list) {
    if (!gone(h)) {
      kept.push_back(h);
      continue;
    }
    // Empties the hit's span but keeps its slot, as entriesOf is indexed by hit id.
    setEntries(h.hitId, std::string());
    const uint64_t key = fndeHitKey(h.catalogId, h.item.itemId);
    auto it = lowestHit.find(key);
    // Only the hit recorded as the item's lowest leaves a gap to fill; removing a later duplicate
    // changes nothing here.
    if (it != lowestHit.end() && it->second == h.hitId) {
      lowestHit.erase(it);
      keys.push_back(key);
    }
  }
  list.swap(kept);
  // An item stored twice keeps its next hit.
  if (!keys.empty()) {
    std::sort(keys.begin(), keys.end());
    // The list rises by id and emplace keeps the first value, so the lowest survivor wins: of hits
    // 4, 9 and 12, removing 4 records 9.
    for (const foundItem& h : list) {
      const uint64_t key = fndeHitKey(h.catalogId, h.item.itemId);
      if (std::binary_search(keys.begin(), keys.end(), key)) lowestHit.emplace(key, h.hitId);
    }
  }
  // The chunks are given back once most of what they hold is gone.
  if (deadBytes > (1u << 24) && deadBytes > 3 * liveBytes) {
    // setEntries refills the members during the loop, so the old spans and chunks must be held
    // apart until it ends. Hit ids stay the same.
    std::deque<span> old = entriesOf;
    std::vector<std::unique_ptr<uint8_t[]>> oldChunks;
    oldChunks.swap(chunks);
    chunkSize.clear();
    chunkUsed.clear();
    entriesOf.clear();
    deadBytes = liveBytes = 0;
    for (uint32_t id = 0; id < old.size(); ++id)
      if (old[id].length)
        setEntries(id, std::string(reinterpret_cast<const char*>(oldChunks[old[id].chunk].get() + old[id].offset),
                                   old[id].length));
  }
}

void findHitStore::clear() {
  list.clear();
  entriesOf.clear();
  chunks.clear();
  chunkSize.clear();
  chunkUsed.clear();
  lowestHit.clear();
  deadBytes = liveBytes = 0;
}

// An estimate: chunks count at full size, dead and unused bytes included, and the map's overhead
// per element is approximated.
uint64_t findHitStore::bytes() const {
  uint64_t n = list.capacity() * sizeof(foundItem) + entriesOf.size() * sizeof(span) +
               lowestHit.size() * (sizeof(uint64_t) + sizeof(uint32_t) + 2 * sizeof(void*));
  for (uint64_t s : chunkSize) n += s;
  return n;
}

// ---- copying an item's data ----------------------------------------------------------------------------

void fndeBuildHitEntries(const foundItem& hit, findHitEntries* out) {
  const uint32_t catId = hit.catalogId, itemId = hit.item.itemId, flags = hit.item.flags;
  const Token t = itemToken(catId, itemId);
  // onlyFilled serves texts that no item flag announces: an empty one then adds no entry, while a
  // flagged text is stored even when empty.
  auto text = [&](uint32_t type, uint32_t field, uint32_t maxChars, bool onlyFilled) {
    strBlock s = dbTokenText(t, field, maxChars, -1);
    if (!onlyFilled || (s.data && s.count > 0)) out->addText(type, s);
    memFreeDA(&s);
  };
  text(entryName, fieldName, 0, false);
  if (flags & itemFlagOriginalName) text(entryOriginalName, fieldOriginalName, 0, false);
  if (flags & itemFlagComment) text(entryComment, fieldComment, 0, false);
  text(entryTags, fieldTags, 0, true);
  text(entryFileCheck, fieldFileCheck, 0, true);
  if (flags & itemFlagVersion) text(entryVersion, fieldVersion, 0, false);
  if (flags & itemFlagDocText) text(entryContent, fieldContent, contentChars, false);

  // The buffer is freed whatever the status. Missing data just leaves the entry out, as the calls
  // below ignore the result.
  auto copy = [&](uint32_t type) {
    uint8_t* d = nullptr;
    uint32_t n = 0;
    const statusCode st = dbItemData(catId, itemId, type, &d, &n);
    if (st == stOk) out->add(type, d, n);
    std::free(d);
    return st;
  };
  if (flags & itemFlagMetadata) {
    const CatHeader* h = dbGetCatPtr(catId);
    if (h && h->format >= 2) {
      uint8_t* media = nullptr;
      uint32_t n = 0;
      // The media info is the gate: without it, the audio, Exif and IPTC entries aren't even
      // tried.
      const statusCode st = dbItemData(catId, itemId, entryMediaInfo, &media, &n);
      if (st == stOk) {
        out->add(entryMediaInfo, media, n);
        uint32_t code = 0;
        strBlock name = dbTokenText(t, fieldName, 0, -1);
        ftTypeCodeOfPath(name, &code);
        memFreeDA(&name);
        // Read high byte first, so bytes 0 and 5 give 5; fewer than two bytes count as 0.
        const uint16_t mediaType = n >= 2 ? uint16_t(media[0] << 8 | media[1]) : 0;
        if (isAudioKind(code) || mediaType == 5) {
          copy(entryAudioTags);
          copy(entryAudioExtra);
        } else if (ftIsVideo(code)) {
          copy(entryAudioTags);
        }
        if (ftCanHaveXmp(code)) {
          copy(entryExif);
          copy(entryIptc);
        }
      } else if (st != stNoHit && st != stNotFound) {
        logErr(st, LOGSRC, __LINE__, catId, itemId);
      }
      std::free(media);
    }
  }
  if (flags & itemFlagTagged) copy(entryTagged);

  // An archive is treated as standing outside, even when it lies within another archive.
  const bool inArchive = (flags & itemFlagInArchive) && !(flags & itemFlagArchive);
  const auto [path, part] = pathsOf(catId, hit.item.parentId, inArchive);
  out->add(entryParentPath, path.data(), uint32_t(path.size()));
  if (inArchive && !part.empty()) out->add(entryInArchivePath, part.data(), uint32_t(part.size()));
}

// Replaces the hit's whole block, so entries that the item no longer yields vanish. The context
// must be locked, as storeOf may create the store.
void fndeSnapshotItemData(findContext* ctx, foundItem* hit) {
  if (!ctx || !hit || hit->kind != tokenKindItem) return;
  findHitEntries e;
  fndeBuildHitEntries(*hit, &e);
  storeOf(ctx)->setEntries(hit->hitId, e.bytes);
}

// Call it on the searching thread before each catalog; paths remembered earlier are dropped.
// fndeEndCatalogPaths must follow on the same thread to free the memory.
void fndeBeginCatalogPaths(uint32_t catId) {
  if (!t_paths) t_paths = new parentPaths();
  t_paths->catId = catId;
  t_paths->byParent.clear();
}

void fndeEndCatalogPaths() {
  delete t_paths;
  t_paths = nullptr;
}

// ---- adding hits ----------------------------------------------------------------------------------------

statusCode fndeBuildHit(const Token& t, foundItem* out, std::string* entryBytes) {
  // Needs no find context: the hit id stays 0 until fndeStoreHit assigns it. The outputs are
  // written only on success, and either may be null.
  foundItem hit{};
  findHitEntries entries;
  if (t.kind == tokenKindCatalog) {
    const Token cat{tokenKindCatalog, t.id1, t.id2, tokenNoId, 0};
    hit.catalogId = t.id2;
    hit.item.itemId = tokenNoId;
    hit.item.size = dbTokenValue(cat, fieldSize);
    hit.item.created = dbTokenInt(cat, fieldCreated);
    hit.item.modified = dbTokenInt(cat, fieldModified);
    hit.kind = tokenKindCatalog;
  } else if (t.kind == tokenKindItem) {
    if (t.id3 == 0 || t.id3 == tokenNoId || t.id2 == tokenNoId) return stNoHit;
    itemSummary s{};
    const statusCode st = dbItemRecord(t.id2, t.id3, &s);
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__);
      logMsg(logDetail, "catalog-ID", t.id2, t.id3, LOGSRC, __LINE__);
      return -1;
    }
    hit.catalogId = t.id2;
    hit.item = itemInfo{s.itemId, s.parentId, s.size, s.flags, s.typeCode, s.creator, s.created, s.modified};
    hit.kind = tokenKindItem;
    const int32_t depth = dbItemDepth(t.id2, t.id3);
    // A depth of zero or below, as from a failed lookup, is stored as 0 rather than wrapping in
    // the unsigned field.
    hit.depth = depth > 0 ? uint16_t(depth) : 0;
    hit.reserved = -1;
    fndeBuildHitEntries(hit, &entries);
  } else {
    return -1;
  }
  if (out) *out = hit;
  if (entryBytes) *entryBytes = std::move(entries.bytes);
  return stOk;
}

statusCode fndeAddHit(uint32_t findId, const Token& t) {
  foundItem hit{};
  std::string entries;
  // The database is read before the find's context is fetched, so the context isn't held during
  // the slow part.
  const statusCode st = fndeBuildHit(t, &hit, &entries);
  if (st != stOk) return st;
  return fndeStoreHit(findId, hit, entries);
}

statusCode fndeStoreHit(uint32_t findId, foundItem hit, const std::string& entryBytes) {
  findContext* c = nullptr;
  if (fndeGetFindCtx(findId, &c) != stOk) return stNoHit;
  hit.hitId = c->nextHitId++;
  // Catalog hits get no entries, so entries() returns null for them.
  storeOf(c)->append(hit, hit.kind == tokenKindItem ? entryBytes : std::string());
  const uint32_t n = ++c->hitsStored;
  const uint32_t now = dbTick();
  const bool listDue = now - c->lastListNotice > 600;
  if (listDue) c->lastListNotice = now;
  c->lastHitCatalog = hit.catalogId;
  c->lastHitItem = hit.item.itemId;
  // Notices and the pause work on a copy after the release, so that a sleeping run doesn't keep
  // the context from others.
  const findContext copy = *c;
  fndeReleaseFindCtx(c);
  pacedNotices(copy, hit.hitId, n, listDue);
  return stOk;
}

uint32_t fndeHitCount(uint32_t findId, uint32_t* catalogsWithHits) {
  findContext* c = nullptr;
  if (fndeGetFindCtx(findId, &c) != stOk) return 0;
  // Counts the hits still in the list, so it falls on removal, unlike hitsStored.
  const uint32_t n = c->hits ? uint32_t(c->hits->list.size()) : 0;
  if (catalogsWithHits) *catalogsWithHits = c->catalogsWithHits;
  fndeReleaseFindCtx(c);
  return n;
}

void fndeFreeHits(findContext* ctx) {
  if (!ctx) return;
  delete ctx->hits;
  // Cleared so that a second call does nothing and storeOf can make a new store.
  ctx->hits = nullptr;
}

statusCode fndeClearHits(uint32_t findId) {
  findContext* c = nullptr;
  if (fndeGetFindCtx(findId, &c) != stOk) return stNoHit;
  if (c->hits) c->hits->clear();
  c->hitsStored = 0;  // the next hit id goes on: no token of a cleared hit names a new one
  fndeReleaseFindCtx(c);
  return stOk;
}
