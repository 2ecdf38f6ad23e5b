// Criteria compilation, the search list and the folder sets of a find.
#include <algorithm>
#include <memory>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "search/findEngine.h"

namespace {

constexpr statusCode stNoCriteria = 22423;
constexpr statusCode stIndexRange = 22002;
constexpr uint64_t smallCatalog = 4096000;

// The array stores plain bytes, hence the cast. The pointer is null when there are no rows, and it
// is fetched anew after a row was deleted.
findCriterion* rowsOf(findContext* ctx) { return static_cast<findCriterion*>(static_cast<void*>(ctx->criteria.data)); }
findTestPair* pairsOf(findContext* ctx) { return static_cast<findTestPair*>(static_cast<void*>(ctx->compiled.data)); }

// Gives up the whole row, with its texts and reference image. fndeReleaseCriterion alone is what a
// row gets that stays in the query and may be compiled again.
void releaseRow(findCriterion* r) {
  fndeReleaseCriterion(r);
  memFreeDA(&r->value);
  memFreeDA(&r->value2);
  memFreeDA(&r->folderSet);
  queryReleaseImage(r->refImage);
  r->refImage = 0;
}

// These are the rows answered through a folder set: the path attribute, and operator 6 of the name
// and any-text attributes.
bool isPathRow(const findCriterion& r) {
  return r.kind == faPath || (r.op == 6 && (r.kind == faName || r.kind == faAnyText));
}

}  // namespace

// ---- rows ------------------------------------------------------------------------------------------

uint8_t fndeCriterionAllowsEmpty(const findCriterion* row) {
  // A missing row gives 255, which reads as true for a caller that only checks for nonzero.
  // Otherwise the result is 1 or 0, chosen by attribute and operator together: operator 3 may lack
  // a value for faContent but not for faTags.
  if (!row) return 255;
  const int16_t op = row->op;
  auto in = [op](std::initializer_list<int16_t> ops) { return std::find(ops.begin(), ops.end(), op) != ops.end(); };
  switch (row->kind) {
    case faName: return in({12});
    case faAudio: return in({10, 11});
    case faPhoto: return in({1, 2, 3, 13, 14, 15, 16, 18, 19});
    case faVideo: return in({14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25});
    case faIptc: return in({29});
    case faExif: return in({21, 35, 36, 37});
    case faComment:
    case faPath: return in({7, 8});
    case faContent: return in({3});
    case faTags: return in({5});
    case faAnnotations: return in({2});
    default: return 0;
  }
}

// Fills derived parts of the row and then checks that the value its class needs is there. The
// order matters: a date row is refused when its day part is 0, and that part may only just have
// been taken from dateValue.
statusCode fndeCheckCriterion(findCriterion* row) {
  if (!row) return -1;
  // The date parts without a change of zone, as the value is kept.
  if (row->dateValue != 0 && row->dateParts.day == 0) row->dateParts = cnvRwTimeToRecord(row->dateValue);
  if ((row->kind == faFileType || row->kind == faCreator) && row->dateValue == 0)
    row->dateValue = static_cast<uint32_t>(row->number);
  switch (row->valueClass) {
    case vcString:
      return fndeCriterionAllowsEmpty(row) || row->value.data ? stOk : stNoCriteria;
    case vcDate:
      return row->dateValue == 0 || row->dateParts.day == 0 ? stNoCriteria : stOk;
    case vcNumber:
      // Only -1 stands for a number not given; 0 is a value.
      return row->number == -1 ? stNoCriteria : stOk;
    case vcRational:
      return row->ratioDen == 0 ? stNoCriteria : stOk;
    case vcCoordinate:
      // A NaN counts as a value.
      if (row->op == opExifGpsRange)
        return (row->geoNorth == 0 && row->geoWest == 0) || (row->geoSouth == 0 && row->geoEast == 0) ? stNoCriteria
                                                                                                        : stOk;
      if (row->op == opExifNearGps) return row->geoNorth == 0 && row->geoWest == 0 ? stNoCriteria : stOk;
      return stOk;
    case vcSimilarPhoto:
      return row->refImage == 0 ? stNoCriteria : stOk;
    default:
      return stOk;
  }
}

