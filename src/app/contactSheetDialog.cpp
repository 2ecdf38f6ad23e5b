/*
 * Asks for the settings of a movie contact sheet and starts the run from the main window, lists
 * and trees. A command handler gathers the selected tokens and passes them through makeSheets to
 * dspMovieContactSheet; the dialog itself is reached through the showDialog hook that
 * amRegisterContactSheetCommands installs. Dialog and caller share one mcsParams: the constructor
 * fills the controls from it, and createClicked writes the choices back before accepting. Its
 * layout bytes, destination and format therefore count as a result only when showDialog returns
 * true.
 */
#include "app/contactSheetDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "app/tokenCommands.h"
#include "database/dbFieldIds.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "frame/tokenPreview.h"
#include "resources/commandIds.h"
#include "system/uiServices.h"
#include "uiservices/actions.h"
#include "uiservices/appEvents.h"
#include "uiservices/contactSheets.h"
#include "uiservices/photoConvert.h"
#include "uiservices/photoExportDialog.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint32_t kFieldMediaInfo = 17, kFieldPath = 62;
constexpr uint32_t kChooseFolderTitle = 8694;  // "Please select where to copy the file(s)"
constexpr int32_t kPreviewSize = 96, kSmallPreviewSize = 64;
constexpr int kFrameSizes[] = {128, 192, 256, 320, 512};

// Sets the Qt object name by which findChild reaches the widget, and returns the same typed
// pointer so that it can wrap a constructor call.
template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// The text block belongs to this function and is freed once the QString has been made from it.
QString fieldText(const Token& t, uint32_t field) {
  strBlock s = dbTokenText(t, field, 0, -1);
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}

// The lambda writes to a local by reference, so this relies on uiRunOnUiThread returning only
// after the dialog has closed. Any result other than Accepted, such as Cancel's -1, gives false.
bool showDialog(mcsParams* p) {
  bool created = false;
  uiRunOnUiThread([&] {
    contactSheetDialog d(p, mainWnd());
    created = d.exec() == QDialog::Accepted;
  });
  return created;
}

// Returns 0 when there is neither a current token nor a selection, otherwise 1, which means the
// request was passed on and not that a sheet was made. The temporary list is freed as soon as the
// call returns.
uint8_t makeSheets(const Token& current, const std::vector<Token>& tokens, bool open) {
  if (!current.kind && tokens.empty()) return 0;
  DA list = amTokenList(tokens);
  dspMovieContactSheet(current, &list, open);
  memFreeDA(&list);
  return 1;
}

uint8_t mainSheets(uint32_t, const actTarget&) {
  std::vector<Token> selected;
  Token t{};
  amMainSelection(&selected, &t);
  // Only a selection of exactly one token sets open: three tokens, or a current token with an
  // empty selection, pass false.
  return makeSheets(t, selected, selected.size() == 1);
}

uint8_t viewSheets(uint32_t, const actTarget& a) {
  const tlvSelection& s = amSelectionOf(a);
  return makeSheets(s.first, s.tokens, true);
}

}  // namespace

