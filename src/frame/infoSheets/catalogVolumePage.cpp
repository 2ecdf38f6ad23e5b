/*
 * Shows and edits a catalog's volume data in one grid that serves both ordinary volumes and audio
 * CDs. Some cells hold two widgets, and fill() shows the one that fits the medium. It also sets
 * audioCd_ and discEditable_, on which apply() relies, so fill() has to run first. Pending kinds,
 * year, genre and name pass through the shared record, where leave() puts them, while the location
 * is read straight from its box. apply() stores the differences and announces them to the shell.
 */
#include "frame/infoSheets/catalogVolumePage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/tokenEngine.h"
#include "frame/infoSheets/infoTexts.h"
#include "frame/menus/choiceLists.h"
#include "frame/menus/columnEditMenus.h"
#include "uiservices/qtStrings.h"

namespace {
// The medium kind that switches the page to its disc layout. It is also added to 16 to find the
// kind's name, text 21.
constexpr uint32_t kAudioCd = 5;

// The block made from the Qt string is freed before the status is returned, so a failed store does
// not leak it.
statusCode storeText(const Token& t, uint32_t field, const QString& text) {
  strBlock s = strFromQt(text);
  const statusCode st = tokenSetText(t, field, s);
  memFreeDA(&s);
  return st;
}

// The index of the row whose item data is the value, -1 when none has it.
int rowOf(const QComboBox* c, int32_t value) {
  for (int i = 0; i < c->count(); ++i)
    if (c->itemData(i).toLongLong() == value) return i;
  return -1;
}
}  // namespace

catalogVolumePage::catalogVolumePage(const QIcon& icon, dspCatInfoRec& rec, QWidget* parent)
    : infoPage(icon, parent), rec_(rec) {
  name_ = addHeader(989);
  QGridLayout* g = grid();
  int row = nextRow();
  // Captions get the prefix "label" in their object names and values get the bare number. value()
  // and label() depend on this to find them.
  auto addLabel = [&](const QString& text, int32_t id, int r, int c, Qt::Alignment a = Qt::AlignRight) {
    auto* l = new QLabel(text, this);
    l->setObjectName("label" + QString::number(id));
    g->addWidget(l, r, c, a);
    return l;
  };
  auto addValue = [&](int32_t id, int r, int c, int span = 1) {
    auto* v = new QLabel(this);
    v->setObjectName(QString::number(id));
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g->addWidget(v, r, c, 1, span);
    return v;
  };
  addLabel("Volume", 990, row, 1);
  addValue(991, row, 2, 3);
  ++row;
  addLabel("Kind", 1087, row, 1);
  medium_ = new QComboBox(this);
  medium_->setObjectName("1160");
  g->addWidget(medium_, row, 2, 1, 3);
  // Shares its cells with the medium box: the box is for ordinary volumes, this text for audio
  // CDs. fill() must hide one of the two.
  addValue(995, row, 2, 3);
  ++row;
  addLabel("File System", 1088, row, 1);
  fileSystem_ = new QComboBox(this);
  fileSystem_->setObjectName("1358");
  g->addWidget(fileSystem_, row, 2, 1, 3);
  ++row;
  addLabel("Location", 1022, row, 1);
  location_ = new QLineEdit(this);
  location_->setObjectName("1023");
  g->addWidget(location_, row, 2, 1, 3);
  ++row;
  // The counts in three columns: the value, then a label and its value.
  addLabel("Size", 1090, row, 1);
  addValue(1020, row, 2);
  addLabel(infoString(8604), 1017, row, 3);
  addValue(1018, row, 4);
  ++row;
  addLabel("Unused / Free", 1091, row, 1);
  addValue(1000, row, 2);
  ++row;
  addLabel("Files", 1092, row, 1);
  addValue(1002, row, 2);
  // Lies in the same cell as the file count 1002, and takes its place for an audio CD.
  year_ = new QLineEdit(this);
  year_->setObjectName("1093");
  g->addWidget(year_, row, 2);
  addLabel("Folders", 1094, row, 3);
  addValue(1004, row, 4);
  ++row;
  addLabel("Created", 1096, row, 1);
  addValue(1006, row, 2, 3);
  // Lies over value 1006. An editable disc shows the box, while other discs show the genre as text
  // in 1006 and ordinary volumes the creation date.
  genre_ = new QComboBox(this);
  genre_->setObjectName("1095");
  g->addWidget(genre_, row, 2, 1, 3);
  ++row;
  addLabel("Modified", 1098, row, 1);
  addValue(1008, row, 2, 3);
}