// Turns "on this day" and the recent operators into a date, counted from the start of the local
// day. A dateValue already set is kept, and so the other date operators are left alone.
void fndeRelativeDates(findCriterion* row) {
  if (!row || row->dateValue != 0) return;
  const bool onThisDay = row->kind == faExif && row->op == 21;
  const bool recent = (row->kind == faExif && row->op == 22) ||
                      ((row->kind == faCreated || row->kind == faModified) && row->op == 9);
  if (!onThisDay && !recent) return;
  const rwTime today = cnvRwTimeDayStart(queryUp().localNow());
  row->dateValue = onThisDay ? today : queryRelativeStart(today, static_cast<uint32_t>(row->number));
}

void fndeChooseTests(const findCriterion* row, findTestPair* pair, bool withinFoundItems) {
  if (!pair) return;
  *pair = {};
  if (!row) return;
  *pair = fndeFileAttributeTests(*row, withinFoundItems);
  // The metadata tests are asked only when the file attributes offer neither kind of test, so a
  // row is served by one of the two groups and never by a mix.
  if (!pair->entryTest && !pair->recordTest) *pair = fndeMetadataTests(*row, withinFoundItems);
}

void fndeReleaseCompiled(findContext* ctx) {
  if (!ctx) return;
  findCriterion* rows = rowsOf(ctx);
  for (uint64_t i = 0; rows && i < ctx->criteria.count; ++i) fndeReleaseCriterion(&rows[i]);
  memFreeDA(&ctx->compiled);
  ctx->entryTests = ctx->recordTests = ctx->criteriaCount = 0;
  ctx->recordWalk = ctx->entryWalk = ctx->combinedWalk = 0;
}

// Checks and prepares the rows one by one, picks a test pair for each, and then derives which
// walks the find needs. The pairs grow in a local array that passes to the context only on
// success. Rows without a criterion are removed from the context itself, and they stay removed
// even when a later row fails.
statusCode fndeCompileCriteria(findContext* ctx) {
  if (!ctx) return stIndexRange;
  fndeReleaseCompiled(ctx);
  DA compiled{};
  statusCode st = memInitDA(&compiled, sizeof(findTestPair), ctx->criteria.count + 2, true);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    return st;
  }
  int16_t entryTests = 0, recordTests = 0;
  const bool withinFound = ctx->mode == scopeFoundItems;
  // The index moves on only for a row that is kept. When row 1 of three is dropped, the former row
  // 2 takes its place and is looked at next; a plain increment would skip it.
  for (uint64_t i = 0; i < ctx->criteria.count;) {
    findCriterion* row = rowsOf(ctx) + i;
    // Has to come before the check: a relative row arrives with a dateValue of 0 and would be
    // refused as having no date.
    fndeRelativeDates(row);
    st = fndeCheckCriterion(row);
    if (st != stOk) break;
    strBlock bar = strFromView(u"|", true);
    row->hasKeywordPath = strFind(row->value, bar, 0, 0) >= 0;
    if (row->valueClass == vcEmpty) {  // no criterion: dropped
      // What the row owns must go first, since deleting it from the array loses the only pointers
      // to it.
      releaseRow(row);
      if ((st = memDeleteDA(&ctx->criteria, 0, static_cast<int64_t>(i), 1)) != stOk) {
        logErr(stIndexRange, LOGSRC, __LINE__, static_cast<int64_t>(i));
        st = stIndexRange;
        break;
      }
      continue;
    }
    findTestPair pair{};
    fndeChooseTests(row, &pair, withinFound);
    if (!pair.entryTest && !pair.recordTest) {
      // A row the user filled that no test serves is refused: dropping it
      // would make an AND query find more than it asks for.
      logMsg(logNormal, "fndeCompileCriteria: no test for attribute and operator", row->kind, row->op, LOGSRC, __LINE__);
      st = stNoCriteria;
      break;
    }
    // A pair is appended only for a row that stays, which keeps pair i next to row i. The loop in
    // fndeTestCatalog relies on that.
    if ((st = fndePrepareCriterion(row)) != stOk || (st = memAppendDA(&compiled, &pair)) != stOk) {
      logErr(st, LOGSRC, __LINE__);
      break;
    }
    // A pair with both tests counts in both sums, so together they can exceed the number of rows.
    entryTests += pair.entryTest != nullptr;
    recordTests += pair.recordTest != nullptr;
    ++i;
  }
  // Rows before the failing one may already be prepared, so the prepared parts of all rows are
  // released. The rows themselves stay with the context.
  if (st != stOk) {
    findCriterion* rows = rowsOf(ctx);
    for (uint64_t i = 0; rows && i < ctx->criteria.count; ++i) fndeReleaseCriterion(&rows[i]);
    memFreeDA(&compiled);
    return st;
  }
  ctx->compiled = compiled;
  ctx->entryTests = entryTests;
  ctx->recordTests = recordTests;
  ctx->criteriaCount = static_cast<int16_t>(ctx->criteria.count);
  // Each kept row has at least one test, so exactly one of the three flags is set when there are
  // rows, and none when every row was dropped.
  ctx->recordWalk = entryTests == 0 && recordTests > 0;
  ctx->entryWalk = recordTests == 0 && entryTests > 0;
  ctx->combinedWalk = entryTests > 0 && recordTests > 0;
  // Entry-test rows first, in their order; whole rows move with their pairs.
  if (entryTests > 0 && recordTests > 0) {
    findCriterion* rows = rowsOf(ctx);
    findTestPair* pairs = pairsOf(ctx);
    const uint64_t n = ctx->criteria.count;
    // Each record-only row changes places with the next row that has an entry test. From R1 E1 R2
    // E2 this makes E1 R1 R2 E2 and then E1 E2 R2 R1: the entry rows keep their order, the others
    // need not. Moving a row without its pair would run the wrong test on it.
    for (uint64_t j = 0; j < n; ++j) {
      if (pairs[j].entryTest) continue;
      uint64_t k = j + 1;
      while (k < n && !pairs[k].entryTest) ++k;
      if (k == n) break;
      std::swap(rows[j], rows[k]);
      std::swap(pairs[j], pairs[k]);
    }
  }
  return stOk;
}

