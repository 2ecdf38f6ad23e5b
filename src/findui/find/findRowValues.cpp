// A criteria row's lists and value editors: the field and operator lists
// from the tables, the editor of the chosen operator with its unit and
// lists, and a row set from a criterion or read into one.
#include <QComboBox>
#include <QDateEdit>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include <cstring>
#include <limits>

#include "core/conversion.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "findui/find/findWindows.h"
#include "findui/find/model/findFieldTables.h"
#include "frame/menus/choiceLists.h"
#include "frame/menus/columnEditMenus.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "search/queryEngine.h"
#include "system/uiServices.h"
#include "uiservices/controls.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint16_t strIdInvalidCriteria = 8839, strIdInvalidDate = 8226;
constexpr statusCode stInvalidCriteria = 22423;
// The highest altitude a row takes, in metres.
constexpr int64_t maxAltitude = 100000000;

uint32_t noAnnotationFields() { return 0; }
strBlock noAnnotationName(uint32_t) { return strBlock{}; }
void noPosition(double, double) {}
constinit serviceTable<findRowHooks> g_rowHooks{{noAnnotationFields, noAnnotationName, noPosition}};

// The item data of the next annotation name that the global list lacks.
int64_t g_nextOwnAnnotation = findFirstOwnAnnotation;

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


int selectByData(QComboBox* c, int64_t data) {
  const int at = c ? c->findData(QVariant::fromValue<qlonglong>(data)) : -1;
  if (at >= 0) c->setCurrentIndex(at);
  return at;
}

int16_t rowKind(const findRow& row) { return int16_t(findComboData(row.fieldList)); }
int16_t rowOperator(const findRow& row) { return int16_t(findComboData(row.operatorList)); }

bool inRange(int16_t v, int16_t low, int16_t high) { return v >= low && v <= high; }

// ---- the annotation fields -------------------------------------------------------------------------

QString annotationName(uint32_t index) {
  strBlock name = findRowUp().annotationFieldName(index);
  const QString text = qtText(name);
  memFreeDA(&name);
  return text;
}

// The index of the global annotation field of the name, -1 when none.
int64_t annotationIndex(const QString& name) {
  const uint32_t n = findRowUp().annotationFieldCount();
  for (uint32_t i = 0; i < n; ++i)
    if (annotationName(i) == name) return i;
  return -1;
}

void fillAnnotations(QComboBox* c) {
  c->clear();
  const uint32_t n = findRowUp().annotationFieldCount();
  for (uint32_t i = 0; i < n; ++i) findComboAdd(c, annotationName(i), i);
  c->setCurrentIndex(n ? 0 : -1);
}

// The entry of the annotation name (appended with a number of its own when
// the list lacks it), selected; its item data.
int64_t selectAnnotation(QComboBox* c, const QString& name) {
  int64_t data = annotationIndex(name);
  if (data < 0 || c->findData(QVariant::fromValue<qlonglong>(data)) < 0) {
    for (int i = 0; i < c->count(); ++i)
      if (c->itemText(i) == name && c->itemData(i).toLongLong() >= findFirstOwnAnnotation) data = c->itemData(i).toLongLong();
    if (data < 0) {
      data = g_nextOwnAnnotation++;
      findComboAdd(c, name, data);
    }
  }
  selectByData(c, data);
  return data;
}

// ---- the lists of an editor ------------------------------------------------------------------------

void fillList(findRow& row, const findOperatorEntry& e) {
  switch (e.list) {
    case listFlash: dspFillChoiceCombo(row.valueList, dspFlashChoices()); break;
    case listIso: dspFillChoiceCombo(row.valueCombo, dspIsoChoices()); break;
    case listSeasons: dspFillChoiceCombo(row.valueCombo, dspSeasonChoices()); break;
    case listDayUnits: dspFillChoiceCombo(row.unitList, dspTimeUnitChoices()); break;
    case listExposure: dspFillChoiceCombo(row.valueCombo, dspExposureChoices()); break;
    case listFocal: dspFillChoiceCombo(row.valueCombo, dspFocalLengthChoices()); break;
    case listFStops: dspFillChoiceCombo(row.valueCombo, dspApertureChoices()); break;
    case listSizeUnits: dspFillChoiceCombo(row.unitList, dspSizeUnitChoices()); break;
    case listLabels: dspFillChoiceCombo(row.valueList, dspLabelChoices(false, 0, false, true)); break;
    case listItemKinds: dspFillChoiceCombo(row.valueList, dspItemKindChoices()); break;
    case listRatings: dspFillChoiceCombo(row.valueList, dspRatingChoices(0, false)); break;
    case listAnnotations: fillAnnotations(row.valueList); break;
    case listLocations: findFillLocationList(e.code, row); break;
    case listNone: break;
  }
}

