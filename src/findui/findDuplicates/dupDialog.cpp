// The "Find Duplicates" dialog (see dupDialog.h).
#include "findui/findDuplicates/dupDialog.h"

#include <initializer_list>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "database/dbTokenLists.h"
#include "frame/iconPictures.h"
#include "frame/menus/choiceLists.h"
#include "frame/menus/columnEditMenus.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/stringTable.h"
#include "system/uiServices.h"
#include "uiservices/qtStrings.h"

namespace {

QString text(const char16_t* t) { return QString::fromUtf16(t); }

template <class W>
W* named(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

bool debugOrStats() { return optGetBool(prfShowDebugMenu) || optGetBool(prfScnShowPerformanceStats); }

void selectByData(QComboBox* c, int value) {
  const int i = c->findData(value);
  c->setCurrentIndex(i >= 0 ? i : 0);
}

}  // namespace

dupDialog::dupDialog(dupQuery* q, QWidget* parent) : QDialog(parent), q_(q) {
  setObjectName(QStringLiteral("Dialog195"));
  setWindowTitle(qtText(resStringText(8842)));
  auto* outer = new QVBoxLayout(this);
  const QIcon icon = dspResourceIcon(822);
  const QString selected = qtText(resStringText(8324));

  auto* top = new QGridLayout;
  top->addWidget(new QLabel(text(u"Find all items in "), this), 0, 0);
  sources_ = named(new QComboBox(this), 1154);
  sources_->addItem(selected);
  top->addWidget(sources_, 0, 1);
  chooseSources_ = named(new QPushButton(icon, QString(), this), 2001);
  chooseSources_->setIconSize(QSize(16, 16));
  top->addWidget(chooseSources_, 0, 2);
  among_ = named(new QRadioButton(text(u"that have duplicates / are unique "), this), 2002);
  top->addWidget(among_, 1, 0, 1, 2);
  inclSame_ = named(new QCheckBox(text(u"inclSame"), this), 2026);
  inclSrc_ = named(new QCheckBox(text(u"inclSrc"), this), 2004);
  auto* debug = new QHBoxLayout;
  debug->addWidget(inclSame_);
  debug->addWidget(inclSrc_);
  top->addLayout(debug, 1, 2);
  against_ = named(new QRadioButton(text(u"that are duplicates of items in "), this), 2003);
  top->addWidget(against_, 2, 0);
  targets_ = named(new QComboBox(this), 2005);
  targets_->addItem(selected);
  top->addWidget(targets_, 2, 1);
  chooseTargets_ = named(new QPushButton(icon, QString(), this), 2006);
  chooseTargets_->setIconSize(QSize(16, 16));
  top->addWidget(chooseTargets_, 2, 2);
  outer->addLayout(top);

  auto* shows = new QHBoxLayout;
  findDup_ = named(new QCheckBox(text(u"show duplicate items"), this), 2007);
  uniques_ = named(new QCheckBox(text(u"show unique items"), this), 2008);
  shows->addWidget(findDup_);
  shows->addWidget(uniques_);
  outer->addLayout(shows);

  auto* comparison = new QGroupBox(text(u"Comparison"), this);
  auto* cl = new QGridLayout(comparison);
  sizes_ = named(new QCheckBox(text(u"compare file sizes"), comparison), 2009);
  dates_ = named(new QCheckBox(text(u"compare file dates"), comparison), 2010);
  names_ = named(new QCheckBox(text(u"compare file names"), comparison), 2011);
  fileCheck_ = named(new QCheckBox(text(u"compare fileCheck values"), comparison), 2012);
  isrc_ = named(new QCheckBox(text(u"compare ISRC"), comparison), 2025);
  cl->addWidget(sizes_, 0, 0);
  cl->addWidget(dates_, 0, 1);
  cl->addWidget(names_, 1, 0);
  cl->addWidget(fileCheck_, 1, 1);
  cl->addWidget(isrc_, 2, 0);
  outer->addWidget(comparison);

  auto* scope = new QGroupBox(text(u"Scope"), this);
  auto* sl = new QGridLayout(scope);
  ignArc_ = named(new QCheckBox(text(u"Ignore archive file content"), scope), 2013);
  ignFld_ = named(new QCheckBox(text(u"ignore folders"), scope), 2014);
  ignHidden_ = named(new QCheckBox(text(u"ignore hidden/system"), scope), 2015);
  sl->addWidget(ignArc_, 0, 0);
  sl->addWidget(ignFld_, 0, 1);
  sl->addWidget(ignHidden_, 0, 2);
  limitKind_ = named(new QCheckBox(text(u"only compare"), scope), 2016);
  kind_ = named(new QComboBox(scope), 2017);
  for (const dupChoice& c : dupKinds) kind_->addItem(text(c.text), int(c.value));
  sl->addWidget(limitKind_, 1, 0);
  sl->addWidget(kind_, 1, 1, 1, 2);
  limitSize_ = named(new QCheckBox(text(u"only compare items"), scope), 2018);
  sizeOperator_ = named(new QComboBox(scope), 2019);
  for (const dupChoice& c : dupSizeOperators) sizeOperator_->addItem(text(c.text), int(c.value));
  size_ = named(new QLineEdit(scope), 2020);
  unit_ = named(new QComboBox(scope), 2021);
  dspFillChoiceCombo(unit_, dspSizeUnitChoices());
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(sizeOperator_);
  sizeRow->addWidget(size_);
  sizeRow->addWidget(unit_);
  sl->addWidget(limitSize_, 2, 0);
  sl->addLayout(sizeRow, 2, 1, 1, 2);
  limitDate_ = named(new QCheckBox(text(u"only compare items"), scope), 2022);
  dateOperator_ = named(new QComboBox(scope), 2023);
  for (const dupChoice& c : dupDateOperators) dateOperator_->addItem(text(c.text), int(c.value));
  date_ = named(new QDateEdit(scope), 2024);
  date_->setCalendarPopup(true);
  sl->addWidget(limitDate_, 3, 0);
  sl->addWidget(dateOperator_, 3, 1);
  sl->addWidget(date_, 3, 2);
  pathContains_ = named(new QCheckBox(text(u"only compare items whose path contains"), scope), 2029);
  path_ = named(new QLineEdit(scope), 2030);
  sl->addWidget(pathContains_, 4, 0);
  sl->addWidget(path_, 4, 1, 1, 2);
  limitLevel_ = named(new QCheckBox(text(u"only compare items up to level"), scope), 2031);
  level_ = named(new QComboBox(scope), 2032);
  level_->setEditable(true);
  for (int16_t l : dupLevels) level_->addItem(QString::number(l), int(l));
  onlySrc_ = named(new QCheckBox(text(u"only source"), scope), 2033);
  sl->addWidget(limitLevel_, 5, 0);
  sl->addWidget(level_, 5, 1);
  sl->addWidget(onlySrc_, 5, 2);
  outer->addWidget(scope);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = named(buttons->addButton(QDialogButtonBox::Ok), 1);
  ok_->setDefault(true);
  named(buttons->addButton(QDialogButtonBox::Cancel), 2);
  outer->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &dupDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &dupDialog::reject);

