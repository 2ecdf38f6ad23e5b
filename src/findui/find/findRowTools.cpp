// The parts of a criteria row beside its value: the location list of the GPS
// rows with the stored location's text, and the row tools menu.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

#include <iterator>

#include "core/conversion.h"
#include "findui/find/findWindows.h"
#include "findui/find/model/findFieldTables.h"
#include "readers/image/exifReader.h"
#include "uiservices/actions.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "resources/commandIds.h"

namespace {

constexpr uint32_t menuFindRowTools = 209;
constexpr uint16_t strIdMapInspector = 8788, strIdRorOdoved = 8789, strIdLastUsed = 8790, strIdAround = 8791;
constexpr double degreesPerRadian = 57.29577951308232;


QString positionText(double latitude, double longitude) {
  strBlock s{};
  exifLatLongText(&s, latitude, longitude, false);
  const QString text = qtText(s);
  memFreeDA(&s);
  return text;
}

}  // namespace

void findFillLocationList(int16_t op, findRow& row) {
  QComboBox* c = row.valueList;
  if (!c) return;
  c->clear();
  if (op != 41 && op != 42) return;
  findComboAdd(c, qtResource(strIdMapInspector), 0);
  findComboAdd(c, qtResource(strIdRorOdoved), 1);
  findComboAddSeparator(c, findSeparatorData);
  findComboAdd(c, qtResource(strIdLastUsed), 3);
  if (row.lat1 != 0 && findRowShowLocation(row, nullptr, op) == stOk)
    c->setCurrentIndex(3);
  else
    c->setCurrentIndex(0);
}

statusCode findRowShowLocation(findRow& row, const findCriterion* c, int16_t op) {
  if (c) {
    op = c->op;
    if (op == 41) {
      row.choice = int32_t(c->number);
      row.lat1 = c->geoNorth, row.lon1 = c->geoWest;
    } else if (op == 42) {
      row.lat1 = c->geoNorth, row.lon1 = c->geoWest, row.lat2 = c->geoSouth, row.lon2 = c->geoEast;
    }
  }
  if (row.lat1 == 0 && row.lon1 == 0) return stFail;
  QString text;
  if (op == 41) {
    // A distance around a point kept in radians.
    strBlock distance = strFromDistance(uint64_t(row.choice > 0 ? row.choice : 0));
    text = qtText(distance) + QLatin1Char(' ') + qtResource(strIdAround) + QLatin1Char(' ') +
           positionText(row.lat1 * degreesPerRadian, row.lon1 * degreesPerRadian);
    memFreeDA(&distance);
  } else if (op == 42) {
    if (row.lat2 == 0 && row.lon2 == 0) return stFail;
    text = positionText(row.lat1, row.lon1) + QStringLiteral(" - ") + positionText(row.lat2, row.lon2);
  } else {
    return stFail;
  }
  if (row.valueList && row.valueList->count() > 3) row.valueList->setItemText(3, text);
  return stOk;
}

QMenu* findRowToolsMenuFor(const findRow& row, QWidget* owner) {
  QMenu* m = uiBuildPopup(menuFindRowTools, owner);
  if (!m) return nullptr;
  const int64_t kind = findComboData(row.fieldList), op = findComboData(row.operatorList);
  if (kind == 11) {
    uiMenuRemoveAll(m, {cmdFindEmptyFields, cmdFindFilledFields});
    uint32_t checked = uint32_t(row.choice > 0 ? row.choice : 0);
    if (!checked && row.numberField) checked = row.numberField->text().trimmed().toUInt();
    if (!checked) checked = cmdIsExactly;
    for (uint32_t command : {cmdIsExactly, cmdIsAtLeast, cmdIsAtMost})
      if (QAction* a = uiMenuFind(m, command)) {
        a->setCheckable(true);
        a->setChecked(command == checked);
      }
  } else {
    uiMenuRemoveAll(m, {cmdIsExactly, cmdIsAtLeast, cmdIsAtMost});
    // An ISRC or a lens name is never looked for as empty.
    if ((kind == 5 && op == 30) || (kind == 10 && op == 3)) uiMenuRemove(m, cmdFindEmptyFields);
  }
  return m;
}

namespace {

// The menu's commands run on the row whose widget the target names, in the
// find window of the target's view id.
template <void (*Apply)(findRow&, uint32_t)>
uint8_t onRow(uint32_t command, const actTarget& target) {
  findWndLocked rec(target.viewId);
  if (!rec || !target.widget) return 0;
  for (findRow& row : rec->rows)
    if (row.rowWidget == target.widget) {
      Apply(row, command);
      return 1;
    }
  return 0;
}

// "##" or "@@" into the text field.
void markField(findRow& row, uint32_t command) {
  if (row.textField) row.textField->setText(command == cmdFindEmptyFields ? QStringLiteral("##") : QStringLiteral("@@"));
}

// The resolution choice into the row and its number field.
void compareChoice(findRow& row, uint32_t command) {
  if (row.numberField) row.numberField->setText(QString::number(command));
  row.choice = int32_t(command);
}

constexpr actCommand kRowTools[] = {
    {cmdFindEmptyFields, cmdFindFilledFields, "find.row.emptyOrFilled", onRow<markField>},
    {cmdIsExactly, cmdIsAtMost, "find.row.compare", onRow<compareChoice>},
};

}  // namespace

void findRegisterRowTools() { actRegister(actContext::findWindow, kRowTools, std::size(kRowTools)); }

void findRowToolsMenu(uint32_t windowId, int32_t index, const QPoint& at) {
  QMenu* m = nullptr;
  QPointer<QWidget> line;
  {
    findWndLocked rec(windowId);
    if (!rec || index < 0 || size_t(index) >= rec->rows.size()) return;
    const findRow& row = rec->rows[size_t(index)];
    m = findRowToolsMenuFor(row, rec->window);
    line = row.rowWidget;
  }
  if (!m) return;
  // The window is not locked while the menu runs: the row is found again after.
  const uint32_t command = uiPopupMenu(m, at);
  delete m;
  if (!command || !line) return;
  actTarget target;
  target.context = actContext::findWindow;
  target.viewId = windowId;
  target.widget = line;
  actRun(command, target);
}
