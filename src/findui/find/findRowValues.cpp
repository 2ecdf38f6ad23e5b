// A criteria row's lists and value editors: the field and operator lists
// from the tables, the editor of the chosen operator with its unit and
// lists, and a row set from a criterion or read into one.
#include <QComboBox>
#include <QDateEdit>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include <cstring>

#include "core/log.h"
#include "core/stringSearch.h"
#include "core/conversion.h"
#include "findui/find/findWindows.h"
#include "findui/find/model/findFieldTables.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "search/queryEngine.h"
#include "system/uiServices.h"
#include "uiservices/controls.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint16_t strIdNotAvailable = 3, strIdInvalidCriteria = 8839, strIdInvalidDate = 8226;
constexpr statusCode stInvalidCriteria = 22423;
constexpr int32_t labelCount = 15;

QString res(uint16_t id) { return qtResource(id); }

QString entryText(const findOperatorEntry& e) {
  if (!e.stringId) return qtText(std::u16string_view(e.text ? e.text : u""));
  QString t = res(e.stringId);
  if (e.formatNumber) t.replace(QStringLiteral("%lu"), QString::number(e.formatNumber));
  if (e.text) t = qtText(std::u16string_view(e.text)).replace(QStringLiteral("@@"), t);
  return t;
}

QString unitText(const findOperatorEntry& e) {
  if (e.unitId) return res(e.unitId);
  return e.unitText ? qtText(std::u16string_view(e.unitText)) : QString();
}

bool debugListsOn() { return optGetBool(prfShowDebugMenu) || optGetBool(prfScnShowPerformanceStats); }

// The labels: "n.a." first, then the 15 label names, the first selected.
void fillLabels(QComboBox* c) {
  c->clear();
  c->addItem(res(strIdNotAvailable));
  for (int32_t n = 1; n <= labelCount; ++n) {
    strBlock name = optGetLabelName(uint32_t(n));
    c->addItem(qtText(name));
    memFreeDA(&name);
  }
  c->setCurrentIndex(0);
}

void fillLocations(findRow& row) {
  QComboBox* c = row.valueList;
  c->clear();
  findComboAdd(c, res(8788), 0);
  findComboAdd(c, res(8789), 1);
  findComboAddSeparator(c, findSeparatorData);
  findComboAdd(c, res(8790), 3);
  c->setCurrentIndex(row.lat1 != 0 ? 3 : 0);
}

void fillList(findRow& row, const findOperatorEntry& e) {
  switch (e.list) {
    case listLabels:
      fillLabels(row.valueList);
      break;
    case listLocations:
      fillLocations(row);
      break;
    default:
      break;  // the other lists come with the frame's choice lists
  }
}

int64_t selectedData(const QComboBox* c) {
  if (!c || c->currentIndex() < 0) return -1;
  const QVariant v = c->currentData();
  return v.isValid() ? v.toLongLong() : -1;
}

int selectByData(QComboBox* c, int64_t data) {
  const int at = c ? c->findData(QVariant::fromValue<qlonglong>(data)) : -1;
  if (at >= 0) c->setCurrentIndex(at);
  return at;
}

void message(uint16_t stringId) {
  strBlock text = strFromResource(stringId);
  uiUp().messageBox(text, uiBoxOk | uiBoxError, strBlock{});
  memFreeDA(&text);
}

statusCode refuse() {
  message(strIdInvalidCriteria);
  return stInvalidCriteria;
}

statusCode invalidDate() {
  message(strIdInvalidDate);
  return stFail;
}

// The decimal value of the text; false when it is 0 and characters follow
// the digits.
bool readNumber(const QString& text, int64_t* out) {
  const QString t = text.trimmed();
  int digits = 0;
  uint64_t v = 0;
  while (digits < t.size() && t[digits].isDigit()) v = v * 10 + uint64_t(t[digits++].digitValue());
  *out = int64_t(v);
  return !(v == 0 && digits < t.size());
}

}  // namespace

void findFillFieldList(findRow& row) {
  QComboBox* c = row.fieldList;
  if (!c) return;
  const QSignalBlocker quiet(c);
  c->clear();
  for (const findFieldEntry& f : findFieldList()) {
    if (f.kind < 0)
      findComboAddSeparator(c, findSeparatorData);
    else
      findComboAdd(c, res(f.stringId).left(30), f.kind);
  }
  c->setCurrentIndex(0);
}

