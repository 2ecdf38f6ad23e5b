// The find window's rules without widgets.
#include "findui/find/model/findWindowRules.h"

#include <QLocale>

#include "core/stringEngine.h"
#include "findui/find/model/findWindowRecords.h"
#include "resources/stringTable.h"

namespace {

// Works out the find window's focus order, layout, scope switches, status texts and fill ranges
// from plain values, and returns each result without keeping state between calls. Editor classes
// tie the row functions together: findEditorShows picks a row's controls, findEditorValueRole the
// one that takes the focus, and findTabNext walks the rows with it. For the layout, findHeaderNeed
// feeds findPlanHeader, and the plan from findPlanRows is the input of findTextFieldWidth. The
// status texts join locale-formatted numbers with string table entries.
QString text(uint16_t id) {
  const std::u16string_view s = resStringText(id);
  return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

constexpr uint16_t strIdOf = 8246, strIdItemsFound = 8210, strIdCatalogsToSearch = 8209;

// Header controls carry row -1, so the sign is tested before the cast, which would turn -1 into a
// huge index.
bool rowHasValue(const findFocus& f, const std::vector<int16_t>& classes) {
  return f.row >= 0 && size_t(f.row) < classes.size();
}

}  // namespace

// The first test is a range over the role values, so it depends on their numeric order: a role
// placed between roleFieldList and roleDatePicker counts as a row role.
bool findRoleIsRow(int32_t role) {
  return (role >= roleFieldList && role <= roleDatePicker) || role == roleAddButton || role == roleRemoveButton;
}

// 0 means the row has no value control to focus. Class 3 ends there too, since it shows only a
// menu button. Class 10 shows a list and a text field, and the text field is the one chosen.
int32_t findEditorValueRole(int16_t editorClass) {
  switch (editorClass) {
    case 1:
    case 2:
    case 4:
    case 10:
      return roleTextField;
    case 5:
    case 6:
      return roleNumberField;
    case 7:
      return roleValueList;
    case 8:
    case 9:
      return roleValueCombo;
    case 11:
      return roleDatePicker;
    default:
      return 0;
  }
}

findEditorControls findEditorShows(int16_t editorClass) {
  findEditorControls c{};
  switch (editorClass) {
    case 1: c.textField = true; break;
    case 2: c.textField = c.menuButton = true; break;
    case 3: c.menuButton = true; break;
    case 4: c.textField = c.unitLabel = true; break;
    case 5: c.numberField = c.unitLabel = true; break;
    case 6: c.numberField = c.unitList = true; break;
    case 7: c.valueList = true; break;
    case 8: c.valueCombo = true; break;
    case 9: c.valueCombo = c.unitLabel = true; break;
    case 10: c.valueList = c.textField = true; break;
    case 11: c.datePicker = true; break;
    default: break;
  }
  return c;
}

findFocus findTabNext(const findFocus& from, const std::vector<int16_t>& classes) {
  const int32_t rows = int32_t(classes.size());
  // The last row wraps to the first: with 3 rows, row 2 gives (2 + 1) % 3 = 0. The test for rows
  // keeps the remainder from dividing by zero.
  auto nextRowField = [&](int32_t row) {
    return findFocus{roleFieldList, rows > 0 ? (row + 1) % rows : 0};
  };
  switch (from.role) {
    case roleScopeList: return {roleAppendBox, -1};
    case roleAppendBox: return {roleThumbnailsButton, -1};
    case roleThumbnailsButton: return {roleIconsButton, -1};
    case roleIconsButton: return {roleDetailsButton, -1};
    case roleDetailsButton: return {roleFindButton, -1};
    // Focus enters the rows here and then circles among them without returning to the header. With
    // no rows it stays on the find button.
    case roleFindButton: return rows > 0 ? findFocus{roleFieldList, 0} : from;
    default: break;
  }
  // The row is checked before classes is indexed; a focus on a row that no longer exists is
  // returned unchanged.
  if (!rowHasValue(from, classes)) return from;
  const int16_t editor = classes[size_t(from.row)];
  switch (from.role) {
    case roleFieldList: return {roleOperatorList, from.row};
    case roleOperatorList: {
      const int32_t value = findEditorValueRole(editor);
      return value ? findFocus{value, from.row} : nextRowField(from.row);
    }
    case roleTextField:
    case roleValueList:
    case roleValueCombo:
    case roleUnitList:
    case roleDatePicker:
      return nextRowField(from.row);
    case roleNumberField:
      // Class 6 is the one class that shows a unit list, so only there does the number field have
      // a further stop in its row.
      return editor == 6 ? findFocus{roleUnitList, from.row} : nextRowField(from.row);
    default:
      return from;
  }
}

int32_t findHeaderNeed(const findHeaderWidths& w, bool criteriaShown, int32_t rowCount, bool ownWindow) {
  int32_t need = w.empty;
  if (criteriaShown) need = rowCount >= 2 ? w.toAndOr : w.toAppend;
  if (ownWindow) need += w.tools;
  return need + w.find;
}

findHeaderPlan findPlanHeader(int32_t clientWidth, const findHeaderWidths& w, bool criteriaShown, int32_t rowCount,
                              bool ownWindow) {
  const int32_t need = findHeaderNeed(w, criteriaShown, rowCount, ownWindow);
  findHeaderPlan p{};
  p.twoLines = clientWidth < need;
  // Two lines come first, and shrinking follows only below 417. A width of 300 against a need of
  // 600 gives scale 0.5, so appendWidth is 100 and scopeWidth 90. Testing need keeps the division
  // from meeting zero.
  p.scale = p.twoLines && clientWidth < 417 && need > 0 ? double(clientWidth) / double(need) : 1.0;
  p.headerHeight = p.twoLines ? 58 : 35;
  p.appendWidth = int32_t(200 * p.scale);
  p.scopeWidth = int32_t(180 * p.scale);
  return p;
}

findRowPlan findPlanRows(int32_t clientWidth) {
  findRowPlan p{};
  // Below 680 everything shrinks in proportion, each product cut to a whole number. At 340 the
  // scale is 0.5: D is 90, G 6 and fieldX 19, so operatorX is 19 + 6 + 90 = 115 and valueX 211.
  p.scale = clientWidth < 680 ? double(clientWidth) / 680.0 : 1.0;
  const double s = p.scale;
  p.D = int32_t(180 * s);
  p.N = int32_t(120 * s);
  p.E = int32_t(58 * s);
  p.G = int32_t(12 * s);
  // The limit is met at a client width of 230, where 60.88 is cut to 60; at 231 D is 61.
  p.frozen = p.D <= 60;
  p.fieldX = int32_t(38 * s);
  p.operatorX = p.fieldX + p.G + p.D;
  p.valueX = p.operatorX + p.G + p.D;
  return p;
}

int32_t findTextFieldWidth(const findRowPlan& p, int16_t editorClass) {
  switch (editorClass) {
    case 2: return p.D - 32;
    case 4: return p.N;
    case 10: return p.E;
    default: return p.D;
  }
}

uRect findFitWindowRect(const uRect& r, const std::vector<uRect>& screens) {
  uRect out = r;
  // The size is taken before left and top are moved, so a shifted window keeps it: left -50 and
  // right 850 become 2 and 902.
  const int32_t width = out.width(), height = out.height();
  if (out.left < 0) out.left = 2;
  if (out.top < 0) out.top = 2;
  out.right = out.left + (width < findMinWidth ? findMinWidth : width);
  out.bottom = out.top + (height < findMinHeight ? findMinHeight : height);
  if (screens.empty()) return out;
  const int32_t cx = out.left + out.width() / 2, cy = out.top + out.height() / 2;
  const uRect* holder = &screens.front();
  // The screen that holds the window's centre wins, and the first one stands in when none does.
  // Right and bottom edges are exclusive, so a centre on the border of two adjoining screens
  // belongs to one of them.
  for (const uRect& s : screens)
    if (cx >= s.left && cx < s.right && cy >= s.top && cy < s.bottom) {
      holder = &s;
      break;
    }
  return uClipRect(out, *holder, 0, false);
}

findScopeSwitches findScopeEnabling(int32_t scope, uint64_t resultsCount) {
  findScopeSwitches s{};
  switch (scope) {
    // The append fields are not assigned in this case and keep the values of a fresh
    // findScopeSwitches.
    case findScopeSelected:
      s.chooseCatalogs = true;
      s.findButton = true;
      s.findChanged = true;
      break;
    case findScopeFound:
      s.appendBox = false;
      s.appendChanged = true;
      s.chooseCatalogs = false;
      s.findButton = resultsCount > 0;
      s.findChanged = resultsCount == 0;
      break;
    default:
      s.appendBox = true;
      s.appendChanged = true;
      s.findButton = true;
      s.findChanged = true;
      s.chooseCatalogs = false;
      break;
  }
  return s;
}

QString findFoundText(uint64_t count, int64_t total, const QLocale& locale) {
  QString s = locale.toString(qulonglong(count));
  // The total is added only when it is known and larger than the count. The sign test must come
  // first, because -1 cast to unsigned would exceed any count.
  if (total >= 0 && count < uint64_t(total)) s += u' ' + text(strIdOf) + u' ' + locale.toString(qlonglong(total));
  return s + text(strIdItemsFound);
}

QString findCatalogsText(uint64_t remaining, const QLocale& locale) {
  return locale.toString(qulonglong(remaining)) + text(strIdCatalogsToSearch);
}

findFillRange findPlanFill(uint32_t nextShown, uint32_t noticeId) {
  // A notice at or below nextShown brings no new rows: with nextShown 5, notice 9 gives the pair 5
  // and 9, while notice 5 gives an empty range. The all-ones id needs its own test, since it would
  // pass as the largest number.
  if (noticeId == 0xFFFFFFFFu || noticeId <= nextShown) return {};
  return {nextShown, noticeId};
}
