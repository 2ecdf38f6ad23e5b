// The rules of a find window that need no widget: the header's one or two
// lines and the row columns as functions of the widths, the fitting of a
// window rectangle into the screens, the control roles, the focus order,
// the value control of each editor class, the scope list's switches and the
// found-items text.
#pragma once
#include <QLocale>
#include <QString>

#include <cstdint>
#include <vector>

#include "system/rectangles.h"

// ---- control roles ----------------------------------------------------------------------------------
enum findRole : int32_t {
  roleNone = -1,
  roleScopeList = 437,
  roleChooseCatalogs = 438,
  roleAppendBox = 439,
  roleFieldList = 440,
  roleOperatorList = 441,
  roleTextField = 442,
  roleValueList = 443,
  roleValueCombo = 444,
  roleNumberField = 445,
  roleUnitList = 446,
  roleMenuButton = 447,
  roleDatePicker = 448,
  roleFindButton = 449,
  roleAddButton = 453,
  roleRemoveButton = 454,
  roleToolsButton = 455,
  roleThumbnailsButton = 456,
  roleIconsButton = 457,
  roleDetailsButton = 458,
};
// Row roles belong to one criteria row; the others to the header.
bool findRoleIsRow(int32_t role);

// The role of the control that takes the value of an editor class (0 when
// the class has none): 1, 2, 4 and 10 the text field; 5 and 6 the number
// field; 7 the value list; 8 and 9 the value combo; 11 the date picker.
int32_t findEditorValueRole(int16_t editorClass);

// The value controls an editor class shows, as role bits (1 << (role - 437))
// over the text field, value list, value combo, number field, unit list,
// menu button and date picker, and the unit label (separate, no role).
struct findEditorControls {
  bool textField, valueList, valueCombo, numberField, unitList, menuButton, datePicker, unitLabel;
};
findEditorControls findEditorShows(int16_t editorClass);

// A place in the focus order: a role and, for row roles, the row index.
struct findFocus {
  int32_t role = roleNone;
  int32_t row = -1;
  bool operator==(const findFocus&) const = default;
};
// The control after the given one; the editor classes of the rows in screen
// order. The last row wraps to row 0; a control outside the order keeps the
// focus (the same place back).
findFocus findTabNext(const findFocus& from, const std::vector<int16_t>& editorClasses);

// ---- the header --------------------------------------------------------------------------------------

// The widths the header rule adds up, each measured on the window's own
// controls; the defaults are the designed pixel widths.
struct findHeaderWidths {
  int32_t empty = 8;       // what a header without criteria needs
  int32_t toAppend = 509;  // from the left edge to the end of the append box
  int32_t toAndOr = 581;   // to the end of the AND/OR list (two rows or more)
  int32_t tools = 134;     // the tools and the three view buttons (a window of its own)
  int32_t find = 120;      // the Find/Stop button with its margins
};
// The width the header needs on one line.
int32_t findHeaderNeed(const findHeaderWidths& w, bool criteriaShown, int32_t rowCount, bool ownWindow);

struct findHeaderPlan {
  bool twoLines;
  double scale;          // below 1 only for two lines narrower than 417
  int32_t headerHeight;  // 35 on one line, 58 on two
  int32_t appendWidth;   // int(200 s)
  int32_t scopeWidth;    // int(180 s)
};
findHeaderPlan findPlanHeader(int32_t clientWidth, const findHeaderWidths& w, bool criteriaShown, int32_t rowCount,
                              bool ownWindow);

// The top of a row.
inline int32_t findRowTop(int32_t headerHeight, int32_t index) { return headerHeight + 23 * index; }

// ---- the rows ----------------------------------------------------------------------------------------

// The columns of the rows at a client width: scale s = w / 680 below 680,
// else 1; D = int(180 s) the field, operator and value columns, N =
// int(120 s) a number or short list, E = int(58 s) the unit column, G =
// int(12 s) the gaps. frozen when D is 60 or less: the rows stay as they are.
struct findRowPlan {
  bool frozen;
  double scale;
  int32_t D, N, E, G;
  int32_t fieldX, operatorX, valueX;  // the designed left edges of the three columns
};
findRowPlan findPlanRows(int32_t clientWidth);
// The width of the text field in a row of the editor class.
int32_t findTextFieldWidth(const findRowPlan& p, int16_t editorClass);

// ---- placing -----------------------------------------------------------------------------------------

// A window rectangle as a window comes up: a negative left or top becomes 2,
// the size at least 787 by 200; then fitted into the available area of the
// screen that holds its centre (the first screen when none does), so that a
// rectangle stored on a screen since removed opens on one that exists.
uRect findFitWindowRect(const uRect& r, const std::vector<uRect>& availableScreens);

// ---- the scope list ----------------------------------------------------------------------------------

// Scope 1 selected catalogs, 2 the found items.
enum : int32_t { findScopeAll = 0, findScopeSelected = 1, findScopeFound = 2, findScopeCatalogInfo = 3 };
struct findScopeSwitches {
  bool chooseCatalogs, appendBox, findButton;
  bool appendChanged, findChanged;  // scope 1 leaves the append box as it is
};
findScopeSwitches findScopeEnabling(int32_t scope, uint64_t resultsCount);

// ---- filling the results list -----------------------------------------------------------------
// What a "found items added" notice adds: the hits with ids from first up to
// end (exclusive). nextShown is the id after the last hit shown; noticeId
// the id the engine will give next (-1: none). Hits the user removed keep
// their ids, so the rows shown and the hit ids differ after a removal: the
// range goes by ids, and an id at or below nextShown adds nothing.
struct findFillRange {
  uint32_t first = 0, end = 0;
  bool empty() const { return end <= first; }
};
findFillRange findPlanFill(uint32_t nextShown, uint32_t noticeId);
// More than 11 new rows go into the list in one call, fewer one by one.
constexpr uint64_t findFillOneByOne = 11;
inline bool findFillAsBatch(uint64_t newRows) { return newRows > findFillOneByOne; }

// ---- texts ---------------------------------------------------------------------------------------------

// "1,204 Items found", "12 of 40 Items found" (total -1: none), with the
// digit grouping of the locale.
QString findFoundText(uint64_t count, int64_t total, const QLocale& locale);
// "3 Catalogs to search".
QString findCatalogsText(uint64_t remaining, const QLocale& locale);