void findFillOperatorList(findWindowRec& rec, findRow& row) {
  QComboBox* ops = row.operatorList;
  if (!ops || !row.fieldList) return;
  const int16_t k = int16_t(selectedData(row.fieldList));
  const int16_t previous = row.editorClass;
  const QSignalBlocker quiet(ops);
  const bool dates = (k == 16 || k == 17) && (row.kind == 16 || row.kind == 17);
  if (dates) {
    // The two date kinds share their codes: only the texts of 11 and 12 change.
    if (k != row.kind)
      for (int16_t code : {int16_t(11), int16_t(12)})
        if (const findOperatorEntry* e = findOperatorRow(k, code)) {
          const int at = ops->findData(QVariant::fromValue<qlonglong>(code));
          if (at >= 0) ops->setItemText(at, entryText(*e));
        }
    row.kind = k;
    return;
  }
  ops->clear();
  for (const findOperatorEntry& e : findOperatorsOf(k)) {
    if (k == 8 && e.code == findVideoDebugCode && !debugListsOn()) continue;
    if (findIsSeparator(e))
      findComboAddSeparator(ops, e.code);
    else
      findComboAdd(ops, entryText(e), e.code);
  }
  ops->setCurrentIndex(ops->count() ? 0 : -1);
  const findOperatorEntry* first = ops->count() ? findOperatorRow(k, int16_t(selectedData(ops))) : nullptr;
  row.editorClass = first && !findIsSeparator(*first) ? first->editor : 0;
  if (k == 11) row.editorClass = 0;  // the size classes show no value control
  row.kind = k;
  (void)previous;
  findWndShiftRows(rec, -1, 0, true);
}

void findRowChooseEditor(findWindowRec& rec, findRow& row) {
  const int16_t k = int16_t(selectedData(row.fieldList));
  const int16_t c = int16_t(selectedData(row.operatorList));
  const findOperatorEntry* e = findOperatorRow(k, c);
  const bool keeps = k == 6 || k == 15 || k == 18 || k == 20 || k == 26 || k == 27;
  if (!keeps) row.editorClass = e && !findIsSeparator(*e) ? e->editor : 0;
  if (e && !findIsSeparator(*e)) {
    if ((e->unitId || e->unitText) && row.unitLabel) row.unitLabel->setText(unitText(*e));
    else if (e->editor == 5 && k != 26 && k != 27 && row.unitLabel) row.unitLabel->setText(QString());
    fillList(row, *e);
  }
  if (k == 20 && row.valueList && row.valueList->count() == 0) fillLabels(row.valueList);
  // Type and creator codes are four characters; every other number field
  // takes digits only.
  if (row.numberField) {
    if (k == 26 || k == 27) row.numberField->setValidator(nullptr);
    else if (!row.numberField->validator()) row.numberField->setValidator(new QIntValidator(0, INT32_MAX, row.numberField));
  }
  findWndShiftRows(rec, -1, 0, true);
}

statusCode findWndSetRow(findWindowRec& rec, int32_t index, const findCriterion& c) {
  if (index < 0 || size_t(index) >= rec.rows.size()) {
    logErr(22002, __FILE__, __LINE__, index);
    return stFail;
  }
  findRow& row = rec.rows[size_t(index)];
  selectByData(row.fieldList, c.kind);
  findFillOperatorList(rec, row);
  row.kind = c.kind;
  const int16_t shown = c.kind == 10 ? findExifCodeOfOlder(c.op) : c.op;
  {
    const QSignalBlocker quiet(row.operatorList);
    selectByData(row.operatorList, shown);
  }
  findRowChooseEditor(rec, row);
  row.op = c.op;
  switch (c.valueClass) {
    case vcString:
      if (row.textField) row.textField->setText(qtText(c.value));
      break;
    case vcDate:
      if (row.datePicker && c.dateValue) {
        const dateRecord d = cnvRwTimeToRecord(c.dateValue);
        row.datePicker->setDate(QDate(d.year, d.month, d.day));
      }
      break;
    case vcNumber:
      if (!row.numberField) break;
      if (c.kind == 26 || c.kind == 27) {
        const uint32_t code = c.dateValue ? c.dateValue : uint32_t(c.number);
        // Shown as it reads: the first character is the top byte.
        strBlock s = strFromFourCC(__builtin_bswap32(code), false);
        row.numberField->setText(qtText(s));
        memFreeDA(&s);
      } else {
        row.numberField->setText(QString::number(c.number));
      }
      break;
    case vcKindList:
      selectByData(row.valueList, c.listValue);
      break;
    case vcLabelList:
      if (row.valueList && c.listValue < row.valueList->count()) row.valueList->setCurrentIndex(c.listValue);
      break;
    default:
      break;
  }
  return stOk;
}

