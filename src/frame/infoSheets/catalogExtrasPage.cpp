/*
 * Builds one edit row per custom catalog field, loads the rows from the token's text fields 26 to
 * 30 and stores those whose text differs. The constructor creates empty widgets, fill() supplies
 * captions and values, and apply() compares each box with the database again. The record is shared
 * with the sheet's other pages, which is how a name typed elsewhere shows up in the header here.
 */
#include "frame/infoSheets/catalogExtrasPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "database/tokenEngine.h"
#include "frame/infoSheets/infoTexts.h"
#include "prefs/optionsLabels.h"
#include "uiservices/qtStrings.h"

catalogExtrasPage::catalogExtrasPage(const QIcon& icon, dspCatInfoRec& rec, QWidget* parent)
    : infoPage(icon, parent), rec_(rec) {
  name_ = addHeader(989);
  name_->setReadOnly(true);
  for (int n = 0; n < 5; ++n) {
    const int row = nextRow();
    auto* l = new QLabel(this);
    // fill() finds the label again by this name, so both places must use the same base: row 2 is
    // "1208".
    l->setObjectName(QString::number(1206 + n));
    grid()->addWidget(l, row, 1, Qt::AlignRight);
    edits_[n] = new QLineEdit(this);
    edits_[n]->setObjectName(QString::number(7900 + n));
    grid()->addWidget(edits_[n], row, 2, 1, 2);
  }
}

void catalogExtrasPage::fill() {
  name_->setText(rec_.name.set ? rec_.name.text : infoField(rec_.token, 1));
  // The flag sits in the shared record, so a later fill() keeps what was typed instead of loading
  // the stored text over it.
  if (!rec_.extrasFilled) {
    for (uint32_t n = 0; n < 5; ++n) {
      strBlock label = optGetTextEntry(n);
      findChild<QLabel*>(QString::number(1206 + n))->setText(qtText(label));
      memFreeDA(&label);
      edits_[n]->setText(infoField(rec_.token, 26 + n));
    }
    rec_.extrasFilled = true;
  }
  for (QLineEdit* e : edits_) e->setEnabled(rec_.writable);
}

statusCode catalogExtrasPage::apply() {
  if (!rec_.writable) return stOk;
  for (uint32_t n = 0; n < 5; ++n) {
    const QString text = edits_[n]->text();
    // Compares with the stored text, so an untouched field causes no write. When a write fails,
    // the fields before it stay stored.
    if (text == infoField(rec_.token, 26 + n)) continue;
    strBlock s = strFromQt(text);
    const statusCode st = tokenSetText(rec_.token, 26 + n, s);
    memFreeDA(&s);
    if (st != stOk) return st;
  }
  return stOk;
}
