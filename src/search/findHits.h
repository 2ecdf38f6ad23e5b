// The found items of a find: the found list of hit records and each hit's
// copy of its item's data entries, kept in the find context.
//
// A hit stands for one catalog item or one catalog and keeps the item's
// values from the time of the find (until it is refreshed). Hit ids count up
// from 0 within a context and are never given twice, also after the results
// were cleared: a token of a cleared hit never names a new one.
//
// The store is made for millions of hits that the user-interface thread
// reads while a run adds them:
// - a hit's entries are built before the context is locked (text look-ups,
//   parent path, record copies, a catalog load when needed); the lock is
//   held only to take the hit id and append;
// - the entries of a hit lie together in the catalog's entry form
//   {u32 id, u32 length, u32 type, data} in chunks that never move, and a
//   dense table by hit id names each hit's entries, so that a look-up costs
//   the same during a run as after it;
// - a map from (catalog id, item id) to the lowest live hit id answers
//   which hit a catalog item or catalog has;
// - many hits go in one pass over the list.
// Every access takes the context's lock (fndeGetFindCtx).
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "database/database.h"

struct findContext;

// The hit record: the item's itemInfo taken over unchanged in its middle
// part; a catalog hit has item id -1, parent 0, the catalog's size and
// dates and no entries.
struct __attribute__((packed)) foundItem {
  uint32_t hitId;
  uint32_t catalogId;
  itemInfo item;
  uint16_t kind;  // 3 an item, 2 a catalog
  uint16_t depth;  // parent folders above the item
  int32_t reserved;  // -1 for items, 0 for catalogs
};
static_assert(sizeof(foundItem) == 52, "foundItem is 52 bytes");

// A hit's entries in the entry form, built outside any lock.
struct findHitEntries {
  std::string bytes;  // {id 0, length, type, data} ...; the id is set on storing
  void add(uint32_t type, const void* data, uint32_t length);
  void addText(uint32_t type, const strBlock& text);  // as UTF-8
};

struct findHitStore {
  std::vector<foundItem> list;  // ascending hit id
  // Where the entries of each hit lie (dense by hit id); length 0 none.
  struct span {
    uint32_t chunk;
    uint32_t length;
    uint64_t offset;
  };
  std::deque<span> entriesOf;
  std::vector<std::unique_ptr<uint8_t[]>> chunks;
  std::vector<uint64_t> chunkSize, chunkUsed;
  uint64_t deadBytes = 0, liveBytes = 0;
  std::unordered_map<uint64_t, uint32_t> lowestHit;  // (catalog << 32 | item) -> hit id

  // The record of a hit id, or null.
  foundItem* find(uint32_t hitId);
  // The entries of a hit (null, 0 without).
  const uint8_t* entries(uint32_t hitId, uint32_t* length) const;
  // Puts the entries (their id set to the hit id) in place of the hit's.
  void setEntries(uint32_t hitId, const std::string& bytes);
  // Appends a built hit (its id given) with its entries.
  void append(const foundItem& hit, const std::string& entryBytes);
  // Removes the hits whose ids are listed (ascending) in one pass.
  void remove(const std::vector<uint32_t>& hitIds);
  // Empties the list and the entries (the ids go on counting).
  void clear();
  // Bytes held.
  uint64_t bytes() const;
};

// The entry of the type within a hit's block of entries (bounded by it).
bool fndeEntryIn(const uint8_t* block, uint32_t length, uint32_t type, const uint8_t** data, uint32_t* n);
// The block with the entries of fresh in place of those of the same type
// (others stay).
std::string fndeMergedEntries(const uint8_t* old, uint32_t oldLength, const std::string& fresh);

// The key of the item map; a catalog hit's item id is -1.
inline uint64_t fndeHitKey(uint32_t catId, uint32_t itemId) { return uint64_t(catId) << 32 | itemId; }

// The data entries of an item hit, as they are copied into the store (name,
// original name, comment, the texts of fields 142, 18, 51 and 9, the media,
// audio, EXIF and IPTC records by the item's kinds, tagged values, the
// parent path and its in-archive part). The catalog is loaded when needed.
void fndeBuildHitEntries(const foundItem& hit, findHitEntries* out);
// The same under the context's lock, as a literal copy would do it: for
// tests that compare the two.
void fndeSnapshotItemData(findContext* ctx, foundItem* hit);
