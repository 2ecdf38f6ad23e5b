/*
 * Keeps the collection store's groups, albums and smart folders in three tables and hands out
 * records by id. Ids come from rising counters and records are appended at the end, so each table
 * stays sorted and can be searched by halving. Tokens are served through kRecordKinds, which maps
 * a token's kind to the functions that find, drop, count, name and rename its record. makeTables
 * has to run before records are added, and addFixedGroups before addGroup. The tables and counters
 * share one re-entrant lock.
 */
#include "collections/smartFoldersStore.h"

#include <atomic>
#include <condition_variable>

#include "collections/albumEngine.h"
#include "core/lockLoop.h"

namespace sfStore {

namespace {

DA g_smartFolders{};
DA g_albums{};
DA g_groups{};
bool g_initialised = false;
// The run-long counters: never reset, not even when the store is freed.
uint32_t g_nextSmartFolder = sfFirstSmartFolderId;
uint32_t g_nextAlbum = sfFirstAlbumId;
// Starts one below the first id because addGroup counts up before it assigns, while the other two
// counters are read first and raised after.
uint32_t g_nextGroup = sfFirstGroupId - 1;
// The _any variant is needed because storeLock holds a recursive mutex, which
// std::condition_variable does not accept.
std::condition_variable_any g_loads;

// The record of the id by binary search over the ascending ids.
template <typename T>
T* find(DA& table, uint32_t id) {
  if (!table.data) return nullptr;
  uint64_t lo = 0, hi = table.count;
  while (lo < hi) {
    // With ids 3 to 7 and a search for 6, mid goes 2 (id 5), 4 (id 7), 3 (id 6, found). An append
    // out of id order would break this.
    const uint64_t mid = lo + (hi - lo) / 2;
    T* r = static_cast<T*>(memAtDA(&table, mid));
    if (r->id == id) return r;
    if (r->id < id) lo = mid + 1;
    else hi = mid;
  }
  return nullptr;
}

template <typename T>
int64_t indexOf(DA& table, uint32_t id) {
  // The byte distance from the table's start, divided by the record size, gives the index that
  // removeAt needs.
  T* r = find<T>(table, id);
  return r ? static_cast<int64_t>((reinterpret_cast<uint8_t*>(r) - table.data) / sizeof(T)) : -1;
}

// Frees what the record owns, not the record: that lies inside the table or belongs to the caller
// of addSmartFolder.
void freeSmartFolder(sfSmartFolderInfo* r) {
  if (r->query) sfQueries().freeQuery(r->query);
  r->query = nullptr;
  memFreeDA(&r->name);
}

void freeAlbum(sfAlbumInfo* r) {
  memFreeDA(&r->items);
  albumFreeKept(&r->kept);
  memFreeDA(&r->name);
  memFreeDA(&r->fileName);
}

void freeGroup(sfGroupInfo* r) { memFreeDA(&r->name); }

// Removes the element at the index under the table's own mutex.
void removeAt(DA& table, int64_t index) {
  memDeleteDA(&table, 0xFFFFFFFFu, index, 1);
  memResetDACache(&table);
}

}  // namespace

std::recursive_mutex& storeMutex() {
  static std::recursive_mutex m;
  return m;
}

// The wait unlocks the recursive mutex once, so a caller that holds it twice keeps the other
// threads out. It can also end early or by timeout: check the state again and look records up
// anew.
void waitForLoad(storeLock& lock) { g_loads.wait_for(lock.held(), std::chrono::milliseconds(500)); }
void loadEnded() { g_loads.notify_all(); }

void makeTables() {
  storeLock lock;
  if (!g_smartFolders.data) memInitDA(&g_smartFolders, sizeof(sfSmartFolderInfo), 12, true);
  if (!g_albums.data) memInitDA(&g_albums, sizeof(sfAlbumInfo), 12, true);
  if (!g_groups.data) memInitDA(&g_groups, sizeof(sfGroupInfo), 12, true);
}

void freeTables() {
  storeLock lock;
  // The contents go first, since the records that point to them vanish with the tables.
  for (uint64_t i = 0; i < memCountDA(&g_albums); ++i) freeAlbum(static_cast<sfAlbumInfo*>(memAtDA(&g_albums, i)));
  for (uint64_t i = 0; i < memCountDA(&g_smartFolders); ++i)
    freeSmartFolder(static_cast<sfSmartFolderInfo*>(memAtDA(&g_smartFolders, i)));
  for (uint64_t i = 0; i < memCountDA(&g_groups); ++i) freeGroup(static_cast<sfGroupInfo*>(memAtDA(&g_groups, i)));
  memFreeDA(&g_albums);
  memFreeDA(&g_smartFolders);
  memFreeDA(&g_groups);
}

void setInitialised(bool on) {
  storeLock lock;
  g_initialised = on;
}

void addFixedGroups() {
  storeLock lock;
  const sfGroupInfo fixed[] = {{sfGroupTop, tokenNoId, 0, {}, 0, 0},
                               {sfGroupAlbums, sfGroupTop, tokenKindAlbumGroup, {}, 0, 0},
                               {sfGroupSmartFolders, sfGroupTop, tokenKindSmartGroup, {}, 0, 0}};
  // The look-up makes a second call harmless. These low ids must be in the table before any other
  // group, or the ascending order is lost.
  for (const sfGroupInfo& g : fixed)
    if (!find<sfGroupInfo>(g_groups, g.id)) memAppendDA(&g_groups, &g);
}

sfSmartFolderInfo* smartFolder(uint32_t id) { return find<sfSmartFolderInfo>(g_smartFolders, id); }
sfAlbumInfo* albumRecord(uint32_t id) { return find<sfAlbumInfo>(g_albums, id); }
sfGroupInfo* groupRecord(uint32_t id) { return find<sfGroupInfo>(g_groups, id); }

uint32_t addSmartFolder(sfSmartFolderInfo* r) {
  storeLock lock;
  // The id is used up even when the append fails. That leaves a gap, which the search tolerates,
  // and no id is given out twice.
  r->id = g_nextSmartFolder++;
  if (!g_smartFolders.data || memAppendDA(&g_smartFolders, r) != stOk) {
    freeSmartFolder(r);
    return tokenNoId;
  }
  return r->id;
}

uint32_t addAlbum(sfAlbumInfo* r) {
  storeLock lock;
  r->id = g_nextAlbum++;
  if (!g_albums.data || memAppendDA(&g_albums, r) != stOk) {
    freeAlbum(r);
    return tokenNoId;
  }
  return r->id;
}

uint32_t addGroup(sfGroupInfo* r) {
  storeLock lock;
  r->id = ++g_nextGroup;
  if (!g_groups.data || memAppendDA(&g_groups, r) != stOk) {
    freeGroup(r);
    return tokenNoId;
  }
  return r->id;
}

// A copy of the ids lets the caller work without the lock and look each record up again when it
// needs it.
std::vector<uint32_t> smartFolderIds() {
  storeLock lock;
  std::vector<uint32_t> ids;
  for (uint64_t i = 0; i < memCountDA(&g_smartFolders); ++i)
    ids.push_back(static_cast<sfSmartFolderInfo*>(memAtDA(&g_smartFolders, i))->id);
  return ids;
}

// The callback must not add or remove records: that could move the one it was given or make the
// loop skip one.
void forEachAlbum(const std::function<void(sfAlbumInfo*)>& f) {
  storeLock lock;
  for (uint64_t i = 0; i < memCountDA(&g_albums); ++i) f(static_cast<sfAlbumInfo*>(memAtDA(&g_albums, i)));
}

void forEachSmartFolder(const std::function<void(sfSmartFolderInfo*)>& f) {
  storeLock lock;
  for (uint64_t i = 0; i < memCountDA(&g_smartFolders); ++i)
    f(static_cast<sfSmartFolderInfo*>(memAtDA(&g_smartFolders, i)));
}

void forEachGroup(const std::function<void(sfGroupInfo*)>& f) {
  storeLock lock;
  for (uint64_t i = 0; i < memCountDA(&g_groups); ++i) f(static_cast<sfGroupInfo*>(memAtDA(&g_groups, i)));
}

statusCode dropRecord(const Token& t) {
  const recordKind* k = recordKindOf(t.kind);
  // A kind outside the table has nothing to drop and counts as success; a known kind without its
  // record gives stNotFound.
  if (!k) return stOk;
  storeLock lock;
  return k->drop(t);
}

namespace {

// Points into the record, so the caller can change the parent as well as read it. Groups carry
// their own id in id1; albums and smart folders carry it in id2.
uint32_t* groupParentField(const Token& t) {
  sfGroupInfo* g = groupRecord(t.id1);
  return g ? &g->parentId : nullptr;
}
uint32_t* albumGroupField(const Token& t) {
  sfAlbumInfo* a = albumRecord(t.id2);
  return a ? &a->groupId : nullptr;
}
uint32_t* smartFolderGroupField(const Token& t) {
  sfSmartFolderInfo* s = smartFolder(t.id2);
  return s ? &s->groupId : nullptr;
}

// Removes just the group's own record. Sub-groups, albums and smart folders that name it as their
// parent stay in their tables.
statusCode dropGroup(const Token& t) {
  if (memCountDA(&g_groups) == 0) return stNotFound;
  const int64_t i = indexOf<sfGroupInfo>(g_groups, t.id1);
  if (i < 0) return stNotFound;
  // Must come before removeAt, after which this index holds the next record.
  freeGroup(static_cast<sfGroupInfo*>(memAtDA(&g_groups, i)));
  removeAt(g_groups, i);
  return stOk;
}
statusCode dropAlbum(const Token& t) {
  const int64_t i = indexOf<sfAlbumInfo>(g_albums, t.id2);
  if (i < 0) return stNotFound;
  freeAlbum(static_cast<sfAlbumInfo*>(memAtDA(&g_albums, i)));
  removeAt(g_albums, i);
  return stOk;
}
statusCode dropSmartFolder(const Token& t) {
  const int64_t i = indexOf<sfSmartFolderInfo>(g_smartFolders, t.id2);
  if (i < 0) return stNotFound;
  freeSmartFolder(static_cast<sfSmartFolderInfo*>(memAtDA(&g_smartFolders, i)));
  removeAt(g_smartFolders, i);
  return stOk;
}

uint64_t groupCount() { return memCountDA(&g_groups); }
uint64_t albumCount() { return memCountDA(&g_albums); }
uint64_t smartFolderCount() { return memCountDA(&g_smartFolders); }

// Both group kinds share one table and the same functions, so the count for either covers all
// groups, the fixed ones included.
constexpr recordKind kRecordKinds[] = {
    {tokenKindAlbumGroup, "albumFld ", 0, groupParentField, dropGroup, groupCount, groupText, renameGroupRecord},
    {tokenKindAlbum, "album ", 0, albumGroupField, dropAlbum, albumCount, albumText, renameAlbumRecord},
    {tokenKindSmartGroup, "queryFld ", 0, groupParentField, dropGroup, groupCount, groupText, renameGroupRecord},
    {tokenKindSmartFolder, "query ", 3, smartFolderGroupField, dropSmartFolder, smartFolderCount, smartFolderText,
     renameSmartFolderRecord},
};

}  // namespace

const recordKind* recordKindOf(uint16_t kind) {
  for (const recordKind& k : kRecordKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

}  // namespace sfStore

bool sfInitialised() {
  sfStore::storeLock lock;
  return sfStore::g_initialised;
}

uint64_t sfCount(uint16_t kind) {
  const sfStore::recordKind* k = sfStore::recordKindOf(kind);
  if (!k) return 0;
  sfStore::storeLock lock;
  return k->count();
}
