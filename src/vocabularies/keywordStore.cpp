// The keyword store: records, rebuild, recount, listing, parent changes.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/stringSearch.h"
#include "platform/collate.h"
#include "vocabularies/keywords.h"
#include "vocabularies/keywordsInternal.h"

namespace {

// Entries wait in g_entries and live in g_store. kwRebuild moves them from the first to the second
// and empties the working list, so a pointer or id taken from either one is stale after a rebuild.
keywordStoreRecord g_store{};
DA g_entries{};
// The last id given out. It is raised before use, so ids begin at 1 and 0 stays free to mean the
// top level.
uint32_t g_idCounter = 0;
bool g_loadedForSave = false;
bool g_loadedForCount = false;

constexpr uint32_t kEntryListRoom = 22;

kwNode* nodeAt(const DA& nodes, uint64_t i) { return static_cast<kwNode*>(memAtDA(&nodes, i)); }

// The node of the id, or null.
kwNode* findNode(const keywordStoreRecord& s, uint32_t id) {
  if (!memDAHasElements(&s.nodes)) return nullptr;
  int64_t i = -1;
  if (memFindDA(const_cast<DA*>(&s.nodes), id, &i) != stOk || i < 0) return nullptr;
  // The result points into the node table itself, so it may be written through, but it dangles
  // once the table is rebuilt or released.
  return nodeAt(s.nodes, static_cast<uint64_t>(i));
}

uint64_t nodeCount(const keywordStoreRecord& s) { return memDAHasElements(&s.nodes) ? s.nodes.count : 0; }

// One entry of the working list on its way into the store.
struct entryRef {
  strBlock* block;
  std::string key;  // the collation key of its text
};

// Ties an entry's ids before the rebuild to those after it. newParent stays 0 until every entry
// has its new id, because a parent may sort after its child.
struct mappingRow {
  uint32_t oldId;
  uint32_t oldParent;
  uint32_t newId;
  uint32_t newParent;
};

// Frees node table and text FDA; the store then holds no entry.
void releaseTables(keywordStoreRecord& s) {
  memFreeDA(&s.nodes);
  memFreeFDA(&s.texts);
  // The handles are reset because other functions tell an empty store by its unallocated tables.
  s.nodes = DA{};
  s.texts = FDA{};
}

void freeEntryList(DA* list) {
  kwForgetBatchKeys();
  if (!list->data) {
    *list = DA{};
    return;
  }
  // Each record owns its text storage, so the blocks are freed before the array that holds them.
  for (uint64_t i = list->count; i-- > 0;) memFreeDA(static_cast<strBlock*>(memAtDA(list, i)));
  memFreeDA(list);
  *list = DA{};
}

// Parents that would close a cycle (a chain that never reaches the top)
// are cut: the entry moves to the top level. Nothing of ours makes one; the
// writers walk from the top and would lose such entries.
void cutCycles(std::vector<mappingRow>& rows) {
  // rows are sorted by new id = index + 1
  std::vector<uint8_t> state(rows.size(), 0);  // 0 unseen, 1 on the walk, 2 done
  // Each row is walked once. With 1 under 2 and 2 under 1, the walk from row 0 goes to row 1 and
  // back to row 0, still in state 1: entry 1 moves to the top and entry 2 stays below it. A walk
  // that runs into a row in state 2 has joined a chain already checked, so nothing is cut.
  std::vector<uint32_t> walk;
  for (size_t i = 0; i < rows.size(); ++i) {
    size_t at = i;
    walk.clear();
    while (state[at] == 0) {
      state[at] = 1;
      walk.push_back(static_cast<uint32_t>(at));
      const uint32_t p = rows[at].newParent;
      // Stopping here leaves the top entry in state 1 with parent 0, which is why the test after
      // the loop also looks at the parent.
      if (p == 0) break;
      at = p - 1;
    }
    if (state[at] == 1 && rows[at].newParent != 0) rows[at].newParent = 0;  // at closes the cycle
    for (uint32_t w : walk) state[w] = 2;
  }
}

}  // namespace

