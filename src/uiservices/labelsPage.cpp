// The Labels page of the Preferences sheet.
#include "uiservices/labelsPage.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

#include "core/appEvents.h"
#include "core/stringStores.h"
#include "core/upcalls.h"
#include "prefs/optionsDefaults.h"
#include "prefs/optionsLabels.h"
#include "prefs/optionsLabelsFile.h"
#include "prefs/optionsSave.h"
#include "uiservices/qtStrings.h"

namespace {

// Control numbers serve as object names, with the zero-based index added: label 15 has the edit
// 1115 and the swatch 11115, and scheme 3 is the action 45447.
constexpr uint32_t kFirstEdit = 1101, kFirstSwatch = 11101;
constexpr uint32_t kFirstScheme = 45444, kFirstSchemeText = 8793, kSchemes = 8;
constexpr uint32_t kEditColor = 44200, kCopyColor = 44103, kPasteColor = 44104;

// The colour copied with "Copy Color", program-wide; -1: nothing copied.
int64_t g_copied = -1;

QString name(uint32_t control) { return QString::number(control); }

// Red is the low byte: 0x00C08040 gives red 64, green 128, blue 192. With dim each part is halved,
// so 240 shows as 120; the stored value is not touched.
QColor fromColorRef(uint32_t c, bool dim) {
  int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
  if (dim) r >>= 1, g >>= 1, b >>= 1;
  return QColor(r, g, b);
}
// The top byte stays 0, so a chosen colour cannot equal the 0xFFFFFFFF that chooseColor skips.
// QColor(10, 20, 30) becomes 0x001E140A.
uint32_t toColorRef(const QColor& q) {
  return uint32_t(q.red()) | uint32_t(q.green()) << 8 | uint32_t(q.blue()) << 16;
}

QString labelOf(FDA* labels, uint32_t index) {
  strBlock s = labels->data ? fdaGetString(labels, index, optLabelType) : strBlock{};
  QString q = qtText(s);
  memFreeDA(&s);
  return q;
}

}  // namespace

// Builds and connects the widgets, then shows the switch and the colours of the copy. The name
// edits stay empty until setActive fills them; readEdits passes over empty edits, so an earlier
// apply does not wipe the names.
labelsPage::labelsPage(optionsRecord* copy, QWidget* parent) : preferencesPage(copy, parent) {
  auto* v = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  for (uint32_t i = 0; i < optLabelCount; ++i) {
    // Two columns: labels 1 to 8 and 9 to 15.
    const int row = int(i % 8), col = int(i / 8) * 3;
    // Each label takes three grid columns for number, edit and swatch, so i = 8 (label 9) starts
    // at row 0, column 3.
    grid->addWidget(new QLabel(QString::number(i + 1) + QLatin1Char('.'), this), row, col);
    edits_[i] = new QLineEdit(this);
    edits_[i]->setObjectName(name(kFirstEdit + i));
    grid->addWidget(edits_[i], row, col + 1);
    auto* swatch = new QFrame(this);
    swatch->setObjectName(name(kFirstSwatch + i));
    swatch->setFrameShape(QFrame::Panel);
    swatch->setFrameShadow(QFrame::Sunken);
    swatch->setFixedWidth(30);
    swatch->setAutoFillBackground(true);
    // A QFrame has no click signal, so eventFilter turns mouse releases on it into clicks.
    swatch->installEventFilter(this);
    swatches_[i] = swatch;
    grid->addWidget(swatch, row, col + 2);
  }
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(4, 1);
  v->addLayout(grid);

  colored_ = new QCheckBox(QStringLiteral("Use colored labels"), this);
  colored_->setObjectName(name(11191));
  v->addWidget(colored_);
  auto* buttons = new QHBoxLayout;
  auto* resetNames = new QPushButton(QStringLiteral("Reset default labels"), this);
  resetNames->setObjectName(name(1117));
  resetColors_ = new QToolButton(this);
  resetColors_->setObjectName(name(1119));
  resetColors_->setText(QStringLiteral("Reset default colors"));
  resetColors_->setPopupMode(QToolButton::MenuButtonPopup);
  auto* schemes = new QMenu(resetColors_);
  schemes->setObjectName(QStringLiteral("colorSchemes"));
  for (uint32_t s = 0; s < kSchemes; ++s) {
    QAction* a = schemes->addAction(qtResource(kFirstSchemeText + s));
    a->setObjectName(name(kFirstScheme + s));
    // s is captured by value because the loop variable is gone by the time the action triggers.
    connect(a, &QAction::triggered, this, [this, s] { takeScheme(s); });
  }
  resetColors_->setMenu(schemes);
  auto* save = new QPushButton(QStringLiteral("Save labels"), this);
  save->setObjectName(name(11192));
  auto* load = new QPushButton(QStringLiteral("Load labels"), this);
  load->setObjectName(name(11193));
  buttons->addWidget(resetNames);
  buttons->addWidget(resetColors_);
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(load);
  v->addLayout(buttons);
  v->addStretch(1);

  // clicked, unlike toggled, is not emitted by setChecked, so setting the box below does not mark
  // the colours as changed.
  connect(colored_, &QCheckBox::clicked, this, [this](bool on) { useColors(on); });
  connect(resetNames, &QPushButton::clicked, this, &labelsPage::resetNames);
  connect(resetColors_, &QToolButton::clicked, this, [this] { takeScheme(0); });
  connect(save, &QPushButton::clicked, this, &labelsPage::saveLabels);
  connect(load, &QPushButton::clicked, this, &labelsPage::loadLabels);

  colored_->setChecked(copy_->prfUseColoredLabels != 0);
  resetColors_->setEnabled(colored_->isChecked());
  for (QFrame* s : swatches_) s->setEnabled(colored_->isChecked());
  paintSwatches();
  // The variable outlives the page, so building a page resets it and Paste starts disabled. Its 64
  // bits keep -1 apart from every 32-bit colour.
  g_copied = -1;
}

