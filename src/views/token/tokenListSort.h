// Sorting a token list view by one of its columns (the comparison rules are
// in models/tokenSortRules.h). The sort state lives in the list record:
// sort column (-1 none), direction (1 ascending, -1 descending, 0 none) and
// the arrow column (999 none), which shows the header's sort mark. The rows
// are put into their new order in the row store in one step, so the
// selection and the current row stay on the same tokens.
#pragma once
#include <cstdint>

#include "core/status.h"

struct tlvRecord;

// Column index 266 stands for "no column" where callers pass a column by
// number (as the Order By commands' 64666 does).
constexpr int32_t tlvNoSortColumn = 266;

// Sorts the rows by the column (-1: by kind and object id) in the direction
// (0: chosen: the list's direction, reversed when the column is already the
// sort column; still none: descending for no column and right-aligned
// columns, ascending for the others). Moves the header's sort mark and stores
// the state; unless quiet, logs "tlvSort. col %lu/%d, %lu ms.". A column past
// the list's columns is logged with 22002 and leaves the rows in their order.
statusCode tlvSort(tlvRecord& r, int32_t column, int32_t direction, bool quiet);
// tlvSort with logging for a list by its id; column 266 is no column.
// stNotFound for an unknown list.
statusCode tlvSortByColumn(uint32_t listId, int32_t column, int32_t direction);
// Sorts again by the sort column, quietly, when one is set.
statusCode tlvResort(uint32_t listId);
// A click on the header's column: with shift on the sort column the list is
// ordered by no column; a click on the sort column reverses the direction,
// on another one the direction is chosen. A found-items list ignores clicks
// while its find runs.
statusCode tlvColumnClick(uint32_t listId, int32_t column, bool shift);
// The re-sort of a record by its stored sort state (the list's
// tlvSortColumn entry).
void tlvResortRecord(tlvRecord& r);
