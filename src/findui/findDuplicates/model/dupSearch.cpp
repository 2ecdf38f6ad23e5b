// The duplicate search's run and report (see dupSearch.h).
#include "findui/findDuplicates/model/dupSearch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "catalogfiles/catalogFile.h"
#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "findui/findDuplicates/model/dupMatch.h"
#include "platform/localeFormat.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/stringTable.h"
#include "system/debug.h"

namespace {

// Runs a duplicate search from start to final report, filling the query record and the result view
// as it goes. fdRunSearch takes the source catalogs in turn; sourceSteps copies and filters one,
// compares it with the targets through targetSteps, then shows its pairs and lists its unmatched
// items. Matches come back through fdRecordPair, which folds them into groups under one head. The
// per-source state in the record is emptied before the next source, while lists and totals build
// up over the run. A stop request ends the loops early, but the closing steps still run.
std::atomic<uint32_t> g_activeProgress{0};

using clock_t_ = std::chrono::steady_clock;


// Progress fields (those of the progress window).
constexpr uint32_t fieldItem = 49261, fieldCountLabel = 49264;

std::u16string text(uint16_t id) { return std::u16string(resStringText(id)); }

// When the locale formatting fails, the bare digits are used, so a number is shown in either case.
std::u16string grouped(uint64_t v) {
  std::u16string out;
  if (!pf::formatGrouped(v, &out)) {
    const std::string s = std::to_string(v);
    out.assign(s.begin(), s.end());
  }
  return out;
}

// The intermediate strBlock is freed here once its text has been copied into the returned string.
std::u16string sizeText(uint64_t bytes) {
  char buf[256];
  cnvBytesToText(bytes, buf, 4, sizeof buf);
  const std::string s(buf);
  strBlock b = strFromUtf8(s);
  std::u16string t(strView(b));
  memFreeDA(&b);
  return t;
}

std::u16string plain(uint64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

std::u16string catalogName(uint32_t catId) {
  strBlock n = dbCatText(catId, 1);
  std::u16string t(strView(n));
  memFreeDA(&n);
  return t;
}

// Packs both ids into one map key: catalog 2, item 5 becomes 0x0000000200000005. fdRecordPair
// splits it again by shifting and truncating, so the catalog must stay in the high half.
uint64_t sideKey(uint32_t cat, uint32_t item) { return (uint64_t(cat) << 32) | item; }

// The list and its three indexes must be emptied together, because pairsOfA and pairsOfB hold
// positions in dupList and pairSet would suppress pairs that are no longer listed.
void forgetPairs(dupQuery* q) {
  q->dupList.clear();
  q->pairsOfA.clear();
  q->pairsOfB.clear();
  q->pairSet.clear();
}

// Looks in the current source's copy only, so the id must be a source item's; an id not found
// there counts as 0 bytes.
uint64_t itemSize(const dupQuery& q, uint32_t itemId) {
  auto at = q.src.indexOfId.find(itemId);
  return at == q.src.indexOfId.end() ? 0 : q.src.items[at->second].rec.size;
}

void uniques(dupQuery* q, dupRunView& view);

// Compares the loaded source with target j. *compared becomes true only when the target's items
// were gone through without a stop; a catalog that can't be copied is logged and skipped, leaving
// *stopped alone so that the caller moves on to the next target.
void targetSteps(dupQuery* q, dupRunView& view, uint64_t j, uint64_t sourceIndex, uint64_t sources,
                 const dupCatalogCopy*& target, dupCatalogCopy& own, bool* compared, bool* stopped) {
  const Token t = q->trgCats[j];
  const uint64_t h = q->trgCats.size();
  *compared = false;
  view.progressPosition(j);
  std::u16string label = catalogName(q->srcCatId) + u" (";
  // The position is shown for sources before the last: the first of three gives "1/3, ", the third
  // gives nothing.
  if (sources > 1 && sourceIndex + 1 < sources)
    label += plain(sourceIndex + 1) + u"/" + plain(sources) + u", ";
  label += grouped(q->srcItemCount) + u") - " + catalogName(t.id2) + u" (";
  const bool same = t.id2 == q->srcCatId;
  // Comparing a catalog with itself uses the source copy already in memory instead of making a
  // second one.
  if (same) {
    target = &q->src;
  } else {
    const statusCode st = fdCopyCatalog(t.id2, &own);
    if (st != stOk) {
      logMsg(logNormal, "fd: catalog load failed", st, int64_t(j), LOGSRC, __LINE__);
      logToken("fd: catalog was NOT loaded/compared: ", &t, LOGSRC, __LINE__);
      return;
    }
    target = &own;
  }
  label += grouped(target->itemCount) + u")";
  // The number of targets still to come is added, so with h = 5 and j = 1 the text gets 3; the
  // last target gets no such suffix.
  if (j + 1 < h) {
    strBlock more{};
    strAppendFormat(&more, resStringText(8852).data(), uint64_t(h - j - 1));
    label += std::u16string(strView(more));
    memFreeDA(&more);
  }
  view.progressText(fieldItem, label);
  view.progressText(fieldCountLabel, text(8844));
  view.progressCount(h - j);
  q->trgCatId = t.id2;
  q->trgItemCount = target->itemCount;
  q->trgCatFlag = target->fileCheck ? 1 : 0;
  // The path limit applies to the target side too, but the level limit is passed as 0 when onlySrc
  // is set. The source side in sourceSteps applies its level regardless of onlySrc.
  if (q->pathContains || q->limitLevel)
    fdBuildFolderSet(*target, q->pathContains ? q->pathText : std::u16string(),
                     q->limitLevel && !q->onlySrc ? q->level : 0, &q->trgFolderSet);
  // Both callbacks read the catalog ids from the record, so trgCatId has to be set before the
  // first item is visited.
  const auto record = [&](uint32_t s, uint32_t tr) { fdRecordPair(q, q->srcCatId, s, q->trgCatId, tr); };
  const auto cancelled = [&](uint64_t remaining) { return view.progressCount(remaining); };
  for (uint64_t i = 0; i < target->items.size(); ++i) {
    // Stop is looked at every 64 items besides the count's own checks, so
    // that a target whose items match many sources ends soon too.
    if (!fdVisitTargetItem(i, *target, target->items[i], q, record, cancelled) || (i % 64 == 63 && view.cancelled())) {
      *stopped = true;
      break;
    }
  }
  *compared = !*stopped;
  // Back to an unlimited set, which admits every parent, so this target's folder ids can't filter
  // another catalog.
  q->trgFolderSet = dupFolderSet{};
  // Dropping the copy now means that no two foreign targets are held in memory at once. The
  // source's own copy must survive for the targets that follow.
  if (!same) own = dupCatalogCopy{};
}

// Handles one source completely. A failed copy returns before anything needs cleaning; after that,
// the exits go through cleanUp.
void sourceSteps(dupQuery* q, dupRunView& view, const Token& s, uint64_t sourceIndex, uint64_t sources,
                 bool* stopped) {
  logToken("fd: comparing source cat", &s, LOGSRC, __LINE__);
  const statusCode st = fdCopyCatalog(s.id2, &q->src);
  if (st != stOk) {
    logMsg(logNormal, "fd: catalog load failed", st, s.id2, LOGSRC, __LINE__);
    logMsg(logNormal, "Catalog (ID/index) NOT found!", s.id2, -1, LOGSRC, __LINE__);
    return;
  }
  q->srcCatId = s.id2;
  q->srcCatFlag = q->src.fileCheck ? 1 : 0;
  // The sequence restarts for each source, so pairSeq is also the number of pairs recorded for the
  // current one, which fdShowSourcePairs uses as its progress range.
  q->pairSeq = 0;
  q->srcItemCount = q->src.itemCount;
  if (q->pathContains || q->limitLevel)
    fdBuildFolderSet(q->src, q->pathContains ? q->pathText : std::u16string(), q->limitLevel ? q->level : 0,
                     &q->srcFolderSet);
  fdPrepareSourceEntry(q->src, &q->srcItems);
  // srcItems may still hold items that fail the filters, hence the count here. The highest id is
  // taken over all of them, as matchedIds is indexed by item id.
  uint64_t passing = 0;
  uint32_t maxId = 0;
  for (const dupItem& i : q->srcItems) {
    if (fdItemPasses(*q, i.rec, 1) && fdKindMatches(*q, i.rec.typeCode)) ++passing;
    maxId = std::max(maxId, i.rec.itemId);
  }
  q->candidates += passing;
  const auto cleanUp = [&] {
    q->srcItems.clear();
    q->src = dupCatalogCopy{};
    q->matchedIds.clear();
    q->matchedCount = 0;
    q->srcFolderSet = dupFolderSet{};
    // When duplicates aren't wanted, pairs serve only this source's matching and are dropped with
    // it.
    if (!q->findDup) forgetPairs(q);
    // Without uniques, a finished source needn't be a target again, since its matches with the
    // others are already recorded: with A, B, C on both sides, A meets the full list, then B meets
    // B and C. With uniques the list stays whole, because matchedIds is rebuilt per source and B's
    // items must still be marked as matched by A.
    if (!q->fndUniques) {
      auto& l = q->trgCats;
      l.erase(std::remove_if(l.begin(), l.end(), [&](const Token& t) { return std::memcmp(&t, &s, sizeof t) == 0; }),
              l.end());
    }
  };
  // With no candidate there is nothing to compare, but the cleanup still runs and may take this
  // source out of the targets.
  if (!passing) {
    logToken("fd: source catalog had no items maching chosen filter. nothing to find here.", &s, LOGSRC, __LINE__);
    cleanUp();
    return;
  }
  fdSortWorkingList(q);
  // One flag per possible id, 0 included: a highest id of 9 needs 10 entries.
  q->matchedIds.assign(size_t(maxId) + 1, false);
  q->matchedCount = 0;
  const uint64_t h = q->trgCats.size();
  view.progressRange(h);
  uint32_t compared = 0;
  dupCatalogCopy own;
  // h stays valid through the loop because trgCats is shortened only in cleanUp, after the last
  // target.
  for (uint64_t j = 0; j < h && !*stopped; ++j) {
    const Token& t = q->trgCats[j];
    if (t.kind != tokenKindCatalog) continue;
    // The source is skipped among its own targets unless matches inside one catalog were asked
    // for.
    if (t.id2 == q->srcCatId && !q->inclSame) continue;
    const dupCatalogCopy* target = nullptr;
    bool done = false;
    targetSteps(q, view, j, sourceIndex, sources, target, own, &done, stopped);
    if (done) ++compared;
    if (view.cancelled()) *stopped = true;
  }
  if (!*stopped) {
    if (compared < h)
      logMsg(logNormal, "fd: not all selected catalog could be searched and compared", compared, int64_t(h), LOGSRC,
             __LINE__);
    // The fewest targets any source was compared with (a source leaves the
    // targets when no uniques are asked, so later sources meet fewer).
    q->trgSearched = std::min(q->trgSearched, compared);
    q->dupItemCount = fdCountOriginals(*q);
    statusCode shown = stOk;
    // Pairs are shown once all targets of the source are done, not while matching, because later
    // matches can still join a group.
    if (q->matchedCount && q->findDup) {
      logMsg(logDetail, "fd: displaying duplicates", q->srcCatId, int64_t(q->matchedCount), LOGSRC, __LINE__);
      shown = fdShowSourcePairs(q, view);
      view.setText(fdNodeToken(tokenKindDupResults), fdDuplicatesNodeText(*q, false));
    }
    // A stop while the pairs were being shown also skips the uniques.
    if (q->fndUniques && shown != stCancelled) uniques(q, view);
  }
  cleanUp();
}

// Whatever remains of the working list after the matched items are dropped is unique, provided it
// passes the filters. It must run after all targets were compared, since an item counts as
// unmatched only then.
void uniques(dupQuery* q, dupRunView& view) {
  logMsg(logDetail, "determining unique items...", int64_t(q->srcItems.size()), int64_t(q->matchedCount), LOGSRC,
         __LINE__);
  const auto began = clock_t_::now();
  view.progressText(fieldItem, text(8845));
  const statusCode dropped = fdDropMatchedItems(q, view);
  logMsg(logDetail, "unique items found...", int64_t(q->srcItems.size()), int64_t(q->matchedCount), LOGSRC, __LINE__);
  q->msUniques = msSince(began);
  // A cancelled drop leaves the list half compacted, so it must not be listed.
  if (dropped == stCancelled) return;
  const auto listing = clock_t_::now();
  const Token node = fdNodeToken(tokenKindUniques);
  view.add(node, fdNodeToken(tokenKindDupPane));
  view.progressText(fieldItem, text(8846));
  view.progressText(fieldCountLabel, text(8847));
  view.progressRange(q->srcItems.size());
  for (uint64_t j = 0; j < q->srcItems.size(); ++j) {
    const dupItem& i = q->srcItems[j];
    // The filters are applied again because the working list can contain items that were never
    // candidates; those are neither matched nor unique.
    if (fdItemPasses(*q, i.rec, 1) && fdKindMatches(*q, i.rec.typeCode)) {
      q->uniqueList.push_back(uniqueEntry{q->uniqueCount, q->srcCatId, i.rec.itemId});
      view.add(fdItemToken(q->srcCatId, i.rec.itemId), node);
      // uniqueCount runs on across sources, so the tree is expanded and the node selected once per
      // run, at the first unique item.
      if (q->uniqueCount == 0) {
        view.expandRoot();
        view.select(node);
      }
      ++q->uniqueCount;
      q->uniqueBytes += i.rec.size;
    }
    // The checks come after the item is stored and counted, so a stop here leaves list, count and
    // bytes in agreement.
    if (view.progressPosition(j)) break;
    if (j % 7 == 0 && view.progressCount(q->srcItems.size() - j)) break;
  }
  q->msShowUniques += msSince(listing);
  logMsg(logDetail, "unique items displayed...", q->uniqueCount, int64_t(q->uniqueBytes), LOGSRC, __LINE__);
  if (q->uniqueCount) view.setText(node, fdUniquesNodeText(*q));
}

}  // namespace

// A node is identified by its kind alone, so building the token again later addresses the same
// node.
Token fdNodeToken(uint16_t kind) { return Token{kind, tokenNoId, 0, 0, 0}; }

Token fdItemToken(uint32_t catId, uint32_t itemId) { return tokenItem(catId, itemId); }

// Atomic, so the id can be read on one thread while another sets it. It is 0 when no run is
// active.
uint32_t activeDupProgressId() { return g_activeProgress.load(); }
void fdSetActiveProgressId(uint32_t id) { g_activeProgress.store(id); }

// Adds a match of source item S and target item T, keeping groups flat: a match with a known
// duplicate is filed under that duplicate's head. Starting with (1,2), a match of 2 with 3 is
// stored as (1,3), and one of 4 with 2 as (1,4). The mirrored match of 2 with 1 adds nothing.
void fdRecordPair(dupQuery* q, uint32_t srcCat, uint32_t srcItem, uint32_t trgCat, uint32_t trgItem) {
  const uint64_t s = sideKey(srcCat, srcItem), t = sideKey(trgCat, trgItem);
  // The first record (in list order) that decides, as a walk from the start
  // would meet it: S as its B, T as its A, or T as its B.
  int64_t stop = -1;
  // Indexes are appended in ascending order, so the front of a vector is the earliest pair for
  // that key; the lowest of the three lookups wins.
  const auto earliest = [&](const std::unordered_map<uint64_t, std::vector<uint32_t>>& m, uint64_t key) {
    auto at = m.find(key);
    if (at != m.end() && !at->second.empty()) {
      const int64_t first = at->second.front();
      if (stop < 0 || first < stop) stop = first;
    }
  };
  earliest(q->pairsOfB, s);
  earliest(q->pairsOfA, t);
  earliest(q->pairsOfB, t);
  uint64_t a = s, b = t;
  bool linked = false;
  if (stop >= 0) {
    const dupPair& r = q->dupList[size_t(stop)];
    const uint64_t ra = sideKey(r.catA, r.itemA), rb = sideKey(r.catB, r.itemB);
    // S is already a duplicate, so T goes under S's head, unless T is that head.
    if (s == rb) {
      if (t == ra) return;
      a = ra;
      b = t;
    } else if (t == ra) {
      a = s;
      b = t;
    } else {
      if (s == ra) return;
      a = ra;
      b = s;
    }
    linked = true;
  } else {
    // No earlier pair redirects this one, but S may already head a group. linked then keeps its
    // size from being added to dupItemBytes twice.
    auto at = q->pairsOfA.find(s);
    linked = at != q->pairsOfA.end() && !at->second.empty();
  }
  // Redirection can produce a pair that is already listed: after (1,2) and (1,3), a match of 2
  // with 3 gives (1,3) again.
  if (!q->pairSet.insert({a, b}).second) return;
  const uint32_t index = uint32_t(q->dupList.size());
  q->dupList.push_back(dupPair{uint32_t(q->pairSeq), uint32_t(a >> 32), uint32_t(a), uint32_t(b >> 32), uint32_t(b)});
  q->pairsOfA[a].push_back(index);
  q->pairsOfB[b].push_back(index);
  ++q->pairSeq;
  const uint64_t bytes = itemSize(*q, srcItem);
  // dupBytes grows with every new pair, dupItemBytes only when a group starts. A 10-byte item with
  // three duplicates adds 30 and 10.
  q->dupBytes += bytes;
  if (!linked) q->dupItemBytes += bytes;
}

// B is placed under A, and A under the duplicates node, so A has to be added first. The first pair
// of the run also opens the tree.
void fdShowPair(dupQuery* q, dupRunView& view, const Token& a, const Token& b) {
  const Token node = fdNodeToken(tokenKindDupResults);
  view.add(a, node);
  view.add(b, a);
  ++q->dupCount;
  if (q->dupCount == 1) {
    view.expandRoot();
    view.select(node);
  }
}

statusCode fdShowSourcePairs(dupQuery* q, dupRunView& view) {
  const auto began = clock_t_::now();
  view.progressText(fieldItem, text(8848));
  view.progressText(fieldCountLabel, text(8847));
  view.progressRange(q->pairSeq);
  statusCode st = stOk;
  uint64_t shown = 0;
  for (uint64_t j = 0; j < q->dupList.size(); ++j) {
    const dupPair& p = q->dupList[j];
    // The list also holds pairs of earlier sources; those headed by another catalog are passed
    // over.
    if (p.catA != q->srcCatId) continue;
    fdShowPair(q, view, fdItemToken(p.catA, p.itemA), fdItemToken(p.catB, p.itemB));
    ++shown;
    if (view.progressPosition(shown)) st = stCancelled;
    // The comparison keeps the unsigned subtraction from wrapping when more pairs are shown than
    // this source recorded.
    if (j % 7 == 0 && view.progressCount(q->pairSeq > shown ? q->pairSeq - shown : 0)) st = stCancelled;
    if (st == stCancelled || view.cancelled()) {
      st = stCancelled;
      break;
    }
  }
  q->msShowDups += msSince(began);
  return st;
}

// Sorts the working list by item id, giving up the key order used for matching, so it may run only
// after the last target. On a cancel the list is left partly compacted and must be discarded.
statusCode fdDropMatchedItems(dupQuery* q, dupRunView& view) {
  auto& l = q->srcItems;
  std::sort(l.begin(), l.end(), [](const dupItem& a, const dupItem& b) { return a.rec.itemId < b.rec.itemId; });
  if (l.size() > 100000 || q->matchedCount > 2000) {
    view.progressRange(q->matchedCount);
    view.progressText(fieldCountLabel, text(8844));
  }
  // One pass: the matched records leave, the rest keep their order by id.
  size_t kept = 0;
  uint64_t dropped = 0;
  // Compacts in place: kept never passes i, so no unread record is overwritten. Ids 2, 5, 7 with 5
  // matched become 2, 7, and the resize cuts the leftover tail.
  for (size_t i = 0; i < l.size(); ++i) {
    const uint32_t id = l[i].rec.itemId;
    if (id < q->matchedIds.size() && q->matchedIds[id]) {
      ++dropped;
      if (dropped % 7 == 0) {
        if (view.progressPosition(dropped)) return stCancelled;
        if (view.progressCount(q->matchedCount - dropped) || view.cancelled()) return stCancelled;
      }
      continue;
    }
    l[kept++] = l[i];
  }
  l.resize(kept);
  return stOk;
}

// Counts distinct heads, not pairs: (1,2), (1,3), (4,5) gives 2.
uint32_t fdCountOriginals(const dupQuery& q) {
  std::unordered_set<uint64_t> heads;
  for (const dupPair& p : q.dupList) heads.insert(sideKey(p.catA, p.itemA));
  return uint32_t(heads.size());
}

std::u16string fdRootNodeText(const dupQuery& q) {
  // Widened to 64 bits before adding, so two large 32-bit counts can't overflow the sum.
  std::u16string t = text(8849) + u" (" + grouped(uint64_t(q.dupItemCount) + q.uniqueCount) + u" " + text(8207) +
                     u", " + sizeText(q.dupItemBytes + q.uniqueBytes);
  if (q.dupCount) t += u" / " + grouped(q.dupCount) + u" " + text(8207) + u", " + sizeText(q.dupBytes);
  return t + u")";
}

std::u16string fdDuplicatesNodeText(const dupQuery& q, bool withItems) {
  std::u16string t = text(8850) + u" (";
  if (withItems) t += grouped(q.dupItemCount) + u" " + text(8207) + u", " + sizeText(q.dupItemBytes) + u" / ";
  return t + grouped(q.dupCount) + u" " + text(8207) + u", " + sizeText(q.dupBytes) + u")";
}

std::u16string fdUniquesNodeText(const dupQuery& q) {
  std::u16string t = text(8851);
  if (q.uniqueCount)
    t += u" (" + grouped(q.uniqueCount) + u" " + text(8207) + u", " + sizeText(q.uniqueBytes) + u")";
  return t;
}

// Builds the English summary from the record. The target count is followed by "|" and trgSearched
// when the two differ, as in "compared 1 with 3|2 catalogs". Milliseconds are divided as integers,
// so 1999 reads as 1 second. Bracketed sizes are the memory of the list entries: 3 pairs make 60
// bytes.
std::u16string fdReport(const dupQuery& q) {
  std::u16string r = u"find duplicates completed. compared " + plain(q.srcCats.size()) + u" with " +
                     plain(q.trgCats.size());
  if (q.trgSearched != q.trgCats.size()) r += u"|" + plain(q.trgSearched);
  r += u" catalogs in " + plain(q.msTotal / 1000) + u" seconds.";
  r += u"\nfound " + plain(q.dupList.size()) + u" (" + plain(q.dupItemCount) + u"/" + plain(q.dupCount) +
       u") duplicates (" + sizeText(q.dupItemBytes) + u"/" + sizeText(q.dupBytes) + u" [" +
       sizeText(q.dupList.size() * sizeof(dupPair)) + u"])";
  if (q.fndUniques)
    r += u"; found " + plain(q.uniqueList.size()) + u" (" + plain(q.uniqueCount) + u") uniques (" +
         sizeText(q.uniqueBytes) + u" [" + sizeText(q.uniqueList.size() * sizeof(uniqueEntry)) + u"])";
  if (optGetBool(prfShowDebugMenu) || optGetBool(prfScnShowPerformanceStats))
    r += u" performing " + grouped(q.comparisons) + u" comparisons in " + grouped(q.msCompare / 1000) +
         u" seconds [" + grouped(q.msUniques / 1000) + u";" + grouped(q.msShowDups / 1000) + u"|" +
         grouped(q.msShowUniques / 1000) + u"])";
  return r + u".";
}

// Has a single exit, so the pause of the sync thread, the wait cursor and the active progress id
// set at the start are undone after a stop as well.
statusCode fdRunSearch(dupQuery* q, dupRunView& view) {
  const auto began = clock_t_::now();
  fdSetActiveProgressId(q->progressId);
  view.clear();
  const Token root = fdNodeToken(tokenKindDupPane);
  view.add(root, Token{});
  if (q->findDup) view.add(fdNodeToken(tokenKindDupResults), root);
  logMsg(logNormal, "find duplicates initiated", int64_t(q->srcCats.size()), int64_t(q->trgCats.size()), LOGSRC,
         __LINE__);
  view.post(appEventWaitCursor, 1, nullptr);
  lsSyncThreadPause();
  // Must precede the next line, which takes its starting value from the final target list.
  if (q->trgSearchSource) q->trgCats = q->srcCats;
  q->trgSearched = uint32_t(q->trgCats.size());
  bool stopped = false;
  const uint64_t sources = q->srcCats.size();
  for (uint64_t i = 0; i < sources && !stopped; ++i) {
    // A copy, so the token handed down stays independent of the lists in the record.
    const Token s = q->srcCats[i];
    if (s.kind != tokenKindCatalog) continue;
    sourceSteps(q, view, s, i, sources, &stopped);
    if (view.cancelled()) stopped = true;
  }
  // The end of the run, also after a stop.
  q->msTotal = msSince(began);
  // Brings pairs with the same head together, as fdDuplicatesList requires, and being stable keeps
  // them in recorded order within a group.
  std::stable_sort(q->dupList.begin(), q->dupList.end(), [](const dupPair& a, const dupPair& b) {
    return a.catA != b.catA ? a.catA < b.catA : a.itemA < b.itemA;
  });
  // The sort moved the pairs, so the stored indexes no longer fit and are discarded along with the
  // pair set.
  q->pairsOfA.clear();
  q->pairsOfB.clear();
  q->pairSet.clear();
  q->dupItemCount = fdCountOriginals(*q);
  // Replaces the number counted up by fdShowPair with the list's real length, which also covers
  // pairs that were recorded but not shown.
  q->dupCount = uint32_t(q->dupList.size());
  if (q->findDup) view.setText(fdNodeToken(tokenKindDupResults), fdDuplicatesNodeText(*q, true));
  view.setText(root, fdRootNodeText(*q));
  view.post(appEventWaitCursor, 0, nullptr);
  view.post(appEventBeep, 0, nullptr);
  // Raised only when no source item passed the filters and there are no results, not when
  // candidates existed but had no duplicates.
  if (q->candidates == 0 && q->dupItemCount == 0 && q->uniqueCount == 0) view.post(appEventCouldNotSave, 22057, nullptr);
  const std::u16string report = fdReport(*q);
  strBlock logged = strFromView(report);
  logStr(logNormal, logged, int64_t(q->dupList.size() * sizeof(dupPair)),
         int64_t(q->uniqueList.size() * sizeof(uniqueEntry)), LOGSRC, __LINE__);
  memFreeDA(&logged);
  if (optGetBool(prfScnShowPerformanceStats)) view.post(appEventMessageText, 0, &report);
  lsSyncThreadResume();
  fdSetActiveProgressId(0);
  return stOk;
}
