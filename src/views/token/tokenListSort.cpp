/*
 * Orders a list's rows by a column and keeps the record's sort column, direction and arrow column
 * in step with the header. Header clicks, sorts by list id and re-sorts all end in tlvSort, which
 * settles column and direction, has the row store reorder and then saves the state. That saved
 * state decides what the next call with direction 0 does.
 */
#include "views/token/tokenListSort.h"

#include <QHeaderView>
#include <QTreeView>
#include <chrono>
#include <vector>

#include "core/log.h"
#include "frame/iconPictures.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "search/findEngine.h"
#include "system/uiServices.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/models/tokenSortRules.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"

namespace {

constexpr int64_t kBadColumn = 22002;

// Null for -1 as well as for an index past the end. The pointer leads into the record's column
// array, so it must not outlive a change to that array.
const columnEntry* columnAt(const tlvRecord& r, int32_t column) {
  if (column < 0 || uint64_t(column) >= r.columns.count || !r.columns.data) return nullptr;
  return reinterpret_cast<const columnEntry*>(r.columns.data) + column;
}

// The find of a found-items list: its parent token's (a find result), else
// its first row's.
bool findRuns(const tlvRecord& r) {
  if (r.parentToken.kind == tokenKindFindResult) return fndeFindRuns(r.parentToken.id4);
  const Token first = r.rows ? r.rows->tokenAt(0, Token{}) : Token{};
  return first.kind == tokenKindFoundItem && fndeFindRuns(first.id2);
}

}  // namespace

statusCode tlvSort(tlvRecord& r, int32_t column, int32_t direction, bool quiet) {
  const auto start = std::chrono::steady_clock::now();
  if (column < -1) column = -1;
  // The list's direction carries over to another column: a list at -1 sorted elsewhere with 0
  // stays at -1, which is why tlvColumnClick zeroes it first. On the sort column -1 turns to 1,
  // while a stored 0 stays 0 and leaves the choice to the alignment.
  if (direction == 0) direction = column == r.sortColumn ? -r.sortDirection : r.sortDirection;
  const columnEntry* entry = columnAt(r, column);
  // A column out of range is logged but not refused: it is still stored as the sort column below,
  // and the result is stOk.
  if (column >= 0 && !entry) logErr(kBadColumn, LOGSRC, __LINE__, column, int64_t(r.columns.count));
  if (direction == 0) direction = !entry || entry->align == 1 ? -1 : 1;
  direction = direction < 0 ? -1 : 1;

  tlvSortContext c;
  c.listKind = r.listKind;
  c.column = column;
  c.direction = direction;
  c.hasField = entry != nullptr;
  c.fieldId = entry ? entry->fieldId : 0;
  c.explorerOrder = r.listKind == tlvKindItems && optGetBool(prfSortSimulateExplorer);
  if (r.rows && r.rows->count() > 1) {
    // The row store takes the new order in one layout change, which carries
    // the selection and the current row along with their tokens.
    const std::vector<uint64_t> order = tlvSortOrder(c, r.rows->tokens());
    r.rows->reorder(order);
  }
  // Takes the old arrowColumn, so it must run before the next line replaces it.
  if (r.window) dspSetSortArrow(r.window->details()->header(), r.arrowColumn, column, direction == 1);
  r.arrowColumn = column < 0 ? 999 : column;
  r.sortColumn = column;
  r.sortDirection = direction;
  if (!quiet) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The cast prints column -1 as 4294967295.
    logFmt(logDetail, LOGSRC, __LINE__, "tlvSort. col %lu/%d, %lu ms.", uint64_t(uint32_t(column)), direction,
           uint64_t(ms.count()));
  }
  return stOk;
}

statusCode tlvSortByColumn(uint32_t listId, int32_t column, int32_t direction) {
  tlvRecord* r = tlvRecordOf(listId);
  if (!r) return stNotFound;
  return tlvSort(*r, column == tlvNoSortColumn ? -1 : column, direction, false);
}

statusCode tlvResort(uint32_t listId) {
  tlvRecord* r = tlvRecordOf(listId);
  if (!r) return stNotFound;
  if (r->sortColumn >= 0) tlvResortRecord(*r);
  return stOk;
}

// Hands over the stored direction, since a 0 here would reverse the order on every re-sort.
void tlvResortRecord(tlvRecord& r) { tlvSort(r, r.sortColumn, r.sortDirection, true); }

statusCode tlvColumnClick(uint32_t listId, int32_t column, bool shift) {
  tlvRecord* r = tlvRecordOf(listId);
  if (!r) return stNotFound;
  if (r->listKind == tlvKindFound && findRuns(*r)) return stOk;
  if (shift && column == r->sortColumn) {
    column = -1;
    r->sortDirection = 0;
  } else if (column == r->sortColumn) {
    // tlvSort reverses the direction of the sort column.
  } else {
    r->sortDirection = 0;
  }
  uiUp().waitCursor(true);
  const statusCode st = tlvSort(*r, column, 0, false);
  uiUp().waitCursor(false);
  return st;
}