// Gives null for an id the constructor did not create. fill() uses the result unchecked, so a new
// id there needs its widget in the constructor.
QLabel* catalogVolumePage::value(int32_t id) const { return findChild<QLabel*>(QString::number(id)); }
QLabel* catalogVolumePage::label(int32_t id) const { return findChild<QLabel*>("label" + QString::number(id)); }

void catalogVolumePage::fill() {
  catSummary s{};
  dbCatSummary(rec_.catId, &s);
  const Token& t = rec_.token;
  name_->setReadOnly(!rec_.writable);
  // A pending name wins over the stored one, so refilling the page does not undo typing that
  // leave() has saved in the record.
  name_->setText(rec_.name.set ? rec_.name.text : infoField(t, 1));
  value(991)->setText(infoField(t, 515));
  location_->setText(infoField(t, 24));
  location_->setEnabled(rec_.writable);
  audioCd_ = s.mediumKind == kAudioCd;
  const bool cd = audioCd_;
  for (QWidget* w : std::initializer_list<QWidget*>{label(1088), fileSystem_, medium_}) w->setVisible(!cd);
  for (QWidget* w : std::initializer_list<QWidget*>{value(1002), label(1094), value(1004), label(1098), value(1008),
                                                    label(1017), value(1018)})
    w->setVisible(!cd);
  value(995)->setVisible(cd);
  year_->setVisible(cd);
  // Starts from the layout without a genre box; the disc branch shows it again when the disc can
  // be edited.
  genre_->setVisible(false);
  value(1006)->setVisible(true);
  if (cd) {
    medium_->setEnabled(false);
    fileSystem_->setEnabled(false);
    value(995)->setText(infoString(16 + kAudioCd));
    label(1090)->setText(infoString(8250));
    label(1092)->setText(infoString(8286));
    label(1091)->setText(infoString(92));
    label(1096)->setText(infoString(8287));
    // Mode 1 alone makes year and genre editable. The access right is a separate matter: a
    // read-only catalog in mode 1 shows the same boxes, but disabled.
    discEditable_ = dbCatAudioCdMode(rec_.catId) == 1;
    genre_->setVisible(discEditable_);
    value(1006)->setVisible(!discEditable_);
    // A disc record shorter than its first word counts as missing.
    const uint32_t len = dbCatNameEntryLen(rec_.catId, ceDiscRecord);
    // The marker 0xFFFFFFFF needs its own test, because as an unsigned number it is far above 4
    // and would pass the length check.
    if (len == 0xFFFFFFFFu || len < 4) return;
    strBlock d = strFromDuration(dbCatAudioCdDuration(rec_.catId), false, true, false, false);
    value(1020)->setText(qtText(d));
    memFreeDA(&d);
    value(1000)->setText(infoCount(s.fileCount));
    if (discEditable_) {
      // Taken from the database on the first fill and from the record afterwards, so a chosen
      // genre survives a refill. An untouched genre equals the stored text, and apply() then finds
      // nothing to write.
      if (!rec_.genre.set) rec_.genre = {infoField(t, 171), true};
      const QString g = rec_.genre.text;
      dspFillChoiceCombo(genre_, dspGenreChoices(qtView(g), false));
      year_->setText(rec_.year.set ? rec_.year.text : infoField(t, 18));
      year_->setEnabled(rec_.writable);
      genre_->setEnabled(rec_.writable);
    } else {
      year_->setEnabled(false);
      value(1006)->setText(infoField(t, 171));
    }
    return;
  }
  // Negative means not taken over yet. Once set, the record's kinds win over the summary, which
  // keeps a pending choice when the page is filled again.
  if (rec_.mediumKind < 0) rec_.mediumKind = int32_t(s.mediumKind);
  if (rec_.fileSystem < 0) rec_.fileSystem = int32_t(s.fileSystem);
  dspFillChoiceCombo(medium_, dspMediaKindChoices(dbCatSizesFromItems(rec_.catId), rec_.mediumKind, false));
  // A kind the box does not offer keeps no row selected, so that OK keeps it.
  medium_->setCurrentIndex(rowOf(medium_, rec_.mediumKind));
  dspFillChoiceCombo(fileSystem_, dspFsKindChoices(rec_.fileSystem, false));
  // As with the medium, an unknown file system selects no row (-1), and leave() then does not
  // touch the record.
  fileSystem_->setCurrentIndex(rowOf(fileSystem_, rec_.fileSystem));
  medium_->setEnabled(rec_.writable);
  fileSystem_->setEnabled(rec_.writable);
  value(1018)->setText(infoFieldNa(t, 1062));
  value(1020)->setText(infoFieldNa(t, 1052));
  value(1000)->setText(infoFieldNa(t, 1072));
  value(1002)->setText(infoFieldNa(t, 109));
  value(1004)->setText(infoFieldNa(t, 110));
  value(1006)->setText(infoFieldNa(t, 111));
  value(1008)->setText(infoFieldNa(t, 112));
}