statusCode findWndGetRow(findWindowRec& rec, int32_t index, findCriterion* c) {
  if (index < 0 || size_t(index) >= rec.rows.size()) {
    logErr(22002, __FILE__, __LINE__, index);
    return stFail;
  }
  findRow& row = rec.rows[size_t(index)];
  c->kind = int16_t(selectedData(row.fieldList));
  c->op = int16_t(selectedData(row.operatorList));
  const findOperatorEntry* e = findOperatorRow(c->kind, c->op);
  if (c->op == -1 || !e || findIsSeparator(*e)) return refuse();
  const int16_t editor = row.editorClass;
  const bool numberText = editor == 3 || editor == 5 || editor == 6;
  const QString raw = numberText ? (row.numberField ? row.numberField->text() : QString())
                                 : (row.textField ? row.textField->text() : QString());
  memFreeDA(&c->value);
  c->value = strFromQt(raw);
  queryFillText8(c->text8, c->value);
  c->valueClass = editor == 0 ? vcBoolean : vcString;
  if (c->op == 0) {
    // "contains" takes the text without its outer stars.
    size_t n = std::strlen(c->text8), from = 0;
    while (from < n && c->text8[from] == '*') ++from;
    while (n > from && c->text8[n - 1] == '*') --n;
    std::memmove(c->text8, c->text8 + from, n - from);
    std::memset(c->text8 + (n - from), 0, sizeof(c->text8) - (n - from));
  }
  int64_t number = 0;
  switch (e->valueClass) {
    case vcDate:
      if (editor == 11) {
        if (!row.datePicker || !row.datePicker->date().isValid()) return invalidDate();
        const QDate d = row.datePicker->date();
        c->dateValue = cnvFields2RwTime(d.year(), d.month(), d.day(), 0, 0, 0);
        c->valueClass = vcDate;
      } else if (editor == 0) {
        c->valueClass = vcDate;
      }
      break;
    case vcNumber:
      if (c->kind == 26 || c->kind == 27) {
        // The code as type codes hold it: the first character in the top byte.
        // From the upper-cased 8-bit text: ".jpg" is the code of ".JPG".
        strBlock upper = strFromUtf8(std::string_view(c->text8, std::strlen(c->text8)));
        c->dateValue = strToFourCC(upper, true, false);
        c->number = c->dateValue;
        c->valueClass = vcNumber;
        break;
      }
      if (editor == 0) {
        c->number = 0;
        c->valueClass = vcNumber;
        break;
      }
      if (!readNumber(raw, &number)) return stFail;
      // A folder depth takes digits only, whatever their value.
      if (c->kind == 19)
        for (QChar ch : raw.trimmed())
          if (!ch.isDigit()) return stFail;
      c->number = number;
      c->valueClass = vcNumber;
      break;
    case vcKindList:
      c->listValue = uint16_t(selectedData(row.valueList));
      if (selectedData(row.valueList) < 0) return refuse();
      c->valueClass = vcKindList;
      break;
    case vcLabelList:
      // A label row reads the index of its list's choice ("n.a." is 0).
      if (!row.valueList || row.valueList->currentIndex() < 0) return refuse();
      c->listValue = uint16_t(row.valueList->currentIndex());
      c->number = c->listValue;
      c->valueClass = vcLabelList;
      break;
    case vcBoolean:
      c->valueClass = vcBoolean;
      break;
    default:
      break;
  }
  if (c->valueClass == vcString && strLength(c->value) == 0) return refuse();
  return stOk;
}
