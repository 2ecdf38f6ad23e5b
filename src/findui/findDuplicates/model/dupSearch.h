// The duplicate search's run: every source catalog compared with every
// target catalog, the pairs recorded in groups, the unique items of each
// source listed on request, both shown in the results tree, a report for
// the events log, and the finished record handed back for the results
// (dupResults.h). The run touches no widget: what it shows goes through a
// dupRunView, which the window side implements by posting batches of
// copied tokens to the user-interface thread, and tests by recording.
//
// Catalogs are read as copies (fdCopyCatalog) under their read locks and
// compared mark: a shown source catalog keeps its rows and its unsaved
// changes.
#pragma once
#include <cstdint>
#include <string>

#include "findui/findDuplicates/model/dupQuery.h"

// The result tree's node tokens: kind only, first id -1.
Token fdNodeToken(uint16_t kind);  // 88 root, 87 duplicates, 84 uniques
// The item token of a record side (kind 3, the catalog's folder first).
Token fdItemToken(uint32_t catId, uint32_t itemId);

// What the run shows and asks while it works (called on the worker).
class dupRunView {
 public:
  virtual ~dupRunView() = default;
  // The results tree.
  virtual void clear() = 0;
  virtual void add(const Token& t, const Token& parent) = 0;
  virtual void setText(const Token& t, const std::u16string& text) = 0;
  virtual void expandRoot() = 0;
  virtual void select(const Token& t) = 0;
  // The progress window: texts by field (dspField*), count, range and
  // position; count and position answer true once the user stopped (they
  // wait while paused).
  virtual void progressText(uint32_t field, const std::u16string& text) = 0;
  virtual bool progressCount(uint64_t count) = 0;
  virtual void progressRange(uint64_t total) = 0;
  virtual bool progressPosition(uint64_t position) = 0;
  virtual bool cancelled() = 0;
  // App events to the main window: 32878 (1, 0), 32880, 32889 with 22057,
  // 32813 with the report.
  virtual void post(uint32_t appEvent, int64_t value, const std::u16string* text) = 0;
};

// The run of the query, which it owns from the start: 0. The progress id
// is the query's progressId; the record ends with its results.
statusCode fdRunSearch(dupQuery* q, dupRunView& view);

// A match: the pair (source item, target item) recorded in its group.
void fdRecordPair(dupQuery* q, uint32_t srcCat, uint32_t srcItem, uint32_t trgCat, uint32_t trgItem);
// The pairs whose A lies in the current source catalog: 22036 when stopped.
statusCode fdShowSourcePairs(dupQuery* q, dupRunView& view);
void fdShowPair(dupQuery* q, dupRunView& view, const Token& a, const Token& b);
// The working list cut to the items without a match: 0, 22036 when stopped.
statusCode fdDropMatchedItems(dupQuery* q, dupRunView& view);
uint32_t fdCountOriginals(const dupQuery& q);

// The node texts.
std::u16string fdRootNodeText(const dupQuery& q);
std::u16string fdDuplicatesNodeText(const dupQuery& q, bool withItems);
std::u16string fdUniquesNodeText(const dupQuery& q);
// The report (what the run logs and the inspector shows).
std::u16string fdReport(const dupQuery& q);

// The progress id of the running search, 0 when none.
uint32_t activeDupProgressId();
void fdSetActiveProgressId(uint32_t id);