// Copies the widgets' state into the record. A disabled or hidden widget is passed over, so the
// boxes of the other layout cannot overwrite a value. In Qt isVisible() is also false while the
// page itself is hidden; a call at that time takes over just the name, and the record keeps what
// an earlier call put there.
void catalogVolumePage::leave() {
  if (medium_->isEnabled() && medium_->isVisible() && medium_->currentIndex() >= 0)
    rec_.mediumKind = int32_t(medium_->currentData().toLongLong());
  if (fileSystem_->isEnabled() && fileSystem_->isVisible() && fileSystem_->currentIndex() >= 0)
    rec_.fileSystem = int32_t(fileSystem_->currentData().toLongLong());
  if (year_->isEnabled() && year_->isVisible()) rec_.year = {year_->text(), true};
  if (genre_->isEnabled() && genre_->isVisible() && genre_->currentIndex() >= 0)
    rec_.genre = {genre_->currentText(), true};
  rec_.name = {name_->text(), true};
}

statusCode catalogVolumePage::apply() {
  if (!rec_.writable) return stOk;
  // Brings the record up to date when the page is on show, since kinds, year and genre are
  // compared from there.
  leave();
  catSummary s{};
  if (dbCatSummary(rec_.catId, &s) != stOk) return stOk;
  const Token& t = rec_.token;
  bool changed = false;
  // Both kinds live in one summary, so a change to either writes both. With stored kinds 2 and 7
  // and a choice of 3 for the medium, 3 and 7 are written. Audio CDs skip this, because their kind
  // cannot be chosen.
  if (!audioCd_ && ((rec_.mediumKind >= 0 && uint32_t(rec_.mediumKind) != s.mediumKind) ||
                    (rec_.fileSystem >= 0 && uint32_t(rec_.fileSystem) != s.fileSystem))) {
    s.mediumKind = uint32_t(rec_.mediumKind);
    s.fileSystem = uint32_t(rec_.fileSystem);
    const statusCode st = dbSetCatSummary(s);
    if (st != stOk) return st;
    dbCatMarkChanged(rec_.catId, 1);
    changed = true;
  }
  // Remembers a successful write, so that the message at the end is posted once for all the fields
  // stored through here and the kinds.
  auto store = [&](uint32_t field, const QString& text) {
    const statusCode st = storeText(t, field, text);
    if (st == stOk) changed = true;
    return st;
  };
  if (audioCd_ && discEditable_) {
    // Case is ignored for year and genre: going from "rock" to "Rock" counts as no change.
    // Location and name are compared exactly.
    if (rec_.year.set && rec_.year.text.compare(infoField(t, 18), Qt::CaseInsensitive) != 0)
      if (const statusCode st = store(18, rec_.year.text); st != stOk) return st;
    if (rec_.genre.set && rec_.genre.text.compare(infoField(t, 171), Qt::CaseInsensitive) != 0)
      if (const statusCode st = store(171, rec_.genre.text); st != stOk) return st;
  }
  if (location_->text() != infoField(t, 24))
    if (const statusCode st = store(24, location_->text()); st != stOk) return st;
  const QString name = name_->text();
  if (name != infoField(t, 1)) {
    if (const statusCode st = store(1, name); st != stOk) return st;
    Token c = t;
    shellUp().postMessage(appEventObjectChanged, &c, 0);
  }
  if (changed) {
    Token c = t;
    shellUp().postMessage(appEventObjectChanged, &c, 0);
  }
  // The name is stored now, so the pending copy is dropped and the headers read it from the
  // database again. An early return on an error skips this and keeps the typed name.
  rec_.name = {};
  return stOk;
}

// Other pages prefer the pending name for their headers, so dropping it brings the stored name
// back there too.
void catalogVolumePage::cancel() { rec_.name = {}; }
