// What a find window does with its controls' commands, its keys and focus
// order, and the app events it takes.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

#include "findui/find/findWindow.h"
#include "findui/find/findWindows.h"
#include "search/findEngine.h"
#include "uiservices/display.h"
#include "views/token/tokenListView.h"
#include "uiservices/appEventRecords.h"

namespace {

// Gives null for a role that is not a row's, and the row's own pointer otherwise, which may be
// null too, so callers must test the result.
QWidget* rowControl(const findRow& row, int32_t role) {
  switch (role) {
    case roleFieldList: return row.fieldList;
    case roleOperatorList: return row.operatorList;
    case roleTextField: return row.textField;
    case roleValueList: return row.valueList;
    case roleValueCombo: return row.valueCombo;
    case roleNumberField: return row.numberField;
    case roleUnitList: return row.unitList;
    case roleMenuButton: return row.menuButton;
    case roleDatePicker: return row.datePicker;
    case roleAddButton: return row.addButton;
    case roleRemoveButton: return row.removeButton;
    default: return nullptr;
  }
}

// The control gets the focus: a text selected whole, a list dropped down.
void focusControl(QWidget* w) {
  // Null is accepted, so callers can pass on the result of a role lookup unchecked. Controls that
  // are neither a line edit nor a combo box just get the focus.
  if (!w) return;
  w->setFocus(Qt::TabFocusReason);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  else if (auto* c = qobject_cast<QComboBox*>(w)) c->showPopup();
}

// One class for each row, in row order, so an index here is the same row number that findFocus
// carries.
std::vector<int16_t> editorClasses(const findWindowRec& rec) {
  std::vector<int16_t> classes;
  for (const findRow& r : rec.rows) classes.push_back(r.editorClass);
  return classes;
}

void setViewMode(const findWindowRec& rec, uint32_t mode) {
  dspSetWaitCursor();
  tlvSetViewMode(rec.resultsListId, mode);
  dspSetArrowCursor();
}

}  // namespace

// The rows are searched first, then the header. For a header control or an unknown one the row
// stays -1; row may be null when the caller does not need it.
int32_t findWndControlRole(const findWindowRec& rec, const QWidget* control, int32_t* row) {
  if (row) *row = -1;
  if (!control) return roleNone;
  for (size_t i = 0; i < rec.rows.size(); ++i) {
    for (int32_t role : {roleFieldList, roleOperatorList, roleTextField, roleValueList, roleValueCombo, roleNumberField,
                         roleUnitList, roleMenuButton, roleDatePicker, roleAddButton, roleRemoveButton}) {
      // The edit inside the value combo box of the third row, for example, gives roleValueCombo
      // and row 2.
      const QWidget* w = rowControl(rec.rows[i], role);
      // A list's popup or a date's line edit counts as the control.
      if (w && (w == control || w->isAncestorOf(control))) {
        if (row) *row = int32_t(i);
        return role;
      }
    }
  }
  const std::pair<const QWidget*, int32_t> header[] = {
      {rec.scopeList, roleScopeList},         {rec.chooseCatalogsButton, roleChooseCatalogs},
      {rec.appendBox, roleAppendBox},         {rec.findButton, roleFindButton},
      {rec.toolsButton, roleToolsButton},     {rec.thumbnailsButton, roleThumbnailsButton},
      {rec.iconsButton, roleIconsButton},     {rec.detailsButton, roleDetailsButton}};
  for (const auto& [w, role] : header)
    if (w && (w == control || w->isAncestorOf(control))) return role;
  return roleNone;
}

// Header roles ignore the row. A row role needs an index within the rows, else the result is null;
// the catalog chooser and tools roles have no case of their own here.
QWidget* findWndControlByRole(const findWindowRec& rec, int32_t role, int32_t row) {
  switch (role) {
    case roleScopeList: return rec.scopeList;
    case roleAppendBox: return rec.appendBox;
    case roleFindButton: return rec.findButton;
    case roleThumbnailsButton: return rec.thumbnailsButton;
    case roleIconsButton: return rec.iconsButton;
    case roleDetailsButton: return rec.detailsButton;
    default: break;
  }
  if (!findRoleIsRow(role) || row < 0 || size_t(row) >= rec.rows.size()) return nullptr;
  return rowControl(rec.rows[size_t(row)], role);
}

