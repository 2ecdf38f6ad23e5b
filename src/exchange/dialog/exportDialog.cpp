// Dialog 152.
#include "exchange/dialog/exportDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/conversion.h"
#include "exchange/exportPaths.h"
#include "prefs/options.h"
#include "prefs/optionsSave.h"
#include "uiservices/appEvents.h"
#include "uiservices/qtStrings.h"

namespace {

// The decimal id is the object name of each control made through these helpers: id 40 becomes
// "40". control(), box() and expCtlActive find controls by this text alone, so an id must be used
// once in the dialog; findChild stops at the first match.
QString name(uint32_t id) { return QString::number(id); }

QCheckBox* checkBox(QWidget* parent, uint32_t id, const QString& text) {
  auto* b = new QCheckBox(text, parent);
  b->setObjectName(name(id));
  return b;
}

QLabel* label(QWidget* parent, uint32_t id, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name(id));
  l->setTextFormat(Qt::PlainText);
  return l;
}

// Each entry's value travels as the item's user data, which is what select and valueOf work with.
// Neither the shown text nor the order of entries matters to them.
QComboBox* list(QWidget* parent, uint32_t id, const std::vector<expListEntry>& entries, bool editable = false) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name(id));
  c->setEditable(editable);
  for (const expListEntry& e : entries) c->addItem(qtText(e.text), e.value);
  return c;
}

// A value not in the list makes findData return -1, which clears the selection; valueOf then
// reports expNoSelection for that list.
void select(QComboBox* c, int32_t value) { c->setCurrentIndex(c->findData(value)); }

// The icon of the field button (the field list's icon of the icon set; the
// theme's, else the style's list icon).
QIcon fieldIcon() {
  return QIcon::fromTheme(QStringLiteral("view-list-details"),
                          QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
}

}  // namespace