// ---- the search list ----------------------------------------------------------------------------------------

void fndeAddSearchEntry(const CatHeader* h, DA* list) {
  if (!h || !list) return;
  searchEntry e{};
  e.catalogId = h->catalogId;
  e.loaded = dbCatIsLoaded(h->catalogId);
  e.created = h->created;
  const Token t = tokenMake(tokenKindCatalog, h->parentFolderId, h->catalogId);
  e.dataSize = dbTokenValue(t, 703);
  const statusCode st = memAppendDA(list, &e);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, h->catalogId);
}

// A negative result puts a first. Loaded catalogs lead, then small ones if asked for, then the
// more recently created. Take two loaded catalogs, one of size 1,000,000 created at 100 and one of
// size 9,000,000 created at 200: the first leads with smallFirst, the second without it. A tie
// gives 0, and the stable sort then leaves both in their earlier order.
int fndeCompareSearchEntries(const searchEntry& a, const searchEntry& b, bool smallFirst) {
  if (a.loaded != b.loaded) return a.loaded ? -1 : 1;
  if (smallFirst) {
    // Exactly 4,096,000 counts as not small, so that the order stays strict.
    const bool sa = a.dataSize < smallCatalog, sb = b.dataSize < smallCatalog;
    if (sa != sb) return sa ? -1 : 1;
  }
  if (a.created != b.created) return a.created > b.created ? -1 : 1;
  return 0;
}

namespace {

// Whether the catalog folder or one above it (up to the root, which is not
// asked) carries the label.
bool folderChainHasLabel(uint32_t folderId, uint32_t label) {
  // The step limit ends the walk if the parent links form a ring. A folder that cannot be found
  // ends it too, with no label.
  for (uint32_t steps = 0; folderId != 0 && steps < 100000; ++steps) {
    catFld* f = nullptr;
    if (dbFindCatFld(folderId, &f) != stOk || !f) return false;
    if (f->label == label) return true;
    folderId = f->parentId;
  }
  return false;
}

bool inScope(const CatHeader* h, int32_t scope) {
  const uint32_t label = (h->flags & catFlagLabelMask) >> catFlagLabelShift;
  if (scope == scopeAll || scope == scopeCatalogMetadata) return true;
  if (scope >= scopeNoLabel && scope <= scopeLabel15) {
    // The label scopes follow each other in number, so scopeNoLabel + 3 asks for label 3. It
    // accepts a catalog that has the label itself or lies below a folder that has it. For
    // scopeNoLabel only the catalog's own label counts, whatever its folders carry.
    if (label + scopeNoLabel == static_cast<uint32_t>(scope)) return true;
    return scope >= scopeLabel1 && folderChainHasLabel(h->parentFolderId, static_cast<uint32_t>(scope - scopeNoLabel));
  }
  if (scope == scopeWithFileCheck) return dbCatOptionBit(h->catalogId, catOptFileCheck);
  if (scope == scopeWithoutFileCheck) return !dbCatOptionBit(h->catalogId, catOptFileCheck);
  return false;
}

}  // namespace