// ---- numbers and ratios ------------------------------------------------------------------------------

// The unsigned decimal value of the text's leading digits (saturating); false
// when it is 0 and characters follow the digits.
bool readNumber(const QString& text, int64_t* out) {
  const QString t = text.trimmed();
  int digits = 0;
  uint64_t v = 0;
  constexpr uint64_t top = uint64_t(std::numeric_limits<int64_t>::max());
  while (digits < t.size() && t[digits].isDigit()) {
    const uint64_t d = uint64_t(t[digits++].digitValue());
    v = v > (top - d) / 10 ? top : v * 10 + d;
  }
  *out = int64_t(v);
  return !(v == 0 && digits < t.size());
}

// A value as a ratio: "1/250", "2.8" (tenths) or "2". False for no number
// or a zero denominator.
bool readRatio(const QString& text, uint64_t* num, uint64_t* den) {
  const QString t = text.trimmed();
  const int slash = t.indexOf(u'/');
  int64_t a = 0, b = 0;
  if (slash > 0) {
    if (!readNumber(t.left(slash), &a) || !readNumber(t.mid(slash + 1), &b) || b == 0) return false;
    *num = uint64_t(a), *den = uint64_t(b);
    return true;
  }
  const int point = t.indexOf(u'.');
  if (point > 0) {
    if (!readNumber(t.left(point), &a)) return false;
    const QString tail = t.mid(point + 1);
    const int tenth = !tail.isEmpty() && tail[0].isDigit() ? tail[0].digitValue() : 0;
    const int rounding = tail.size() > 1 && tail[1].isDigit() && tail[1].digitValue() >= 5 ? 1 : 0;
    *num = uint64_t(a) * 10 + uint64_t(tenth + rounding), *den = 10;
    return true;
  }
  if (!readNumber(t, &a) || t.isEmpty()) return false;
  *num = uint64_t(a), *den = 1;
  return true;
}

// Selects the entry of equal numeric value (20 over 10 selects "2"); a value
// the list lacks leaves the list's default.
void selectEqualValue(QComboBox* c, uint64_t num, uint64_t den) {
  if (!c || den == 0) return;
  for (int i = 0; i < c->count(); ++i) {
    uint64_t n = 0, d = 0;
    if (readRatio(c->itemText(i), &n, &d) && n * den == num * d) {
      c->setCurrentIndex(i);
      return;
    }
  }
}

uint16_t ratioPart(uint64_t v) { return uint16_t(std::min<uint64_t>(v, 0xFFFF)); }

// ---- messages ------------------------------------------------------------------------------------------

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

// ---- dates ---------------------------------------------------------------------------------------------

rwTime todayStart() { return cnvRwTimeDayStart(cnvNowRwTime(true)); }

// "In the last" n days: the days of the number and its unit, and the start
// of the period, that many days before today's midnight (never wrapping).
statusCode readRecentDays(const findRow& row, findCriterion* c) {
  const int64_t days = dspGetDaysValue(row.numberField, row.unitList);
  if (days < 0) return refuse();
  c->number = days;
  c->dateValue = queryRelativeStart(todayStart(), uint64_t(days));
  const dateRecord d = cnvRwTimeToRecord(c->dateValue);
  c->dateParts = dateRecord{};
  c->dateParts.year = d.year, c->dateParts.month = d.month, c->dateParts.day = d.day;
  c->valueClass = vcNumber;
  return stOk;
}

// A time of day "h:mm" (or "hh:mm", with optional seconds) as the minutes
// since midnight; -1 when the text is no such time.
int32_t readTimeOfDay(const QString& text) {
  const QStringList parts = text.trimmed().split(u':');
  if (parts.size() < 2 || parts.size() > 3) return -1;
  int32_t v[3] = {0, 0, 0};
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& p = parts[i];
    if (p.isEmpty() || p.size() > 2) return -1;
    for (QChar ch : p)
      if (!ch.isDigit()) return -1;
    v[i] = p.toInt();
  }
  if (v[0] > 23 || v[1] > 59 || v[2] > 59) return -1;
  return v[0] * 60 + v[1];
}