void labelsPage::fillEdits() {
  for (uint32_t i = 0; i < optLabelCount; ++i) edits_[i]->setText(labelOf(&copy_->labels, i));
}

// Overwrites the edits with the names in the copy, so typed text must have reached the copy
// through killActive before.
void labelsPage::setActive() { fillEdits(); }

void labelsPage::readEdits() {
  for (uint32_t i = 0; i < optLabelCount; ++i) {
    const QString t = edits_[i]->text();
    // Text equal to the copy's name is passed over too, so namesChanged_ is set here only for a
    // name that differs.
    if (t.isEmpty() || t == labelOf(&copy_->labels, i)) continue;
    fdaSetString(strFromQt(t), &copy_->labels, i, optLabelType, -1, 0, true);
    namesChanged_ = true;
  }
}

bool labelsPage::killActive() {
  readEdits();
  return true;
}

bool labelsPage::apply() {
  // The page may still be the active one, with typed names that killActive has not yet taken into
  // the copy.
  readEdits();
  optionsRecord* live = optRecord();
  if (colorsChanged_) {
    std::memcpy(live->prfLabelColors, copy_->prfLabelColors, sizeof live->prfLabelColors);
    optSetBool(prfUseColoredLabels, copy_->prfUseColoredLabels);
  }
  if (namesChanged_) {
    FDA fresh{};
    // The new names are copied before the live ones are freed, so a failed copy leaves the live
    // names in place. On success the live record takes over the storage of fresh, which must
    // therefore not be freed here.
    if (memCopyFDA(&copy_->labels, &fresh, true) == stOk) {
      memFreeFDA(&live->labels);
      live->labels = fresh;
    }
    optSave();
  }
  if (colorsChanged_ || namesChanged_) shellUp().postMessage(appEventLabelsChanged, nullptr, 0);
  // With the flags cleared, a second apply without further changes neither saves nor posts.
  colorsChanged_ = namesChanged_ = false;
  return true;
}

void labelsPage::paintSwatches() {
  const bool dim = copy_->prfUseColoredLabels == 0;
  for (uint32_t i = 0; i < optLabelCount; ++i) {
    // The swatches fill their background automatically from the palette's Window role, so that is
    // the role to change.
    QPalette p = swatches_[i]->palette();
    // Table entry i + 1 belongs to swatch i; entry 0 has no swatch.
    const QColor c = fromColorRef(copy_->prfLabelColors[i + 1], dim);
    // A disabled swatch keeps the colour it shows.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(group, QPalette::Window, c);
    swatches_[i]->setPalette(p);
    swatches_[i]->update();
  }
}

