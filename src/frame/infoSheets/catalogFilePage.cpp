/*
 * Shows what is known about the catalog file and lets the user change its label and serial number.
 * Two row tables drive both the constructor, which creates a value label for each entry, and
 * fill(), which finds these labels again by id and sets their text. The label choice travels
 * through the shared record: fill() seeds it, leave() updates it and apply() writes it to the
 * catalog summary. The serial number stays in its edit box until apply() compares it with the
 * stored text.
 */
#include "frame/infoSheets/catalogFilePage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbCatValues.h"
#include "database/tokenEngine.h"
#include "frame/infoSheets/infoTexts.h"
#include "frame/menus/choiceLists.h"
#include "frame/menus/columnEditMenus.h"
#include "uiservices/qtStrings.h"

namespace {
// The rows: label, value id, field (0: filled apart), "n.a." when empty.
struct fileRow {
  const char* label;
  int32_t id;
  uint32_t field;
};
// The id is also the object name under which fill() looks the value up, so it must be unique on
// the page. Format has field 0 because its text is chosen from the format number.
constexpr fileRow kRows[] = {
    {"File Name", 987, 5},   {"File Size", 992, 114}, {"Format:", 1396, 0}, {"Created", 1011, 116},
    {"by", 1019, 1172},      {"Updated", 1408, 120},  {"by", 1409, 1212},   {"Modified", 1015, 118},
    {"by", 1021, 1192},
};
constexpr fileRow kPaths[] = {{"Folder Path", 1381, 13}, {"UNC Path", 1383, 512}, {"Preferred Path", 1385, 513}};
}  // namespace

catalogFilePage::catalogFilePage(const QIcon& icon, dspCatInfoRec& rec, QWidget* parent)
    : infoPage(icon, parent), rec_(rec) {
  name_ = addHeader(989);
  name_->setReadOnly(true);
  addRow("Path", 10512, 10511)->setWordWrap(true);
  for (const fileRow& r : kRows) addRow(r.label, r.id);
  int row = nextRow();
  grid()->addWidget(new QLabel("Label", this), row, 1, Qt::AlignRight);
  label_ = new QComboBox(this);
  label_->setObjectName("1025");
  grid()->addWidget(label_, row, 2);
  row = nextRow();
  grid()->addWidget(new QLabel("Serial Number", this), row, 1, Qt::AlignRight);
  serial_ = new QLineEdit(this);
  serial_->setObjectName("1024");
  grid()->addWidget(serial_, row, 2, 1, 2);
  for (const fileRow& r : kPaths) addRow(r.label, r.id)->setWordWrap(true);
}

void catalogFilePage::fill() {
  const Token& t = rec_.token;
  name_->setText(rec_.name.set ? rec_.name.text : infoField(t, 1));
  const bool linked = dbCatNameFlag(rec_.catId) != 0;
  // Either condition changes the caption, a flag on the catalog's own name or a locked folder. The
  // path field below depends on the name flag alone: an unflagged catalog in a locked folder gets
  // caption 9250 but still field 61.
  findChild<QLabel*>("label10511")
      ->setText(linked || dbTokenInLockedFolder(t) ? infoString(9250) : QStringLiteral("Path"));
  findChild<QLabel*>("10512")->setText(infoField(t, linked ? 41 : 61));
  const int32_t format = dbCatFormat(rec_.catId);
  for (const fileRow& r : kRows) {
    QLabel* v = findChild<QLabel*>(QString::number(r.id));
    // Skips the Format row, which is set after the loop.
    if (!r.field) continue;
    QString text = infoField(t, r.field);
    // An extended catalog shows an empty update as empty.
    if (text.isEmpty() && !((r.id == 1408 || r.id == 1409) && format == 4)) text = infoNa();
    v->setText(text);
  }
  // Formats 2 and 3 share text 8949, and a number outside 1 to 4 falls back to text 3.
  const uint32_t formatText = format == 1 ? 8948 : format == 2 || format == 3 ? 8949 : format == 4 ? 8950 : 3;
  findChild<QLabel*>("1396")->setText(infoString(formatText));
  catSummary s{};
  dbCatSummary(rec_.catId, &s);
  // A negative label means that none was taken over yet, so a later fill() keeps the user's
  // pending choice. Just the low four bits count: a stored 0x13 gives label 3.
  if (rec_.label < 0) rec_.label = s.label & 15;
  dspFillChoiceCombo(label_, dspLabelChoices(false, rec_.label, false, true));
  serial_->setText(infoField(t, 25));
  label_->setEnabled(rec_.writable);
  serial_->setEnabled(rec_.writable);
  for (const fileRow& r : kPaths) findChild<QLabel*>(QString::number(r.id))->setText(infoFieldNa(t, r.field));
}

void catalogFilePage::leave() {
  // The row index itself is taken as the label number, so the order of the choices from
  // dspLabelChoices() matters. With no row selected the record keeps its value.
  if (label_->currentIndex() >= 0) rec_.label = label_->currentIndex();
}

statusCode catalogFilePage::apply() {
  if (!rec_.writable) return stOk;
  // The comparison below reads the record and not the box, so the current row has to be copied
  // there first.
  leave();
  catSummary s{};
  if (dbCatSummary(rec_.catId, &s) != stOk) return stOk;
  bool changed = false;
  if (rec_.label >= 0 && rec_.label != (s.label & 15)) {
    s.label = int16_t(rec_.label);
    const statusCode st = dbSetCatSummary(s);
    if (st != stOk) return st;
    dbCatMarkChanged(rec_.catId, 1);
    changed = true;
  }
  if (serial_->text() != infoField(rec_.token, 25)) {
    strBlock text = strFromQt(serial_->text());
    const statusCode st = tokenSetText(rec_.token, 25, text);
    memFreeDA(&text);
    if (st != stOk) return st;
    changed = true;
  }
  // One message covers a new label, a new serial number or both, and nothing is posted when
  // neither was stored.
  if (changed) {
    Token c = rec_.token;
    shellUp().postMessage(appEventObjectChanged, &c, 0);
  }
  return stOk;
}