QString timeOfDayText(uint32_t minutes) {
  minutes %= 1440;
  return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

statusCode readPickedDate(const findRow& row, findCriterion* c) {
  if (!row.datePicker || !row.datePicker->date().isValid()) return invalidDate();
  const QDate d = row.datePicker->date();
  c->dateValue = cnvFields2RwTime(d.year(), d.month(), d.day(), 0, 0, 0);
  c->valueClass = vcDate;
  return stOk;
}

// ---- the EXIF rows ---------------------------------------------------------------------------------------

statusCode readLocation(findRow& row, findCriterion* c) {
  const int entry = row.valueList ? row.valueList->currentIndex() : -1;
  // Entries 0 and 1 read the location of a map window; neither exists in
  // this program, so they read as a window that is not open.
  if (entry != 3) return stFail;
  if (c->op == 41) {
    if (row.lat1 == 0 && row.lon1 == 0) return stFail;
    c->geoNorth = row.lat1, c->geoWest = row.lon1;
    c->number = row.choice;
  } else {
    if ((row.lat1 == 0 && row.lon1 == 0) || (row.lat2 == 0 && row.lon2 == 0)) return stFail;
    c->geoNorth = row.lat1, c->geoWest = row.lon1, c->geoSouth = row.lat2, c->geoEast = row.lon2;
  }
  c->valueClass = vcCoordinate;
  return stOk;
}

// The EXIF rows whose values are not plain texts or dates; stOk with the
// class left as the table gives it for the others.
statusCode readExif(findRow& row, const QString& raw, findCriterion* c, bool* done) {
  *done = true;
  const int16_t op = c->op;
  int64_t number = 0;
  if (op == 8) {
    c->number = row.valueList && row.valueList->currentIndex() == 0 ? 1 : 0;
    c->valueClass = vcNumber;
    return stOk;
  }
  if (inRange(op, 9, 11) || inRange(op, 31, 33)) {
    const QString t = row.valueCombo ? row.valueCombo->currentText().left(31) : QString();
    if (!readNumber(t, &number) || (number == 0 && !t.trimmed().isEmpty())) return stFail;
    c->number = number;
    c->valueClass = vcNumber;
    return stOk;
  }
  if (op == 20) {
    const int64_t season = findComboData(row.valueCombo);
    if (season < 5347 || season > 5350) return refuse();
    c->number = season;
    c->op = int16_t(season);
    c->valueClass = vcBoolean;
    return stOk;
  }
  if (op == 21) {
    const rwTime now = cnvNowRwTime(true);
    c->dateValue = cnvRwTimeDayStart(now);
    c->dateParts = cnvRwTimeToRecord(now);
    c->valueClass = vcBoolean;
    return stOk;
  }
  if (op == 22) return readRecentDays(row, c);
  if (inRange(op, 25, 30)) {
    const QString t = row.valueCombo ? row.valueCombo->currentText() : QString();
    uint64_t num = 0, den = 1;
    if (op <= 27) {
      // Two numbers around a slash, or one over 1.
      const int slash = t.indexOf(u'/');
      if (slash > 0) {
        if (!readRatio(t, &num, &den)) return stFail;
      } else {
        if (!readNumber(t, &number)) return stFail;
        num = uint64_t(number);
      }
    } else {
      // Tenths: "2.8" is 28 over 10, "11" 110 over 10.
      const int point = t.indexOf(u'.');
      if (point > 0) {
        if (!readRatio(t.left(point + 3), &num, &den)) return stFail;
      } else {
        if (!readNumber(t, &number)) return stFail;
        num = uint64_t(number) * 10;
        den = 10;
      }
    }
    c->ratioNum = __builtin_bswap16(ratioPart(num));
    c->ratioDen = __builtin_bswap16(ratioPart(den));
    c->valueClass = vcRational;
    return stOk;
  }
  if (op == 39 || op == 40) {
    // A signed number of metres; below sea level and above the cap count as 0.
    const QString t = raw.trimmed();
    const bool negative = t.startsWith(u'-');
    if (!readNumber(negative ? t.mid(1) : t, &number)) return stFail;
    c->number = negative || number > maxAltitude ? 0 : number;
    if (t.contains(u'-') && row.numberField) row.numberField->setText(QString::number(c->number));
    c->valueClass = vcNumber;
    return stOk;
  }
  if (op == 41 || op == 42) return readLocation(row, c);
  *done = false;
  return stOk;
}

// ---- setting values ----------------------------------------------------------------------------------

void setNumber(findWindowRec& rec, findRow& row, const findCriterion& c) {
  const int16_t k = c.kind, op = c.op;
  if (k == 10 && op == 8) {
    if (row.valueList) row.valueList->setCurrentIndex(c.number != 0 ? 0 : 1);
  } else if (k == 10 && (inRange(op, 9, 11) || inRange(op, 31, 33))) {
    selectEqualValue(row.valueCombo, uint64_t(c.number), 1);
  } else if ((k == 10 && op == 22) || ((k == 16 || k == 17) && op == 9)) {
    dspSetDaysValue(row.numberField, uint64_t(c.number), row.unitList);
  } else if (k == 11 && inRange(op, 10, 16)) {
    row.choice = int32_t(c.number);
    row.editorClass = 3;
    findRowShowEditor(rec, row);
  } else if (k == 15) {
    dspSetSizeValue(row.numberField, uint64_t(c.number), row.unitList);
  } else if (k == 26 || k == 27) {
    const uint32_t code = c.dateValue ? c.dateValue : uint32_t(c.number);
    strBlock s = strFromFourCC(code, false);
    if (row.numberField) row.numberField->setText(qtText(s));
    memFreeDA(&s);
  } else if (row.numberField) {
    row.numberField->setText(QString::number(c.number));
  }
}

void setString(findRow& row, const findCriterion& c) {
  const bool annotation = c.kind == 23 && (inRange(c.op, 4, 9) || c.op == 11 || c.op == 12);
  if (annotation && row.valueList) {
    selectAnnotation(row.valueList, qtText(c.value));
    if (c.op <= 9) {
      if (row.textField) row.textField->setText(qtText(c.value2));
      return;
    }
  }
  if (row.textField) row.textField->setText(qtText(c.value));
}

}  // namespace