keywordStoreRecord& keywordStore() { return g_store; }
DA& kwEntryList() { return g_entries; }
uint32_t& kwIdCounter() { return g_idCounter; }
bool kwListLoadedForSave() { return g_loadedForSave; }
bool kwListLoadedForCount() { return g_loadedForCount; }

void kwSetListLoaded() {
  g_loadedForSave = true;
  g_loadedForCount = true;
}

void kwAppendEntry(std::u16string_view text, uint32_t parentId) {
  DA* list = &g_entries;
  if (!list->data) memInitDA(list, sizeof(strBlock), kEntryListRoom, false);
  strBlock b = strFromView(text);
  b.cacheKey = ++g_idCounter;
  b.cacheIndex = parentId;
  // After a successful append the list owns the text; after a failed one it must be freed here.
  // The id is then skipped, which does no harm because a rebuild renumbers.
  if (memAppendDA(list, &b) != stOk) memFreeDA(&b);
}

void kwEntryAppend(uint32_t id, const uint8_t* text, uint32_t length, DA* list) {
  if (!list) return;
  if (!list->data) memInitDA(list, sizeof(strBlock), kEntryListRoom, false);
  strBlock b = length ? strFromUtf8(text, length) : strFromView(std::u16string_view());
  const kwNode* n = findNode(g_store, id);
  b.cacheKey = id;
  // kwNoNode matches no old id in kwRebuild, so such an entry ends up at the top level.
  b.cacheIndex = n ? n->parentId : kwNoNode;
  if (memAppendDA(list, &b) != stOk) memFreeDA(&b);
}

// hasChildren is never cleared here: a group that lost its last child keeps the byte until
// kwRebuild makes fresh nodes. A parent id without a node still counts as nesting but marks no
// group.
void kwRecount(keywordStoreRecord& s) {
  const uint64_t n = nodeCount(s);
  s.entryCount = static_cast<uint32_t>(n);
  s.nestedCount = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const kwNode* k = nodeAt(s.nodes, i);
    if (k->parentId == 0) continue;
    ++s.nestedCount;
    if (kwNode* p = findNode(s, k->parentId)) p->hasChildren = 1;
  }
  s.hierarchical = s.nestedCount > 0;
}