int16_t findWndRowEditorKind(const findWindowRec& rec, int32_t row) {
  // A row out of range has the class 0, so callers need not check the index first.
  return row >= 0 && size_t(row) < rec.rows.size() ? rec.rows[size_t(row)].editorClass : 0;
}

int32_t findWndRowEditorRole(const findWindowRec& rec, int32_t row) {
  return findEditorValueRole(findWndRowEditorKind(rec, row));
}

QWidget* findWndTabNext(uint32_t windowId, QWidget* control) {
  findWndLocked rec(windowId);
  if (!rec) return nullptr;
  // A call without a control, or with the window itself, starts from the window's focused child.
  // If there is none, the start is roleNone with row -1 and findTabNext picks the target.
  if (!control || control == rec->window) control = rec->window ? rec->window->focusWidget() : nullptr;
  findFocus from;
  from.role = findWndControlRole(*rec.get(), control, &from.row);
  const findFocus to = findTabNext(from, editorClasses(*rec.get()));
  // The same place as before means there is nowhere to go, so the focus stays and no list drops
  // down again.
  if (to == from) return nullptr;
  QWidget* w = findWndControlByRole(*rec.get(), to.role, to.row);
  focusControl(w);
  return w;
}

QWidget* findWndFocusLastValue(uint32_t windowId) {
  findWndLocked rec(windowId);
  if (!rec || rec->rows.empty()) return nullptr;
  // With three rows this is index 2; the empty case has returned above, so the index is never
  // negative.
  const int32_t last = int32_t(rec->rows.size()) - 1;
  int32_t role = findWndRowEditorRole(*rec.get(), last);
  // Role 0 means the row's editor has no value control, so its operator list takes the focus.
  if (!role) role = roleOperatorList;
  QWidget* w = findWndControlByRole(*rec.get(), role, last);
  focusControl(w);
  return w;
}

statusCode findWndClickFind(uint32_t windowId) {
  QPushButton* b = nullptr;
  {
    findWndLocked rec(windowId);
    if (!rec) return stFail;
    b = rec->findButton;
  }
  // A disabled button is not clicked, yet the answer is still stOk: the status tells only whether
  // the window was found.
  if (b && b->isEnabled()) b->click();
  return stOk;
}