  // The query into the controls.
  const bool debugMenu = optGetBool(prfShowDebugMenu);
  if (!debugMenu) q_->inclSrc = 0;
  inclSrc_->setVisible(debugMenu);
  (q_->trgSearchSource ? among_ : against_)->setChecked(true);
  q_->inclSame = 1;
  inclSame_->setVisible(debugMenu);
  inclSame_->setChecked(q_->inclSame);
  findDup_->setChecked(q_->findDup);
  uniques_->setChecked(q_->fndUniques);
  sizes_->setChecked(q_->cmpSizes);
  dates_->setChecked(q_->cmpDates);
  names_->setChecked(q_->cmpNames);
  fileCheck_->setChecked(q_->cmpFileChk);
  isrc_->setChecked(q_->cmpISRC);
  ignArc_->setChecked(q_->ignArcCnt);
  ignFld_->setChecked(q_->ignFld);
  ignHidden_->setChecked(q_->ignHidden);
  limitKind_->setChecked(q_->limitKind);
  selectByData(kind_, q_->kind);
  limitSize_->setChecked(q_->limitSize);
  dspSetSizeValue(size_, q_->size, unit_);
  sizeOperator_->setCurrentIndex(q_->sizeOperator >= 0 && q_->sizeOperator <= 2 ? q_->sizeOperator : 0);
  limitDate_->setChecked(q_->limitDate);
  selectByData(dateOperator_, q_->dateOperator);
  if (q_->date == 0 && !q_->limitDate) {
    date_->setDate(QDate::currentDate());
  } else {
    const packedDate p = cnvRwTime2PackedDate(q_->date, false);
    date_->setDate(QDate(p.year, p.month, p.day));
  }
  if (q_->pathText.empty()) q_->pathContains = 0;
  pathContains_->setChecked(q_->pathContains);
  path_->setText(QString::fromStdU16String(q_->pathText));
  limitLevel_->setChecked(q_->limitLevel);
  level_->setEditText(QString::number(q_->level));
  onlySrc_->setChecked(q_->onlySrc);