const findRowHooks& findRowUp() { return g_rowHooks.get(); }
void setFindRowHooks(const findRowHooks* t) { g_rowHooks.set(t); }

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
  const int16_t k = rowKind(row);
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
  const findOperatorEntry* first = ops->count() ? findOperatorRow(k, rowOperator(row)) : nullptr;
  row.editorClass = first && !findIsSeparator(*first) ? first->editor : 0;
  if (k == 11) row.editorClass = 0;  // the size classes show no value control
  row.kind = k;
  findWndShiftRows(rec, -1, 0, true);
}

void findRowChooseEditor(findWindowRec& rec, findRow& row) {
  const int16_t k = rowKind(row);
  const int16_t c = rowOperator(row);
  const findOperatorEntry* e = findOperatorRow(k, c);
  const bool keeps = k == 6 || k == 15 || k == 18 || k == 20 || k == 26 || k == 27;
  if (!keeps) row.editorClass = e && !findIsSeparator(*e) ? e->editor : 0;
  if (e && !findIsSeparator(*e)) {
    if ((e->unitId || e->unitText) && row.unitLabel) row.unitLabel->setText(unitText(*e));
    else if (e->editor == 5 && k != 26 && k != 27 && row.unitLabel) row.unitLabel->setText(QString());
    fillList(row, *e);
  }
  if (k == 20 && row.valueList && row.valueList->count() == 0)
    dspFillChoiceCombo(row.valueList, dspLabelChoices(false, 0, false, true));
  // Type and creator codes are four characters, an altitude may be below sea
  // level; every other number field takes digits only.
  if (row.numberField) {
    if (k == 26 || k == 27) {
      row.numberField->setValidator(nullptr);
    } else {
      const int low = k == 10 && (c == 39 || c == 40) ? std::numeric_limits<int>::min() : 0;
      const auto* v = qobject_cast<const QIntValidator*>(row.numberField->validator());
      if (!v || v->bottom() != low) row.numberField->setValidator(new QIntValidator(low, INT32_MAX, row.numberField));
    }
  }
  findRowShowEditor(rec, row);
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
  // A new criterion replaces the row's stored location.
  row.lat1 = row.lon1 = row.lat2 = row.lon2 = 0;
  row.choice = 0;
  findRowChooseEditor(rec, row);
  row.op = c.op;
  switch (c.valueClass) {
    case vcString:
      setString(row, c);
      break;
    case vcBoolean:
      if (c.kind == 10 && inRange(c.op, 5347, 5350)) selectByData(row.valueCombo, c.op);
      break;
    case vcDate:
      if ((c.kind == 16 || c.kind == 17) && inRange(c.op, 18, 20)) {
        if (row.textField) row.textField->setText(timeOfDayText(c.dateValue));
      } else if (row.datePicker && c.dateValue) {
        const dateRecord d = cnvRwTimeToRecord(c.dateValue);
        row.datePicker->setDate(QDate(d.year, d.month, d.day));
      }
      break;
    case vcNumber:
      setNumber(rec, row, c);
      break;
    case vcRational: {
      const uint16_t num = __builtin_bswap16(c.ratioNum), den = __builtin_bswap16(c.ratioDen);
      selectEqualValue(row.valueCombo, num, den);
      break;
    }
    case vcCoordinate:
      if (findRowShowLocation(row, &c, c.op) == stOk && row.valueList) row.valueList->setCurrentIndex(3);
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
  c->kind = rowKind(row);
  c->op = rowOperator(row);
  const findOperatorEntry* e = findOperatorRow(c->kind, c->op);
  // No operator, a separator, or a kind without operators.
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
  const int16_t k = c->kind, op = c->op;
  int64_t number = 0;

  if (k == 10) {
    bool done = false;
    const statusCode st = readExif(row, raw, c, &done);
    if (done) return st;
  }
  if (k == 11 && inRange(op, 10, 16)) {
    // The tools menu's choice, else the number the field holds, else "Is Exactly".
    number = row.choice;
    if (!number && !readNumber(raw, &number)) return stFail;
    c->number = number ? number : 45910;
    c->valueClass = vcNumber;
    return stOk;
  }
  if (k == 15) {
    const int64_t bytes = dspGetSizeValue(row.numberField, row.unitList);
    if (bytes < 0) return stFail;
    c->number = bytes;
    c->valueClass = vcNumber;
    return stOk;
  }
  if ((k == 16 || k == 17) && op == 9) return readRecentDays(row, c);
  if ((k == 16 || k == 17) && inRange(op, 18, 20)) {
    const int32_t minutes = readTimeOfDay(raw);
    if (minutes <= 0) return invalidDate();
    c->dateValue = uint32_t(minutes);
    c->valueClass = vcDate;
    return stOk;
  }
  if (k == 23 && (inRange(op, 4, 9) || op == 11 || op == 12)) {
    QComboBox* list = row.valueList;
    if (!list || list->currentIndex() < 0) return refuse();
    const int64_t data = findComboData(list);
    const QString name = data >= 0 && data < findFirstOwnAnnotation ? annotationName(uint32_t(data)) : list->currentText();
    if (op <= 9) {
      // The typed text is the wanted one; the field's name goes into value.
      if (raw.isEmpty()) return refuse();
      memFreeDA(&c->value2);
      c->value2 = strFromQt(raw);
      c->number = data;
    } else {
      c->listValue = uint16_t(list->currentIndex());
    }
    memFreeDA(&c->value);
    c->value = strFromQt(name);
    c->valueClass = vcString;
    if (strLength(c->value) == 0) return refuse();
    return stOk;
  }

  switch (e->valueClass) {
    case vcDate:
      if (editor == 11) return readPickedDate(row, c);
      if (editor == 0) c->valueClass = vcDate;
      break;
    case vcNumber:
      if (k == 26 || k == 27) {
        // Items keep their Mac type and creator with the four characters in
        // reading order in memory: the first four bytes of the (upper-cased)
        // 8-bit text, as the Filetype column shows them ("jpeg" is "JPEG").
        uint32_t code = 0;
        std::memcpy(&code, c->text8, sizeof code);
        c->dateValue = code;
        c->number = code;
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
      if (k == 19)
        for (QChar ch : raw.trimmed())
          if (!ch.isDigit()) return stFail;
      c->number = number;
      c->valueClass = vcNumber;
      break;
    case vcKindList:
      if (findComboData(row.valueList) < 0) return refuse();
      c->listValue = uint16_t(findComboData(row.valueList));
      c->valueClass = vcKindList;
      break;
    case vcLabelList:
      // A label or rating row reads the index of its list's choice ("n.a." is 0).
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