// A working list that is not empty is taken as the whole list: whatever stands only in the store
// is gone afterwards. Code that adds to an existing list must therefore have the old entries in
// the working list first.
statusCode kwRebuild(keywordStoreRecord& s) {
  DA& list = g_entries;
  // 1. An empty working list is refilled from the store.
  if (!memDAHasElements(&list)) {
    freeEntryList(&list);
    memInitDA(&list, sizeof(strBlock), std::max<uint64_t>(nodeCount(s), kEntryListRoom), false);
    // The texts drive the refill, so a node without a text entry does not come back. The parents
    // still come from the old node table, which must stay in place until step 6.
    if (s.texts.data)
      memWalkFDA(&s.texts, &list, [](uint32_t id, uint32_t type, uint32_t len, const uint8_t* data, void* ctx) {
        if (type == kwTextType) kwEntryAppend(id, data, len, static_cast<DA*>(ctx));
        return true;
      });
  }
  // 2. Sorted by text, case-sensitive, digits as numbers. An empty list
  // leaves an empty store, which holds no tables.
  const uint64_t n = list.count;
  if (n == 0) {
    releaseTables(s);
    kwRecount(s);
    g_idCounter = 0;
    freeEntryList(&list);
    return stOk;
  }
  std::vector<entryRef> refs(n);
  uint64_t utf8Bytes = 0;
  bool collated = true;
  for (uint64_t i = 0; i < n; ++i) {
    refs[i].block = static_cast<strBlock*>(memAtDA(&list, i));
    // One failed key switches the whole sort to plain code unit order, since keys and raw texts
    // cannot be compared with each other.
    if (collated && !pf::collateSortKey(strView(*refs[i].block), false, &refs[i].key)) collated = false;
    // A UTF-16 unit needs at most 3 bytes in UTF-8, so this is an upper bound: "Yak" reserves 9
    // bytes and uses 3.
    utf8Bytes += strLength(*refs[i].block) * 3;
  }
  // The sort is stable, so entries with equal texts keep their working-list order and get their
  // ids in that order.
  if (collated)
    std::stable_sort(refs.begin(), refs.end(), [](const entryRef& a, const entryRef& b) { return a.key < b.key; });
  else
    std::stable_sort(refs.begin(), refs.end(),
                     [](const entryRef& a, const entryRef& b) { return strView(*a.block) < strView(*b.block); });

  // 3. New ids in that order, the texts into a new FDA.
  FDA texts{};
  DA nodes{};
  // Both new tables are made before the old ones are touched, so a failure leaves the store as it
  // was. The working list is dropped, and with it the additions not yet rebuilt.
  if (memInitFDA(&texts, std::max<uint64_t>(utf8Bytes + n * fdaHeaderSize, 64), false) != stOk ||
      memInitDA(&nodes, sizeof(kwNode), std::max<uint64_t>(n, 1), false) != stOk) {
    memFreeFDA(&texts);
    memFreeDA(&nodes);
    freeEntryList(&list);
    return stNoMemory;
  }
  std::vector<mappingRow> rows(n);
  for (uint64_t i = 0; i < n; ++i) {
    strBlock& b = *refs[i].block;
    rows[i] = {b.cacheKey, static_cast<uint32_t>(b.cacheIndex), static_cast<uint32_t>(i + 1), 0};
    DA u = strToUtf8(b);
    if (u.data && u.count) memAFDae(&texts, static_cast<uint32_t>(i + 1), kwTextType, static_cast<uint32_t>(u.count), u.data);
    memFreeDA(&u);
  }
  // 4. The parents by their old ids.
  std::vector<mappingRow> byOld(rows);
  // A copy sorted by old id allows a binary search per parent. Take "Zebra" with id 1 and "Ant"
  // with id 2 below it: sorted, Ant becomes 1 and Zebra 2, and Ant's old parent 1 is found here
  // and turned into 2.
  std::sort(byOld.begin(), byOld.end(), [](const mappingRow& a, const mappingRow& b) { return a.oldId < b.oldId; });
  for (mappingRow& r : rows) {
    if (r.oldParent == 0 || r.oldParent == 0xFFFFFFFFu) continue;
    auto it = std::lower_bound(byOld.begin(), byOld.end(), r.oldParent,
                               [](const mappingRow& a, uint32_t id) { return a.oldId < id; });
    if (it != byOld.end() && it->oldId == r.oldParent) r.newParent = it->newId;
  }
  memIndexFDA(&texts, 0);  // texts are looked up by id one at a time
  cutCycles(rows);
  // 5. The node table in new id order.
  for (const mappingRow& r : rows) {
    kwNode k{r.newId, r.newParent, 0};
    memAppendDA(&nodes, &k);
  }
  // 6. In place of the old tables.
  memFreeDA(&s.nodes);
  memFreeFDA(&s.texts);
  s.nodes = nodes;
  s.texts = texts;
  // The recount looks parents up in the store's node table, so it has to follow the swap. The new
  // nodes start with hasChildren 0.
  kwRecount(s);
  g_idCounter = static_cast<uint32_t>(n);
  freeEntryList(&list);
  return stOk;
}