  // Each button its own handler; the dialog's state follows every click.
  auto onClick = [this](QAbstractButton* button, auto handler) {
    connect(button, &QAbstractButton::clicked, this, [this, handler] {
      handler();
      fdUpdateDialogState(this, q_);
    });
  };
  onClick(chooseSources_, [this] { fdChooseCatalogs(&q_->srcCats); });
  onClick(chooseTargets_, [this] { fdChooseCatalogs(&q_->trgCats); });
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(among_), static_cast<QAbstractButton*>(against_)})
    onClick(b, [this] { q_->trgSearchSource = among_->isChecked() ? 1 : 0; });
  // FileCheck values are compared together with the sizes.
  onClick(fileCheck_, [this] {
    if (fileCheck_->isChecked()) sizes_->setChecked(true);
    readSwitches();
  });
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{sizes_, dates_, names_, limitKind_, limitSize_,
                                                                     limitDate_, isrc_, pathContains_, limitLevel_})
    onClick(b, [this] { readSwitches(); });
  fdUpdateDialogState(this, q_);
}

QWidget* dupDialog::control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void dupDialog::readSwitches() {
  q_->limitKind = limitKind_->isChecked();
  q_->limitSize = limitSize_->isChecked();
  q_->limitDate = limitDate_->isChecked();
  q_->pathContains = pathContains_->isChecked();
  q_->limitLevel = limitLevel_->isChecked();
  q_->cmpSizes = sizes_->isChecked();
  q_->cmpDates = dates_->isChecked();
  q_->cmpNames = names_->isChecked();
  q_->cmpFileChk = fileCheck_->isChecked();
  q_->cmpISRC = isrc_->isChecked();
  if (uniques_->isEnabled()) q_->fndUniques = uniques_->isChecked();
}

void fdUpdateDialogState(dupDialog* d, dupQuery* q) {
  const bool against = !q->trgSearchSource;
  d->targets_->setEnabled(against);
  d->chooseTargets_->setEnabled(against);
  d->inclSrc_->setEnabled(against);
  d->sizeOperator_->setEnabled(q->limitSize);
  d->size_->setEnabled(q->limitSize);
  d->unit_->setEnabled(q->limitSize);
  d->kind_->setEnabled(q->limitKind);
  d->dateOperator_->setEnabled(q->limitDate);
  d->date_->setEnabled(q->limitDate);
  if (!debugOrStats()) {
    if (!q->cmpNames && !q->cmpSizes) {
      d->uniques_->setChecked(false);
      d->uniques_->setEnabled(false);
    } else {
      d->uniques_->setEnabled(true);
      d->uniques_->setChecked(q->fndUniques);
    }
  }
  const bool compares = q->cmpSizes || q->cmpDates || q->cmpNames || q->cmpFileChk || q->cmpISRC;
  d->ok_->setEnabled(compares && !q->srcCats.empty() && (q->trgSearchSource || !q->trgCats.empty()));
  d->path_->setEnabled(q->pathContains);
  d->level_->setEnabled(q->limitLevel);
  d->onlySrc_->setEnabled(q->limitLevel);
}

