// The last duplicate query and its results (see dupResults.h).
#include "findui/findDuplicates/model/dupResults.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "database/tokenEngine.h"
#include "findui/findDuplicates/model/dupSearch.h"

namespace {

// Keeps the latest finished or loaded duplicate query in one static record and serves its results
// to the rest of the program. A search's record is moved in whole by fdAdoptResults; the list
// builders turn its pairs and uniques into tokens, and the removal functions cut entries out and
// adjust the counts. Without locks, these functions rely on running on one thread.
dupQuery g_last;
uint32_t g_nextId = 37647;

bool denotes(uint32_t cat, uint32_t item, const Token& t) {
  return t.kind == tokenKindItem && t.id2 == cat && t.id3 == item;
}

DA tokenList() {
  DA list{};
  memInitDA(&list, sizeof(Token), 12, true);
  return list;
}

// The list is created at the first append, so a result without entries stays a zeroed DA.
void append(DA* list, const Token& t) {
  if (!list->capacity) *list = tokenList();
  memAppendDA(list, &t);
}

}  // namespace

dupQuery& lastDupQuery() { return g_last; }

uint32_t nextDupQueryId() { return g_nextId++; }

// A failed read returns before g_last is touched. A successful one swaps in the file's query part,
// then puts the earlier lists and counts back, since the move assignment replaces the whole
// record.
bool fdEnsureLastQuery() {
  if (g_last.queryId && !g_last.srcCats.empty() && !g_last.trgCats.empty()) return true;
  dupQuery read;
  if (fdReadLastQuery(&read) != stOk) return false;
  // The read query replaces the query part; results of an earlier search stay.
  dupQuery kept = std::move(g_last);
  g_last = std::move(read);
  g_last.dupList = std::move(kept.dupList);
  g_last.uniqueList = std::move(kept.uniqueList);
  g_last.resultWindow = kept.resultWindow;
  g_last.dupCount = kept.dupCount;
  g_last.dupItemCount = kept.dupItemCount;
  g_last.uniqueCount = kept.uniqueCount;
  g_last.uniqueBytes = kept.uniqueBytes;
  g_last.dupItemBytes = kept.dupItemBytes;
  g_last.dupBytes = kept.dupBytes;
  g_last.queryId = nextDupQueryId();
  return true;
}

void fdAdoptResults(dupQuery&& finished) { g_last = std::move(finished); }

DA fdDuplicatesList(bool withA, bool withB) {
  DA list{};
  // Comparing with the previous head alone is enough because fdRunSearch leaves the pairs sorted
  // by head: heads 1, 1, 4 give 1, 4.
  Token lastA{};
  for (const dupPair& p : g_last.dupList) {
    if (withA) {
      const Token a = fdItemToken(p.catA, p.itemA);
      if (std::memcmp(&a, &lastA, sizeof a) != 0) {
        append(&list, a);
        lastA = a;
      }
    }
    if (withB) append(&list, fdItemToken(p.catB, p.itemB));
  }
  return list;
}

DA fdUniquesList() {
  DA list{};
  for (const uniqueEntry& u : g_last.uniqueList) append(&list, fdItemToken(u.catId, u.itemId));
  return list;
}

// A pair goes when the item is on either side. With (1,2), (1,3), (4,5), removing 2 leaves two
// pairs and two heads; removing 1 leaves one of each.
statusCode fdRemoveFromDuplicates(const Token& item) {
  auto& l = g_last.dupList;
  const size_t before = l.size();
  l.erase(std::remove_if(l.begin(), l.end(),
                         [&](const dupPair& p) { return denotes(p.catA, p.itemA, item) || denotes(p.catB, p.itemB, item); }),
          l.end());
  const size_t removed = before - l.size();
  if (!removed) return stOk;
  g_last.dupCount = g_last.dupCount >= removed ? g_last.dupCount - uint32_t(removed) : 0;
  g_last.dupItemCount = fdCountOriginals(g_last);
  return stOk;
}

statusCode fdRemoveFromUniques(const Token& item) {
  auto& l = g_last.uniqueList;
  const size_t before = l.size();
  l.erase(std::remove_if(l.begin(), l.end(), [&](const uniqueEntry& u) { return denotes(u.catId, u.itemId, item); }),
          l.end());
  const size_t removed = before - l.size();
  g_last.uniqueCount = g_last.uniqueCount >= removed ? g_last.uniqueCount - uint32_t(removed) : 0;
  return stOk;
}

bool fdHasDuplicates() { return !g_last.dupList.empty(); }
bool fdHasUniques() { return !g_last.uniqueList.empty(); }
bool fdHasResults() { return fdHasDuplicates() || fdHasUniques(); }

void fdResultSummary(dupSummary* out, std::u16string* report) {
  *out = dupSummary{};
  if (fdHasResults()) {
    const dupQuery& q = g_last;
    *out = dupSummary{q.queryId,     q.resultWindow, uint32_t(q.srcCats.size()), uint32_t(q.trgCats.size()),
                      q.dupCount,    q.dupItemCount, q.uniqueCount,              q.uniqueBytes,
                      q.dupItemBytes, q.dupBytes};
  }
  if (report) *report = fdReport(g_last);
}

// The counters stay as they are; fdResultSummary tests the lists, so it returns zeros afterwards.
statusCode fdClearResults(bool withCatalogLists) {
  g_last.dupList = {};
  g_last.uniqueList = {};
  if (withCatalogLists) {
    g_last.srcCats = {};
    g_last.trgCats = {};
  }
  return stOk;
}