// Builds the list anew on each call. A selection is taken id by id, and ids that lead to no
// catalog are passed over; other scopes filter all catalogs. A find within found items leaves the
// list empty, which is no error.
statusCode fndeBuildSearchList(findContext* ctx) {
  if (!ctx) return stIndexRange;
  memFreeDA(&ctx->searchList);
  statusCode st = memInitDA(&ctx->searchList, sizeof(searchEntry), 16, false);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    return st;
  }
  const int32_t scope = ctx->mode;
  if (scope == scopeCurrentSelection) {
    const auto* ids = reinterpret_cast<const uint32_t*>(ctx->selectedCatalogs.data);
    for (uint64_t i = 0; ids && i < ctx->selectedCatalogs.count; ++i) {
      if (ids[i] == dbNoCatalog) continue;
      CatHeader* h = nullptr;
      if (dbGetCatPtr(ids[i], 0xFFFFFFFFu, &h) == stOk && h) fndeAddSearchEntry(h, &ctx->searchList);
    }
  } else if (scope != scopeFoundItems) {
    for (const CatHeader* h : dbCatSnapshot())
      if (inScope(h, scope)) fndeAddSearchEntry(h, &ctx->searchList);
  }
  if (ctx->searchList.count > 1) {
    // Read once before the sort, so that every comparison follows the same rule.
    const bool smallFirst = optGetBool(prfSearchSmallCatsFirst) != 0;
    auto* e = reinterpret_cast<searchEntry*>(ctx->searchList.data);
    std::stable_sort(e, e + ctx->searchList.count, [smallFirst](const searchEntry& a, const searchEntry& b) {
      return fndeCompareSearchEntries(a, b, smallFirst) < 0;
    });
  }
  return stOk;
}

// ---- folder sets --------------------------------------------------------------------------------------------

namespace {

// The folders of a catalog, each decided once by its parent chain, so that
// the order of the item table does not matter.
struct folderDecider {
  // A folder goes from unknown to deciding and ends at yes or no. Meeting one that is still
  // deciding means that its parent chain leads back to itself.
  enum state : uint8_t { unknown, deciding, yes, no };
  struct node {
    uint32_t parent;
    state s = unknown;
    int32_t depth = -1;
  };
  std::unordered_map<uint32_t, node> folders;

  // Folders directly below the top level have depth 1. With folder 12 inside folder 7 and 7 at the
  // top, 7 gets 1 and 12 gets 2. A parent that is not in the map counts as the top level. Results
  // are kept, so a shared chain is walked once.
  int32_t depthOf(uint32_t id) {
    auto it = folders.find(id);
    if (it == folders.end()) return 0;  // the top level
    if (it->second.depth >= 0) return it->second.depth;
    it->second.depth = 0;  // a cycle ends here
    const int32_t d = 1 + depthOf(it->second.parent);
    folders[id].depth = d;
    return d;
  }
};

// The folder's name (in the catalog's text form) contains the row's text.
bool nameHolds(FDA* store, uint32_t id, const findNeedles& n, bool utf8) {
  uint32_t length = 0;
  uint8_t* data = nullptr;
  // A folder without a stored name contains no text, so a containing operator does not match it by
  // itself and an excluding one does not reject it.
  if (!store || memGetFDA(store, id, ieName, &length, &data) != stOk || length == 0) return false;
  strBlock name = utf8 ? strFromUtf8(data, length) : strFromAnsi(reinterpret_cast<const char*>(data), length);
  const bool found = n.pattern && n.pattern->find(strView(name)) >= 0;
  memFreeDA(&name);
  return found;
}

}  // namespace