// Also called by loadLabels, so it sets colorsChanged_ even when the switch keeps its value.
void labelsPage::useColors(bool on) {
  copy_->prfUseColoredLabels = on ? 1 : 0;
  resetColors_->setEnabled(on);
  for (QFrame* s : swatches_) s->setEnabled(on);
  paintSwatches();
  colorsChanged_ = true;
}

void labelsPage::takeScheme(uint32_t scheme) {
  // Entry 0 belongs to no label; with this value chooseColor leaves it out of the custom colours.
  copy_->prfLabelColors[0] = 0xFFFFFFFFu;
  optColorTable(copy_->prfLabelColors, 1, scheme);
  paintSwatches();
  colorsChanged_ = true;
}

void labelsPage::resetNames() {
  optDefaultLabels(&copy_->labels);
  namesChanged_ = true;
  // The edits must follow the copy: old text left in them would differ from the defaults, and the
  // next readEdits would write it back.
  fillEdits();
}

void labelsPage::chooseColor(uint32_t n) {
  if (n < 1 || n > optLabelCount || !colored_->isChecked()) return;
  // The chooser starts from the stored colour at full intensity, n counting from 1 like the table
  // entries.
  QColorDialog chooser(fromColorRef(copy_->prfLabelColors[n], false), this);
  chooser.setObjectName(QStringLiteral("colorChooser"));
  chooser.setOption(QColorDialog::DontUseNativeDialog);
  // Custom colour i takes table entry i, so slot 2 shows the colour of label 2. A skipped entry
  // leaves its slot as it was.
  for (int i = 0; i < int(optLabelColorCount) && i < QColorDialog::customCount(); ++i)
    if (copy_->prfLabelColors[i] != 0xFFFFFFFFu)
      QColorDialog::setCustomColor(i, fromColorRef(copy_->prfLabelColors[i], false));
  if (chooser.exec() != QDialog::Accepted) return;
  copy_->prfLabelColors[n] = toColorRef(chooser.selectedColor());
  colorsChanged_ = true;
  paintSwatches();
}

void labelsPage::colorMenu(uint32_t n, QPoint at) {
  if (n < 1 || n > optLabelCount || !colored_->isChecked()) return;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("191"));
  QAction* edit = menu.addAction(QStringLiteral("Edit Color"));
  edit->setObjectName(name(kEditColor));
  menu.addSeparator();
  QAction* copyColor = menu.addAction(QStringLiteral("Copy Color"));
  copyColor->setObjectName(name(kCopyColor));
  QAction* paste = menu.addAction(QStringLiteral("Paste Color"));
  paste->setObjectName(name(kPasteColor));
  paste->setEnabled(g_copied >= 0);
  // The choice is taken after the menu has closed.
  uint32_t chosen = 0;
  connect(edit, &QAction::triggered, &menu, [&] { chosen = kEditColor; });
  connect(copyColor, &QAction::triggered, &menu, [&] { chosen = kCopyColor; });
  connect(paste, &QAction::triggered, &menu, [&] { chosen = kPasteColor; });
  menu.exec(at);
  if (chosen == kEditColor) {
    chooseColor(n);
  } else if (chosen == kCopyColor) {
    // Copies the page's working colour, which may differ from the live one until OK.
    g_copied = copy_->prfLabelColors[n];
  } else if (chosen == kPasteColor && g_copied >= 0) {
    copy_->prfLabelColors[n] = uint32_t(g_copied);
    colorsChanged_ = true;
    paintSwatches();
  }
}

bool labelsPage::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    for (uint32_t i = 0; i < optLabelCount; ++i) {
      if (watched != swatches_[i]) continue;
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::LeftButton) chooseColor(i + 1);
      else if (m->button() == Qt::RightButton) colorMenu(i + 1, m->globalPosition().toPoint());
      // Any button released on a swatch is consumed here, though only left and right act; other
      // events go on to the base class.
      return true;
    }
  }
  return preferencesPage::eventFilter(watched, e);
}

void labelsPage::saveLabels() { optWriteLabels(copy_, nullptr); }

void labelsPage::loadLabels() {
  optImportLabels(copy_);
  // Puts the check box's state back into the copy, repaints the swatches from its table and marks
  // the colours as changed.
  useColors(colored_->isChecked());
  // Shows the copy's names, so that a later readEdits does not replace them with the text typed
  // before the load.
  fillEdits();
  namesChanged_ = true;
}
