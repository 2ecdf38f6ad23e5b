// The program's one last duplicate query, which is also the store of the
// last search's results, and the operations through which the rest of the
// program reads and changes those results: the token lists of the results
// (kinds 84 to 87), the removal of a deleted item, the inspector's summary,
// the purge. User-interface thread only: the worker never touches the last
// query; its finished record is adopted here when its end is reported.
#pragma once
#include <cstdint>
#include <string>

#include "core/memoryEngine.h"
#include "findui/findDuplicates/model/dupQuery.h"

// The last query (program start: empty).
dupQuery& lastDupQuery();
// The next query id (from 37647, one higher each time one is given).
uint32_t nextDupQueryId();

// True when the last query is usable afterwards: one with an id and
// catalogs stays; otherwise the last-used file is read (and given an id).
bool fdEnsureLastQuery();
// The finished run's record becomes the last query.
void fdAdoptResults(dupQuery&& finished);

// New lists of 18-byte item tokens (the caller frees them): the A sides
// (each group once) and/or the B sides of the pairs; the unique items.
DA fdDuplicatesList(bool withA, bool withB);
DA fdUniquesList();
// The records of the item leave the lists; the counts follow (the number of
// items with duplicates is the number of distinct A sides left). 0.
statusCode fdRemoveFromDuplicates(const Token& item);
statusCode fdRemoveFromUniques(const Token& item);

struct dupSummary {
  uint32_t queryId, resultWindow, sources, targets;
  uint32_t dupCount, dupItemCount, uniqueCount;
  uint64_t uniqueBytes, dupItemBytes, dupBytes;
};
// The summary of the last query (all 0 without results) and, when asked,
// its report.
void fdResultSummary(dupSummary* out, std::u16string* report);
bool fdHasResults();
bool fdHasDuplicates();
bool fdHasUniques();
// The results freed, and the catalog lists too when asked. 0.
statusCode fdClearResults(bool withCatalogLists);