void dupDialog::accept() {
  dupQuery& q = *q_;
  q.findDup = findDup_->isChecked();
  q.fndUniques = uniques_->isEnabled() && uniques_->isChecked();
  if (optGetBool(prfShowDebugMenu)) q.inclSame = inclSame_->isChecked();
  q.cmpSizes = sizes_->isChecked();
  q.cmpDates = dates_->isChecked();
  q.cmpNames = names_->isChecked();
  q.cmpFileChk = fileCheck_->isChecked();
  if (q.cmpFileChk && !q.cmpSizes && !q.cmpDates && !q.cmpNames && !debugOrStats()) return;
  q.cmpISRC = isrc_->isChecked();
  q.ignArcCnt = ignArc_->isChecked();
  q.ignFld = ignFld_->isChecked();
  q.ignHidden = ignHidden_->isChecked();
  q.limitKind = limitKind_->isChecked();
  q.kind = int16_t(kind_->currentData().toInt());
  if (q.limitKind && (q.kind == -1 || (q.kind == 6 && q.ignFld))) return;
  q.limitSize = limitSize_->isChecked();
  q.sizeOperator = int16_t(sizeOperator_->currentIndex());
  const int64_t bytes = dspGetSizeValue(size_, unit_);
  q.size = bytes > 0 ? uint64_t(bytes) : 0;
  q.limitDate = limitDate_->isChecked();
  q.dateOperator = int16_t(dateOperator_->currentData().toInt());
  const QDate day = date_->date();
  if (day.isValid()) q.date = cnvFields2RwTime(day.year(), day.month(), day.day(), 0, 0, 0);
  q.pathContains = pathContains_->isChecked();
  if (q.pathContains) {
    q.pathText = path_->text().toStdU16String();
    if (q.pathText.empty()) q.pathContains = 0;
  }
  q.limitLevel = 0;
  q.level = 0;
  q.onlySrc = 0;
  if (limitLevel_->isChecked()) {
    bool ok = false;
    const uint32_t level = level_->currentText().trimmed().toUInt(&ok);
    if (!ok || level == 0 || level > 100) return;
    q.limitLevel = 1;
    q.level = int16_t(level);
    q.onlySrc = onlySrc_->isChecked();
  }
  done(QDialog::Accepted);
}

statusCode fdChooseCatalogs(std::vector<Token>* list) {
  DA offered{};
  dbListCatalogTokens(&offered, false);
  DA chosen{};
  memInitDA(&chosen, sizeof(Token), list->size() ? list->size() : 1, false);
  for (const Token& t : *list) memAppendDA(&chosen, &t);
  const statusCode st = uiUp().selectTokens(tokenKindCatalog, &offered, &chosen, 8842, 8324);
  memFreeDA(&offered);
  if (st == stOk) {
    list->clear();
    for (uint64_t i = 0; i < memCountDA(&chosen); ++i) {
      const Token t = *static_cast<const Token*>(memAtDA(&chosen, i));
      if (t.kind == tokenKindCatalog) list->push_back(t);
    }
  }
  memFreeDA(&chosen);
  return st == stOk ? stOk : stFail;
}

int fdDialogProc(dupQuery* q, QWidget* parent) {
  dupDialog d(q, parent);
  return d.exec() == QDialog::Accepted ? 0 : -1;
}