// The dialog keeps the pointer p and writes through it, so the parameters must outlive it. The
// widgets are children of the dialog and are deleted with it.
contactSheetDialog::contactSheetDialog(mcsParams* p, QWidget* owner) : QDialog(owner), p_(p) {
  setObjectName(QStringLiteral("Dialog193"));
  setWindowTitle(qtResource(mcsTitleId));
  setModal(true);

  // The movie shown: the list's first or the single one.
  Token movie = p_->single || !memCountDA(&p_->tokens) ? p_->token : *static_cast<const Token*>(memAtDA(&p_->tokens, 0));
  (void)tokenNormalize(movie, true);
  auto* preview = named(new QLabel(this), "1350");
  preview->setFixedSize(kPreviewSize, kPreviewSize);
  preview->setAlignment(Qt::AlignCenter);
  QImage picture = dspTokenPreview(movie, kPreviewSize);
  // A second try at 64 pixels when the 96 pixel preview comes back empty; if that fails too, the
  // label stays blank.
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) picture = dspTokenPreview(movie, kSmallPreviewSize);
  if (!picture.isNull()) preview->setPixmap(QPixmap::fromImage(picture));
  auto* name = named(new QLabel(fieldText(movie, fieldName), this), "1351");
  auto* info = named(new QLabel(fieldText(movie, kFieldMediaInfo), this), "995");
  auto* path = named(new QLabel(fieldText(movie, kFieldPath), this), "1352");
  for (QLabel* l : std::initializer_list<QLabel*>{name, info, path}) l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* texts = new QVBoxLayout;
  texts->addWidget(name);
  texts->addWidget(info);
  texts->addWidget(path);
  if (!p_->single && memCountDA(&p_->tokens) > 1) {
    QString others = qtResource(mcsOthersId);
    // The movie shown is not counted among the others: four tokens give 3.
    others.replace(QStringLiteral("%lu"), QString::number(memCountDA(&p_->tokens) - 1));
    texts->addWidget(named(new QLabel(others, this), "others"));
  }
  texts->addStretch(1);

  format_ = named(new QComboBox(this), "1271");
  piCnvFillFormats(format_, piFmtJpeg);
  size_ = named(new QComboBox(this), "1272");
  size_->setEditable(true);
  int sizeIndex = 0;
  for (int i = 0; i < int(std::size(kFrameSizes)); ++i) {
    size_->addItem(QString::number(kFrameSizes[i]), kFrameSizes[i]);
    // A stored size equal to no entry, say 400, leaves index 0, so the box opens at 128.
    if (i > 0 && mcsFrameSize(p_->layout) == kFrameSizes[i]) sizeIndex = i;
  }
  size_->setCurrentIndex(sizeIndex);
  columns_ = named(new QComboBox(this), "1353");
  for (int i = 1; i <= 6; ++i) columns_->addItem(QString::number(i), i);
  // The clamp keeps the index inside the list: a stored 3 selects index 2, 0 selects index 0 and 9
  // selects index 5.
  columns_->setCurrentIndex(std::clamp(int(mcsColumns(p_->layout)), 1, 6) - 1);
  rows_ = named(new QComboBox(this), "1354");
  for (int i = 1; i <= 20; ++i) rows_->addItem(QString::number(i), i);
  rows_->setCurrentIndex(std::clamp(int(mcsRows(p_->layout)), 1, 20) - 1);

  borders_ = named(new QCheckBox(QStringLiteral("add borders"), this), "1355");
  cellBorders_ = named(new QCheckBox(QStringLiteral("add cell borders"), this), "1356");
  timestamps_ = named(new QCheckBox(QStringLiteral("add timestamps"), this), "1410");
  shadows_ = named(new QCheckBox(QStringLiteral("add shadows"), this), "1357");
  borders_->setChecked(p_->layout.bytes[mcsBorders]);
  cellBorders_->setChecked(p_->layout.bytes[mcsCellBorders]);
  timestamps_->setChecked(p_->layout.bytes[mcsTimestamps]);
  shadows_->setChecked(p_->layout.bytes[mcsShadows]);
  // The sheet draws shadows itself: they need only the cell borders.
  shadows_->setEnabled(cellBorders_->isChecked());

  destination_ = named(new QLineEdit(qtText(p_->destination), this), "1275");
  auto* choose = named(new QPushButton(QStringLiteral("..."), this), "1276");
  create_ = named(new QPushButton(QStringLiteral("Create"), this), "1");
  auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "2");
  create_->setDefault(true);
  create_->setEnabled(!destination_->text().isEmpty());

  auto* top = new QHBoxLayout;
  top->addWidget(preview, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Format"), this), 0, 0);
  grid->addWidget(format_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Frame size"), this), 0, 2);
  grid->addWidget(size_, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Columns"), this), 1, 0);
  grid->addWidget(columns_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Rows"), this), 1, 2);
  grid->addWidget(rows_, 1, 3);
  grid->addWidget(borders_, 2, 0, 1, 2);
  grid->addWidget(cellBorders_, 2, 2, 1, 2);
  grid->addWidget(timestamps_, 3, 0, 1, 2);
  grid->addWidget(shadows_, 3, 2, 1, 2);
  auto* folder = new QHBoxLayout;
  folder->addWidget(new QLabel(QStringLiteral("Create in"), this));
  folder->addWidget(destination_, 1);
  folder->addWidget(choose);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(create_);
  buttons->addWidget(cancel);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addLayout(grid);
  v->addLayout(folder);
  v->addLayout(buttons);

  // clicked, unlike toggled, is not emitted by setChecked, so filling in the box above does not
  // run the handler.
  connect(cellBorders_, &QCheckBox::clicked, this, [this] { cellBordersClicked(); });
  connect(destination_, &QLineEdit::textChanged, this,
          [this](const QString& t) { create_->setEnabled(!t.trimmed().isEmpty()); });
  connect(choose, &QPushButton::clicked, this, [this] { chooseFolder(); });
  connect(create_, &QPushButton::clicked, this, [this] { createClicked(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(-1); });
}

// Stores the cell borders at once, before Create, so this byte keeps its new value even after
// Cancel. The shadows box is only disabled and keeps its check mark.
void contactSheetDialog::cellBordersClicked() {
  p_->layout.bytes[mcsCellBorders] = cellBorders_->isChecked() ? 1 : 0;
  shadows_->setEnabled(cellBorders_->isChecked());
}

void contactSheetDialog::chooseFolder() {
  strBlock chosen{};
  strBlock start{};
  // A cancelled or empty choice leaves the typed folder as it was.
  if (uiUp().chooseFolder(&chosen, kChooseFolderTitle, start) && strLength(chosen)) {
    destination_->setText(qtText(chosen));
    create_->setEnabled(true);
  }
  memFreeDA(&chosen);
}

// Both checks come before the first write, so a refused Create changes nothing in the parameters
// and keeps the dialog open with the focus in the field concerned.
void contactSheetDialog::createClicked() {
  const QString folder = destination_->text().trimmed();
  if (folder.isEmpty()) {
    destination_->setFocus();
    return;
  }
  bool number = false;
  // toUInt also reports failure for an empty box, a negative number or one too large for 32 bits.
  const uint32_t typed = size_->currentText().trimmed().toUInt(&number);
  // No frames of no size: the size box needs a number.
  if (!number || typed == 0) {
    size_->setFocus();
    return;
  }
  // The parameters own the destination text, so the old block is freed before the new one replaces
  // it.
  memFreeDA(&p_->destination);
  p_->destination = strFromQtPath(folder);
  const uint32_t format = piCnvFormatOfItem(format_->currentData().toUInt());
  // A format of 0 falls back to JPEG.
  p_->format = format ? format : piFmtJpeg;
  // The limit is applied before narrowing to 16 bits: 2000 becomes 1280, while 70000 cast first
  // would wrap to 4464.
  mcsSetFrameSize(&p_->layout, uint16_t(std::min<uint32_t>(typed, mcsMaxFrameSize)));
  mcsSetColumns(&p_->layout, uint16_t(columns_->currentData().toUInt()));
  mcsSetRows(&p_->layout, uint16_t(rows_->currentText().toUInt()));
  p_->layout.bytes[mcsBorders] = borders_->isChecked() ? 1 : 0;
  p_->layout.bytes[mcsCellBorders] = cellBorders_->isChecked() ? 1 : 0;
  p_->layout.bytes[mcsTimestamps] = timestamps_->isChecked() ? 1 : 0;
  // A disabled box can still be checked, so the cell borders are tested as well: shadows checked
  // without them store 0.
  p_->layout.bytes[mcsShadows] = shadows_->isChecked() && cellBorders_->isChecked() ? 1 : 0;
  accept();
}

// The main window takes its tokens from amMainSelection, lists and trees from the view the command
// was run on.
void amRegisterContactSheetCommands() {
  actRegister(actContext::mainWindow, {{cmdMovieContactSheet, 0, "item.movieContactSheet", mainSheets}});
  actRegister(actContext::list, {{cmdMovieContactSheet, 0, "item.movieContactSheet", viewSheets}});
  actRegister(actContext::tree, {{cmdMovieContactSheet, 0, "item.movieContactSheet", viewSheets}});
  mergeContactSheetHooks(contactSheetHooks{showDialog, nullptr});
}