// Fills the row's set with the sorted ids of the folders that satisfy it in this catalog; id 0
// stands for the root. The former set is dropped first, so every early return leaves an empty set
// and never that of another catalog.
void fndeBuildFolderSet(findCriterion* row, uint32_t catId) {
  if (!row) return;
  memFreeDA(&row->folderSet);
  if (memInitDA(&row->folderSet, sizeof(uint32_t), 256, true) != stOk) return;
  CatHeader* h = dbGetCatPtr(catId);
  if (!h || !h->itemTable.data) return;
  const int16_t op = row->op;
  const bool path = row->kind == faPath;
  // Path operators 0, 2 and 4 want the text in a folder name, and 0 and 2 pass a match down to
  // subfolders. Operators 1 and 5 exclude, 10 to 12 compare depths. Rows of other attributes work
  // like path operator 0. Any other path operator leaves the set empty.
  const bool containsMode = (path && (op == 0 || op == 2 || op == 4)) || !path;
  const bool inheriting = (path && (op == 0 || op == 2)) || !path;
  const bool excluding = path && (op == 1 || op == 5);
  const bool depthMode = path && op >= 10 && op <= 12;
  if (!containsMode && !excluding && !depthMode) return;
  const auto want = static_cast<uint64_t>(row->number);
  // For operator 1 the root is the anchor of every chain: a folder is in only if its parent is, so
  // without the root no folder could be.
  const bool seedRoot = (path && op == 1) || (depthMode && (op == 11 || (op == 10 && want == 0)));
  std::vector<uint32_t> set;
  if (seedRoot) set.push_back(0);

  folderDecider d;
  const auto* items = reinterpret_cast<const itemInfo*>(h->itemTable.data);
  for (uint64_t i = 0; i < h->itemTable.count; ++i)
    if (items[i].flags & itemFlagFolder) d.folders[items[i].itemId].parent = items[i].parentId;
  const bool utf8 = (dbHdrLoad(h->flags) & catFlagUtf8Texts) != 0;
  std::unique_ptr<findNeedles> own;
  const findNeedles* needles = row->needles;
  // An unprepared row has no needles, so a set is made for this call and released at its end. The
  // text is stored before the pattern, which is built from it.
  if (!needles) {
    own = std::make_unique<findNeedles>();
    own->text = std::u16string(strView(row->value));
    own->pattern = std::make_unique<strSearchPattern>(std::u16string_view(own->text), true);
    needles = own.get();
  }
  // Whether the folder is in the set; its parent decided first.
  auto decide = [&](auto&& self, uint32_t id) -> bool {
    if (id == 0) return seedRoot;
    auto it = d.folders.find(id);
    if (it == d.folders.end()) return false;
    // The reference stays good through the recursion, because deciding a parent looks up folders
    // but adds none.
    folderDecider::node& nd = it->second;
    if (nd.s == folderDecider::yes || nd.s == folderDecider::no) return nd.s == folderDecider::yes;
    if (nd.s == folderDecider::deciding) return false;  // a cycle
    nd.s = folderDecider::deciding;
    bool in;
    if (depthMode) {
      const uint64_t depth = static_cast<uint64_t>(d.depthOf(id));
      in = op == 10 ? depth == want : op == 11 ? depth < want : depth > want;
    } else {
      // Take folder 7 "Photos" at the top, folder 12 "2020" inside it, and the text "Photos".
      // Operator 0 gives 7 and 12, operator 4 only 7. Operator 1 gives just the root, since 12
      // falls with its parent, and operator 5 gives 12, because it looks at each name alone.
      const bool found = nameHolds(&h->itemData, id, *needles, utf8);
      if (containsMode) in = found || (inheriting && self(self, nd.parent));
      else in = !found && (op == 5 || self(self, nd.parent));
    }
    d.folders[id].s = in ? folderDecider::yes : folderDecider::no;
    return in;
  };
  // Deciding changes states but never the number of folders, so it may run while the map is being
  // walked.
  for (const auto& [id, nd] : d.folders)
    if (decide(decide, id)) set.push_back(id);
  // The map yields ids in no useful order. Repeats are possible when the item table itself holds a
  // folder with id 0 and the root was already seeded.
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  for (uint32_t id : set) memAppendDA(&row->folderSet, &id);
}

// To be run for each catalog searched, as item ids mean something only within their own catalog.
// Every row is stamped with the catalog, also those that need no set.
void fndeBuildFolderSets(findContext* ctx, uint32_t catId) {
  if (!ctx) return;
  findCriterion* rows = rowsOf(ctx);
  for (uint64_t i = 0; rows && i < ctx->criteria.count; ++i) {
    if (isPathRow(rows[i])) fndeBuildFolderSet(&rows[i], catId);
    rows[i].folderSetCatalog = catId;
  }
}

// Clears the sets together with their stamp, so that no row names a catalog whose set is gone. The
// criteria themselves remain.
void fndeFreeFolderSets(findContext* ctx) {
  if (!ctx) return;
  findCriterion* rows = rowsOf(ctx);
  for (uint64_t i = 0; rows && i < ctx->criteria.count; ++i) {
    memFreeDA(&rows[i].folderSet);
    rows[i].folderSetCatalog = 0;
  }
}