// The record is locked by hand because some commands must release it early. Each path unlocks
// exactly once: a case that opens a menu or dialog or starts a find unlocks and returns 1 itself,
// the others break to the unlock at the end. The answer is 0 for an unknown control.
int64_t findWndControlCommand(uint32_t windowId, QWidget* control) {
  findWindowRec* rec = nullptr;
  if (findWndLock(windowId, &rec) != stOk) return 0;
  int32_t row = -1;
  const int32_t role = findWndControlRole(*rec, control, &row);
  int64_t answer = 1;
  switch (role) {
    case roleScopeList: {
      QComboBox* c = rec->scopeList;
      // An empty text or a single character, such as the separator "-", is no scope, so the
      // buttons keep their state.
      if (!c || c->currentText().size() <= 1) {
        answer = 0;
        break;
      }
      const findScopeSwitches s = findScopeEnabling(c->currentIndex(), tlvTokenCount(rec->resultsListId));
      if (rec->chooseCatalogsButton) rec->chooseCatalogsButton->setEnabled(s.chooseCatalogs);
      // The append box and the Find button are touched only when the rule reports a change for
      // them; the catalog chooser is set each time.
      if (s.appendChanged && rec->appendBox) rec->appendBox->setEnabled(s.appendBox);
      if (s.findChanged && rec->findButton) rec->findButton->setEnabled(s.findButton);
      break;
    }
    case roleAddButton:
      // The new row starts with the kind and operator of the row whose button was pressed. Both
      // are passed by value, so it does no harm if the rows move in memory while one is added.
      if (int32_t(rec->rows.size()) < findMaxRows && row >= 0) {
        const findRow& r = rec->rows[size_t(row)];
        findWndAddRow(*rec, r.kind, r.op);
      }
      break;
    case roleRemoveButton:
      // The last remaining row is kept, so a window always has criteria to edit.
      if (rec->rows.size() > 1 && row >= 0) findWndRemoveRow(*rec, row, true);
      break;
    case roleToolsButton: {
      // A menu runs its own event loop, in which other events can need or even remove the record,
      // so from here only the window id is used.
      findWndUnlock(rec);
      const uint32_t command = findShellUp().windowMenu(windowId, QCursor::pos());
      if (command) findShellUp().windowMenuCommand(windowId, command);
      return 1;
    }
    case roleThumbnailsButton:
      setViewMode(*rec, 4);
      break;
    case roleIconsButton:
      setViewMode(*rec, 1);
      break;
    case roleDetailsButton:
      // Mode 2 is also the one in which findWndSaveState stores the list's columns.
      setViewMode(*rec, 2);
      break;
    case roleFieldList:
      if (row >= 0) {
        findRow& r = rec->rows[size_t(row)];
        // The operators depend on the chosen field and the editor on both, hence this order. The
        // row's kind is stored last, so the refill starts while r.kind still holds the field
        // chosen before.
        findFillOperatorList(*rec, r);
        findRowChooseEditor(*rec, r);
        r.kind = int16_t(r.fieldList->currentData().toInt());
      }
      break;
    case roleOperatorList:
      if (row >= 0) {
        findRow& r = rec->rows[size_t(row)];
        // The editor is chosen from the lists first; r.op takes the new operator only afterwards.
        findRowChooseEditor(*rec, r);
        r.op = int16_t(r.operatorList->currentData().toInt());
      }
      break;
    case roleMenuButton:
      findWndUnlock(rec);
      findRowToolsMenu(windowId, row, QCursor::pos());
      return 1;
    case roleValueList: {
      // Shift with the stored location of a vicinity row shows it on the map.
      answer = 0;
      if (row < 0) break;
      const findRow& r = rec->rows[size_t(row)];
      // The stored location is recognised by its position or by its item data: in the list with
      // data 0, 1, a separator and 3, it has index 3 and data 3.
      const bool vicinity = r.fieldList && r.operatorList && r.valueList && r.fieldList->currentData().toInt() == 10 &&
                            r.operatorList->currentData().toInt() == 41 &&
                            (r.valueList->currentIndex() == 3 || r.valueList->currentData().toInt() == 3);
      if (vicinity && (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)) {
        // Radians become degrees by 180/pi, so 0.5 becomes about 28.65. The values are copied out
        // before the unlock because r points into the record.
        const double lat = r.lat1 * 57.29577951308232, lon = r.lon1 * 57.29577951308232;
        findWndUnlock(rec);
        findRowUp().showPosition(lat, lon);
        return 1;
      }
      break;
    }
    case roleChooseCatalogs:
      findWndUnlock(rec);
      findWndChooseCatalogs(windowId);
      return 1;
    case roleFindButton:
      findWndUnlock(rec);
      findWndFindCommand(windowId);
      return 1;
    default:
      answer = 0;
      break;
  }
  findWndUnlock(rec);
  return answer;
}

void findWndManagerCommand(uint32_t windowId, uint32_t command) {
  findWndLocked rec(windowId);
  // A window of its own ignores the command; in a docked one each call turns the criteria from
  // shown to hidden or back.
  if (rec && command == cmdEditSmartFolder && rec->docked) findWndShowCriteria(*rec.get(), !rec->criteriaShown);
}

void findWndDisplayFilterChanged(uint32_t windowId) {
  findWndLocked rec(windowId);
  // Does the same work as the window's own signal handler, but without its test that the docked
  // pane is shown, and without the info bar.
  if (rec) findWndFilterChanged(*rec.get());
}