// The order matters: the controls are made, then filled from the record, then laid out, and only
// then connected. Connected earlier, the first setChecked calls could run relayout while later
// controls still lack their stored values.
exportDialog::exportDialog(int32_t initialFormat, QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Dialog152"));
  setWindowTitle(QStringLiteral("Export Catalog(s)"));
  setModal(true);

  uint8_t stored[expSettingsSize];
  optGetExportSettings(stored);  // makes and loads the options record when there is none
  record_ = expSettingsFromBytes(stored);
  // 0 keeps the stored format. Another value replaces it in this dialog's copy only; the options
  // change when accept runs, so Cancel leaves them as they were.
  if (initialFormat != 0) record_.format = initialFormat;

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(label(this, expCtlIntro, QStringLiteral("Export the selected item(s) data into a different format...")));
  format_ = list(this, expCtlFormat, expFormatEntries());
  select(format_, record_.format);
  outer->addWidget(format_);

  // The switches: two columns; the pairs of the template share a place, one
  // above the other, so that a format that shows both draws neither over
  // the other and one that shows one of them leaves no gap.
  auto* options = new QGridLayout;
  auto pair = [this](uint32_t first, const QString& firstText, uint32_t second, const QString& secondText) {
    auto* both = new QVBoxLayout;
    both->setContentsMargins(0, 0, 0, 0);
    both->addWidget(checkBox(this, first, firstText));
    both->addWidget(checkBox(this, second, secondText));
    return both;
  };
  options->addLayout(pair(expCtlCatalogInfo, QStringLiteral("Include catalog info"), expCtlLabelColors,
                          QStringLiteral("Show label colors")),
                     0, 0);
  options->addWidget(checkBox(this, expCtlBarcodes, QStringLiteral("Include catalog barcodes")), 0, 1);
  options->addLayout(pair(expCtlColumnHeaders, QStringLiteral("Create column headers"), expCtlThumbnails,
                          QStringLiteral("Include thumbnails")),
                     1, 0);
  options->addWidget(checkBox(this, expCtlLinkedImages, QStringLiteral("Include linked images")), 1, 1);
  options->addWidget(checkBox(this, expCtlFolderInfo, QStringLiteral("Include folder info")), 2, 0);
  outer->addLayout(options);

  // The lists: levels and dates at the left, the picture lists at the right.
  auto* lists = new QGridLayout;
  // Stays empty here, unlike the other lists: its entries come from the layout state, and
  // applyLayout refills them each time.
  levels_ = new QComboBox(this);
  levels_->setObjectName(name(expCtlLevels));
  dates_ = list(this, expCtlDateFormat, expDateEntries(cnvNowRwTime(true)));
  columns_ = list(this, expCtlColumns, expColumnEntries());
  thumbnailSize_ = list(this, expCtlThumbnailSize, expThumbnailSizeEntries());
  imageSize_ = list(this, expCtlImageSize, expImageSizeEntries());
  // Editable, so the user may type a size that is not listed. accept therefore reads its text and
  // not an item's value.
  fontSize_ = list(this, expCtlFontSize, expFontSizeEntries(), true);
  lists->addWidget(label(this, expCtlLevelsLabel, QStringLiteral("Include Levels")), 0, 0);
  lists->addWidget(levels_, 0, 1);
  lists->addWidget(dates_, 1, 0, 1, 2);
  lists->addWidget(label(this, expCtlColumnsLabel, QStringLiteral("# of columns   :")), 0, 2);
  lists->addWidget(columns_, 0, 3);
  lists->addWidget(label(this, expCtlThumbnailSizeLabel, QStringLiteral("Thumbnail size   :")), 1, 2);
  lists->addWidget(thumbnailSize_, 1, 3);
  lists->addWidget(label(this, expCtlImageSizeLabel, QStringLiteral("Image size   :")), 2, 2);
  lists->addWidget(imageSize_, 2, 3);
  lists->addWidget(label(this, expCtlFontSizeLabel, QStringLiteral("Font size   :")), 3, 2);
  lists->addWidget(fontSize_, 3, 3);
  lists->setColumnStretch(1, 1);
  lists->setColumnStretch(3, 1);
  outer->addLayout(lists);

  // "Include fields", the field button at the right edge, the 21 boxes in
  // three columns of seven.
  auto* fieldsLine = new QHBoxLayout;
  fieldsLine->addWidget(label(this, expCtlFieldsLabel, QStringLiteral("Include fields  :")));
  fieldsLine->addStretch(1);
  fieldButton_ = new QToolButton(this);
  fieldButton_->setObjectName(name(expCtlFieldButton));
  fieldButton_->setIcon(fieldIcon());
  fieldButton_->setIconSize(QSize(16, 16));
  fieldButton_->setFixedSize(23, 23);
  fieldsLine->addWidget(fieldButton_);
  outer->addLayout(fieldsLine);
  auto* fields = new QGridLayout;
  int n = 0;
  for (const expFieldBox& f : expFieldBoxes()) {
    QCheckBox* b = checkBox(this, f.id, qtText(f.text));
    const bool sub = f.id == expCtlSizeExact || f.id == expCtlPathFull;
    if (sub) b->setContentsMargins(16, 0, 0, 0);
    // Fills downwards: box 9 (counted from 0) goes to row 9 % 7 = 2, column 9 / 7 = 1. The order
    // of expFieldBoxes is thus the reading order within a column.
    fields->addWidget(b, n % 7, n / 7);
    ++n;
  }
  outer->addLayout(fields);
  outer->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(name(expCtlOk));
  ok_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(name(expCtlCancel));
  buttons->addWidget(cancel);
  buttons->addWidget(ok_);
  outer->addLayout(buttons);

  // The record's values.
  box(expCtlColumnHeaders)->setChecked(record_.columnHeaders);
  box(expCtlCatalogInfo)->setChecked(record_.catalogInfo);
  box(expCtlBarcodes)->setChecked(record_.catalogBarcodes);
  box(expCtlFolderInfo)->setChecked(record_.folderInfo);
  select(dates_, record_.dateFormat);
  box(expCtlLabelColors)->setChecked(record_.labelColors);
  box(expCtlThumbnails)->setChecked(record_.thumbnails);
  box(expCtlLinkedImages)->setChecked(record_.linkedImages);
  select(thumbnailSize_, record_.thumbnailSize ? record_.thumbnailSize : 256);
  select(imageSize_, record_.imageSize);  // 0 is "Original"
  const int16_t font = record_.fontSize ? record_.fontSize : 14;
  // Selecting comes first because it rewrites the edit text. A stored size that is not listed
  // clears the selection, and the next line still shows its number.
  select(fontSize_, font);
  fontSize_->setEditText(QString::number(font));
  select(columns_, record_.columns);
  // The field flags are read through their byte offsets in exportSettings, each as one byte where
  // nonzero means checked. If a member of that struct moves or changes its size, the offsets in
  // expFieldBoxes must follow.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record_);
  for (const expFieldBox& f : expFieldBoxes()) box(f.id)->setChecked(bytes[f.offset] != 0);
  // Set by hand, since the toggled handlers that later keep the two second boxes in step are not
  // connected yet.
  box(expCtlSizeExact)->setEnabled(record_.includeSize);
  box(expCtlPathFull)->setEnabled(record_.includePath);
  // Runs after the values are in, because the layout may override a box's check or enabled state
  // for the format. It also fills the levels list for the first time.
  applyLayout(record_);

  // Of the lists only the format triggers a new layout, together with the two picture boxes below.
  connect(format_, &QComboBox::currentIndexChanged, this, [this] { relayout(); });
  connect(box(expCtlThumbnails), &QCheckBox::toggled, this, [this] { relayout(); });
  connect(box(expCtlLinkedImages), &QCheckBox::toggled, this, [this] { relayout(); });
  // XML sizes are always exact: there the box stays checked and disabled.
  connect(box(expCtlSize), &QCheckBox::toggled, this,
          [this](bool on) { box(expCtlSizeExact)->setEnabled(on && valueOf(format_) != expFormatXml); });
  connect(box(expCtlPath), &QCheckBox::toggled, this, [this](bool on) { box(expCtlPathFull)->setEnabled(on); });
  connect(fieldButton_, &QToolButton::clicked, this, [this] { runFieldMenu(); });
  // QDialog::accept is virtual, so the click reaches exportDialog::accept, which saves before
  // closing.
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives null for an id without a control. box() also gives null when the control is not a check
// box, and its callers use the result unchecked, so pass it only ids the constructor made as check
// boxes.
QWidget* exportDialog::control(uint32_t id) const { return findChild<QWidget*>(name(id)); }
QCheckBox* exportDialog::box(uint32_t id) const { return findChild<QCheckBox*>(name(id)); }

int32_t exportDialog::valueOf(const QComboBox* c) {
  return c->currentIndex() < 0 ? expNoSelection : c->currentData().toInt();
}

// In each control's entry a negative value leaves that property alone, 0 turns it off and a
// positive value turns it on. Ids without a widget are skipped.
void exportDialog::applyLayout(const exportSettings& s) {
  const expDlgLayoutState st = expDlgLayout(s);
  for (const auto& [id, c] : st.controls) {
    QWidget* w = control(id);
    if (!w) continue;
    if (c.shown >= 0) w->setVisible(c.shown != 0);
    if (c.enabled >= 0) w->setEnabled(c.enabled != 0);
    // setChecked emits toggled when the state changes. Once the constructor has connected the
    // handlers, changing a picture box here runs relayout again inside this loop; an unchanged box
    // emits nothing, which ends the nesting.
    if (c.checked >= 0)
      if (auto* b = qobject_cast<QCheckBox*>(w)) b->setChecked(c.checked != 0);
  }
  // Keeps the list from announcing a new index while it is emptied and refilled. relayout has read
  // the chosen level before this clears it.
  const QSignalBlocker quiet(levels_);
  levels_->clear();
  for (const expListEntry& e : st.levels) levels_->addItem(qtText(e.text), e.value);
  // levelIndex is a position in the entries just added, not a level value.
  levels_->setCurrentIndex(st.levelIndex);
  ok_->setEnabled(st.okEnabled);
}

// Lays out from what the controls show now, through a temporary record. record_ and the stored
// options stay untouched.
void exportDialog::relayout() {
  applyLayout(expDlgTempRecord(valueOf(format_), box(expCtlThumbnails)->isChecked(),
                               box(expCtlLinkedImages)->isChecked(), valueOf(levels_), valueOf(dates_),
                               box(expCtlSize)->isChecked(), box(expCtlSizeExact)->isChecked(),
                               box(expCtlPath)->isChecked(), box(expCtlPathFull)->isChecked()));
}

// A dismissed menu gives 0, which matches neither command, so the boxes stay as they are.
void exportDialog::runFieldMenu() {
  lastCommand_ = expFieldsMenu(this);
  if (lastCommand_ == dspCmdEditSelectAll) selectFields(true);
  else if (lastCommand_ == dspCmdEditSelectNone) selectFields(false);
}

void exportDialog::selectFields(bool on) {
  for (const expFieldBox& f : expFieldBoxes()) {
    if (!on && f.id == expCtlSize && expCtlActive(this, expCtlSizeExact)) {
      box(expCtlSizeExact)->setChecked(false);  // cleared before "Size" disables it
    }
    // Asked anew at each box, because setting an earlier one may have enabled or disabled it.
    // Checking "Size" outside XML enables its exact box, which is then checked too if it comes
    // later in the list. Hidden and disabled boxes keep their state.
    if (!expCtlActive(this, f.id)) continue;
    box(f.id)->setChecked(on);  // "Size" and "Path" enable or disable their second box as they change
  }
}

// Collects every control's value, hidden and disabled ones included, and leaves it to
// expDlgRecordOf to form the record from them.
void exportDialog::accept() {
  expDlgValues v;
  v.format = valueOf(format_);
  v.levels = valueOf(levels_);
  v.dateFormat = valueOf(dates_);
  v.columns = valueOf(columns_);
  v.thumbnailSize = valueOf(thumbnailSize_);
  v.imageSize = valueOf(imageSize_);
  // The trimmed text is a temporary that the view only refers to; the u16string copies it before
  // the statement ends.
  v.fontSize = std::u16string(qtView(fontSize_->currentText().trimmed()));
  v.columnHeaders = box(expCtlColumnHeaders)->isChecked();
  v.catalogInfo = box(expCtlCatalogInfo)->isChecked();
  v.barcodes = box(expCtlBarcodes)->isChecked();
  v.folderInfo = box(expCtlFolderInfo)->isChecked();
  v.labelColors = box(expCtlLabelColors)->isChecked();
  v.thumbnails = box(expCtlThumbnails)->isChecked();
  v.linkedImages = box(expCtlLinkedImages)->isChecked();
  for (const expFieldBox& f : expFieldBoxes()) v.fields[f.id] = box(f.id)->isChecked();

  uint8_t stored[expSettingsSize];
  // The values are applied to the settings as stored now, not to record_, whose format may have
  // been replaced by initialFormat.
  optGetExportSettings(stored);
  const exportSettings s = expDlgRecordOf(expSettingsFromBytes(stored), v);
  expSettingsToBytes(s, stored);
  optSetExportSettings(stored);
  optSave();
  // The qualified call closes the dialog with Accepted. Unqualified, it would call this method
  // again without end.
  QDialog::accept();
}

// Blocks until the dialog closes: 1 after OK, -1 after Cancel or any other way of closing. Without
// an owner the main window takes that place.
int32_t expRunExportDialog(int32_t initialFormat, QWidget* owner) {
  exportDialog d(initialFormat, owner ? owner : mainWnd());
  return d.exec() == QDialog::Accepted ? 1 : -1;
}

// Returns the command stored with the chosen action, so the wording of the entries plays no part;
// 0 means nothing was chosen.
uint32_t expFieldsMenu(QWidget* parent) {
  QMenu menu(parent);
  menu.setObjectName(QStringLiteral("fieldMenu"));
  menu.addAction(qtResource(8909))->setData(uint32_t(dspCmdEditSelectAll));
  menu.addAction(qtResource(8908))->setData(uint32_t(dspCmdEditSelectNone));
  const QAction* chosen = menu.exec(QCursor::pos());
  return chosen ? chosen->data().toUInt() : 0;
}

// isVisibleTo asks whether the control would show if the dialog did, so the answer also holds
// before the dialog is on screen. A null dialog or an unknown id gives false.
bool expCtlActive(const QWidget* dialog, uint32_t controlId) {
  const QWidget* w = dialog ? dialog->findChild<QWidget*>(name(controlId)) : nullptr;
  return w && w->isVisibleTo(dialog) && w->isEnabled();
}

// Fills the one hook that opens this dialog and leaves the other members of h empty. The hook has
// no owner to pass, so the main window becomes the parent.
void exportDialogInstall() {
  exportUiHooks h{};
  h.exportDialog = [](int32_t initialFormat) { return expRunExportDialog(initialFormat, nullptr); };
  mergeExportUiHooks(h);
}