DA kwListEntries(const keywordStoreRecord& s, uint32_t parentFilter, const strBlock* textFilter, int64_t maximum) {
  DA out{};
  const uint64_t n = nodeCount(s);
  if (n == 0) return out;
  const bool filtered = textFilter && strLength(*textFilter) > 0;
  uint64_t room = n;
  if (room > 500 && (parentFilter != kwAllEntries || filtered)) room = 100;
  // The loop below stops only once the count exceeds the maximum: a maximum of 10 gives up to 11
  // tokens, which tells the caller that there are more.
  if (maximum >= 0 && static_cast<uint64_t>(maximum) < room) room = static_cast<uint64_t>(maximum) + 2;
  if (memInitDA(&out, sizeof(Token), std::max<uint64_t>(room, 1), false) != stOk) return DA{};
  std::optional<strSearchPattern> pattern;
  if (filtered) pattern.emplace(strView(*textFilter), true);
  for (uint64_t i = 0; i < n; ++i) {
    const kwNode* k = nodeAt(s.nodes, i);
    if (parentFilter == kwKeywordsOnly) {
      if (k->hasChildren) continue;
    } else if (parentFilter == kwGroupsOnly) {
      if (!k->hasChildren) continue;
    } else if (parentFilter != kwAllEntries && k->parentId != parentFilter) {
      continue;
    }
    if (pattern) {
      uint32_t len = 0;
      uint8_t* data = nullptr;
      if (memGetFDA(const_cast<FDA*>(&s.texts), k->id, kwTextType, &len, &data) != stOk) continue;
      strBlock text = strFromUtf8(data, len);
      const bool match = strLength(text) >= pattern->size() && pattern->find(strView(text)) >= 0;
      memFreeDA(&text);
      if (!match) continue;
    }
    Token t{tokenKindKeyword, k->parentId, 0, k->id, 0};
    memAppendDA(&out, &t);
    if (maximum >= 0 && out.count > static_cast<uint64_t>(maximum)) break;
  }
  // Freed so that an empty result is an unallocated DA, which the caller need not free.
  if (out.count == 0) memFreeDA(&out), out = DA{};
  return out;
}

std::vector<std::vector<uint32_t>> kwChildIndex(const keywordStoreRecord& s) {
  const uint64_t n = nodeCount(s);
  // Slot 0 lists the top-level entries and slot i + 1 the children of the node at index i. The
  // values are node indexes, not ids, and an entry whose parent has no node appears in no slot.
  std::vector<std::vector<uint32_t>> of(n + 1);
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t p = nodeAt(s.nodes, i)->parentId;
    int64_t pi = -1;
    if (p == 0) of[0].push_back(static_cast<uint32_t>(i));
    else if (memFindDA(const_cast<DA*>(&s.nodes), p, &pi) == stOk) of[static_cast<uint64_t>(pi) + 1].push_back(static_cast<uint32_t>(i));
  }
  return of;
}

DA kwChildTokens(const Token& t) {
  if (t.kind != tokenKindKeyword) return DA{};
  return kwListEntries(g_store, t.id3, nullptr, -1);
}

void kwKeepGroups(DA* tokens) {
  if (!tokens || !memDAHasElements(tokens) || tokens->elementSize != sizeof(Token)) return;
  // Going backwards, a removal shifts only tokens that were already checked.
  for (uint64_t i = tokens->count; i-- > 0;) {
    Token t{};
    std::memcpy(&t, memAtDA(tokens, i), sizeof t);
    const kwNode* k = findNode(g_store, t.id3);
    if (!k || !k->hasChildren) {
      std::memmove(tokens->data + i * sizeof(Token), tokens->data + (i + 1) * sizeof(Token),
                   (tokens->count - i - 1) * sizeof(Token));
      --tokens->count;
    }
  }
  memResetDACache(tokens);
}

statusCode kwParentOf(uint32_t id, uint32_t* parentId) {
  const kwNode* k = findNode(g_store, id);
  if (!k) return stNotFound;
  if (parentId) *parentId = k->parentId;
  return stOk;
}

