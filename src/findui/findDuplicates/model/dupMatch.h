// The duplicate search's matching: the item filters of a query, the working
// list of the source catalog sorted on the leading key, the candidate
// search that yields the source items duplicating one target item, and the
// visit of every item of a target catalog. A pair is always (source item,
// target item). Runs on the duplicate worker thread, on copies of the
// catalogs made under their read locks (dupCatalogCopy), so a catalog that
// is shown or holds unsaved changes keeps its tables.
//
// Against the design as first drawn, the matching:
// - starts a date-led search at the first record not below T.created - 60
//   (saturating at 0), so records at T - 60 are visited when T is held too;
// - compares both sides' matching names case-folded (length, hash, text),
//   so names differing only in case match;
// - keeps "created on" and "modified on" to times in [date, date + 1440);
// - decides each folder of a folder set by its parent chain (memoised),
//   whatever the table order; a level limit without a path text admits the
//   folders within the level and the root; onlySrc leaves the target side
//   without a level limit;
// - with only FileCheck and/or ISRC compared, joins on the digest or ISRC
//   text instead of pairing every source with every target item.
#pragma once
#include <cstdint>
#include <functional>

#include "findui/findDuplicates/model/dupQuery.h"

// Copies the catalog's items and the entries the matching needs, holding
// the catalog's compared mark (256) and read lock; loads it when needed.
// 0, or the load's status.
statusCode fdCopyCatalog(uint32_t catId, dupCatalogCopy* out);

// Side 1 the source side (srcFolderSet), 0 the target side (trgFolderSet).
bool fdItemPasses(const dupQuery& q, const itemInfo& item, int side);
bool fdKindMatches(const dupQuery& q, uint32_t typeCode);
// The folder set of a copied catalog for the path text and level (-1 or 0:
// no level limit); no limit at all when neither applies.
void fdBuildFolderSet(const dupCatalogCopy& c, const std::u16string& pathText, int32_t level, dupFolderSet* set);
// The working list of the source copy: every record, the type code of its
// name and the length of its matching name written in; true.
bool fdPrepareSourceEntry(const dupCatalogCopy& c, std::vector<dupItem>* list);

// The leading key of the query: 0 size, 1 created, 2 name length, 3 none.
int fdLeadingKey(const dupQuery& q);
// Sorts the working list on the leading key (by FileCheck digest or ISRC
// text when neither is a key and those alone are compared).
void fdSortWorkingList(dupQuery* q);

// Index of the first record holding the value, or -1.
int64_t fdFindFirstBySize(const std::vector<dupItem>& list, uint64_t value);
int64_t fdFindFirstByCreated(const std::vector<dupItem>& list, uint32_t value);
int64_t fdFindFirstByNameLength(const std::vector<dupItem>& list, uint32_t value);
// Index of the first record whose created time is not below the value.
int64_t fdFindFirstCreatedFrom(const std::vector<dupItem>& list, uint32_t value);
int fdCompareSize(const dupItem& a, const dupItem& b);
int fdCompareNameLength(const dupItem& a, const dupItem& b);

// The next source item duplicating the target item: 0 with its item id in
// *sourceId (matchCursor moved past it), any other value when none follows.
int fdNextMatch(const dupCatalogCopy& target, const dupItem& t, dupQuery* q, uint32_t* sourceId);

// Visits the target item at the index: every match goes to record (source
// item id, target item id) and into matchedIds. False stops the walk (the
// progress count reported a cancel).
using dupRecordFn = std::function<void(uint32_t sourceId, uint32_t targetId)>;
using dupCancelFn = std::function<bool(uint64_t remaining)>;  // true: cancelled
bool fdVisitTargetItem(uint64_t index, const dupCatalogCopy& target, const dupItem& t, dupQuery* q,
                       const dupRecordFn& record, const dupCancelFn& cancelled);