// All checks come before the first write, so a refused move leaves the store untouched.
statusCode kwSetParent(uint32_t id, uint32_t newParent) {
  keywordStoreRecord& s = g_store;
  kwNode* k = findNode(s, id);
  if (!k) return stNotFound;
  if (k->parentId == newParent) return stInvalid;
  // The levels down to the new parent (a top-level entry sits at level 1);
  // the keyword itself may not be among them.
  const uint64_t n = nodeCount(s);
  uint32_t parentLevel = 0;
  for (uint32_t at = newParent; at != 0;) {
    // Meeting the keyword on the way up means the new parent is the keyword itself or lies below
    // it.
    if (at == id) return stInvalid;
    const kwNode* p = findNode(s, at);
    if (!p) return stNotFound;
    if (++parentLevel > n) return stInvalid;  // a chain without a top
    at = p->parentId;
  }
  // The height of the keyword's subtree (1 for a keyword alone), level by
  // level over the children of each node.
  const std::vector<std::vector<uint32_t>> children = kwChildIndex(s);
  uint32_t height = 0;
  int64_t self = -1;
  memFindDA(&s.nodes, id, &self);
  std::vector<uint32_t> frontier{static_cast<uint32_t>(self)}, deeper;
  while (!frontier.empty()) {
    // The subtree's deepest level is its height plus the new parent's level: a parent at level 2
    // and a subtree 3 high reach level 5. The limit also ends the loop if the children form a
    // cycle.
    if (++height + parentLevel > kwMaxDepth) return stInvalid;
    deeper.clear();
    for (uint32_t i : frontier) deeper.insert(deeper.end(), children[i + 1].begin(), children[i + 1].end());
    frontier.swap(deeper);
  }
  k = findNode(s, id);
  k->parentId = newParent;
  s.changed = 1;
  kwRecount(s);
  return stOk;
}

strBlock kwTokenText(const Token& t, uint32_t fieldId, uint32_t maxChars) {
  if (t.kind != tokenKindKeyword) return strFromView(std::u16string_view());
  if (fieldId == kwPathField) {
    strBlock path = kwPathText(t);
    // The count is in bytes, two per UTF-16 unit, so 5 characters give 10. Only the count shrinks;
    // the caller still frees the whole block.
    if (maxChars && strLength(path) > maxChars) path.count = uint64_t(maxChars) * 2;
    return path;
  }
  const uint32_t type = fieldId == 1 || fieldId == 101 ? kwTextType : fieldId;
  uint32_t len = 0;
  uint8_t* data = nullptr;
  if (!g_store.texts.data || memGetFDA(&g_store.texts, t.id3, type, &len, &data) != stOk || len == 0)
    return strFromView(std::u16string_view());
  strBlock text = strFromUtf8(data, len);
  if (maxChars && strLength(text) > maxChars) text.count = uint64_t(maxChars) * 2;
  return text;
}

// The node table counts first, so entries waiting in the working list are left out while it has
// nodes. Before the first rebuild there are no tables, and the working list is counted instead.
uint32_t kwCount() {
  if (nodeCount(g_store)) return static_cast<uint32_t>(nodeCount(g_store));
  if (!g_store.texts.data) return static_cast<uint32_t>(memDAHasElements(&g_entries) ? g_entries.count : 0);
  return static_cast<uint32_t>(memCountIDs(&g_store.texts));
}

void kwClearEntryList() { freeEntryList(&g_entries); }

void kwReleaseStore() {
  kwNoteReleased();
  keywordStoreRecord& s = g_store;
  // Clearing the flag gives up unsaved edits, so a caller that wants them must write the lists
  // first. readOnly, sharedText and the two loaded flags keep their values.
  s.changed = 0;
  freeEntryList(&g_entries);
  g_idCounter = 0;
  releaseTables(s);
  s.entryCount = 0;
  s.nestedCount = 0;
  s.hierarchical = 0;
}
