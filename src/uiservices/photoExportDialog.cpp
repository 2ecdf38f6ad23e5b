/*
 * Shows the photo export's settings in a modal dialog and writes the user's choices back into the
 * caller's parameter block. The constructor fills the controls from that block and then connects
 * them to small handlers that enable or disable dependent controls. Pressing Export validates the
 * folder and the custom size before it stores any choice, so a rejected input leaves the dialog
 * open. The entry function at the end runs the dialog on the user-interface thread and turns its
 * result into 0 or -1, and it is installed as a hook for the export code to call.
 */
#include "uiservices/photoExportDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint32_t strOriginal = 8679, strCustom = 8693, strChooseFolder = 8694;
// The position in this array is the position in the size list. 0 stands for the original size and
// the negative last entry marks "Custom"; the handlers recognise it by its sign.
constexpr int32_t kSizes[] = {0, 1600, 1200, 800, 640, -1};

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression. The tests find the controls by these names.
template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace

void piCnvFillFormats(QComboBox* list, uint32_t format) {
  if (!list) return;
  list->clear();
  size_t n = 0;
  const piCnvFormatInfo* rows = piCnvFormats(&n);
  // Stays 0 when no row matches, which selects the first entry.
  int selected = 0;
  for (size_t i = 0; i < n; ++i) {
    list->addItem(qtResource(rows[i].nameId), uint32_t(rows[i].nameId));
    if (rows[i].format == format) selected = int(i);
  }
  list->setCurrentIndex(selected);
}

// The block is kept by pointer, not copied, so it must outlive the dialog. Initial values are set
// before the signals are connected; the handlers are therefore called by hand once the controls
// are filled.
photoExportDialog::photoExportDialog(piCnvParams* p, QWidget* owner) : QDialog(owner), p_(p) {
  setObjectName(QStringLiteral("176"));
  setWindowTitle(QStringLiteral("Export Photos"));
  setModal(true);

  destination_ = named(new QLineEdit(this), "1275");
  auto* choose = named(new QPushButton(QStringLiteral("..."), this), "1276");
  format_ = named(new QComboBox(this), "1271");
  size_ = named(new QComboBox(this), "1272");
  size_->setEditable(false);
  custom_ = named(new QLineEdit(this), "1273");
  // The range lets zero and negative numbers be typed; exportClicked() is what turns them down.
  custom_->setValidator(new QIntValidator(-99999, 99999, custom_));
  px_ = named(new QLabel(QStringLiteral("px"), this), "1284");
  quality_ = named(new QSlider(Qt::Horizontal, this), "1274");
  qualityLabel_ = named(new QLabel(QStringLiteral("Quality"), this), "1282");
  qualityValue_ = named(new QLabel(QStringLiteral("XX"), this), "1281");
  percent_ = named(new QLabel(QStringLiteral("%"), this), "1283");
  metadata_ = named(new QCheckBox(QStringLiteral(" Copy Metadata (EXIF, IPTC, ...) to the exported file"), this), "1277");
  dates_ = named(new QCheckBox(QStringLiteral(" Copy the source file dates to the exported file"), this), "1278");
  stored_ = named(new QCheckBox(QStringLiteral(" Only use the stored thumbnails as source"), this), "1279");
  coverArt_ = named(new QCheckBox(QStringLiteral(" Prefer embedded coverArt when exporting movies"), this), "1280");
  export_ = named(new QPushButton(QStringLiteral("Export"), this), "1");
  auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "2");
  export_->setDefault(true);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Destination folder"), this), 0, 0);
  grid->addWidget(destination_, 0, 1, 1, 4);
  grid->addWidget(choose, 0, 5);
  grid->addWidget(new QLabel(QStringLiteral("Format"), this), 1, 0);
  grid->addWidget(format_, 1, 1);
  grid->addWidget(qualityLabel_, 1, 2);
  grid->addWidget(quality_, 1, 3);
  auto* value = new QHBoxLayout;
  value->addWidget(qualityValue_);
  value->addWidget(percent_);
  grid->addLayout(value, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Photo size"), this), 2, 0);
  grid->addWidget(size_, 2, 1);
  auto* customRow = new QHBoxLayout;
  customRow->addWidget(custom_);
  customRow->addWidget(px_);
  grid->addLayout(customRow, 2, 2, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(export_);
  buttons->addWidget(cancel);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  for (QCheckBox* b : {metadata_, dates_, stored_, coverArt_}) v->addWidget(b);
  v->addLayout(buttons);

  // Quality: 0 to 100, a tick every 20, page 20, step 2.
  quality_->setRange(0, 100);
  quality_->setTickPosition(QSlider::TicksBelow);
  quality_->setTickInterval(20);
  quality_->setPageStep(20);
  quality_->setSingleStep(2);
  // A stored value outside the slider's range is brought to the nearest end, so 150 shows as 100.
  quality_->setValue(std::clamp(p_->quality, 0, 100));
  qualityValue_->setText(QString::number(quality_->value()));

  piCnvFillFormats(format_, p_->format);

  size_->addItem(qtResource(strOriginal), kSizes[0]);
  for (int i = 1; i < 5; ++i) size_->addItem(QString::number(kSizes[i]), kSizes[i]);
  size_->addItem(qtResource(strCustom), kSizes[5]);
  // Custom is assumed unless a fixed size matches: 640 selects entry 4, while 300 matches none,
  // stays at 5 and is shown in the custom field.
  int sizeIndex = 5;
  for (int i = 0; i < 5; ++i)
    if (p_->size == kSizes[i]) sizeIndex = i;
  size_->setCurrentIndex(sizeIndex);
  if (sizeIndex == 5) custom_->setText(QString::number(p_->size));

  metadata_->setChecked(p_->copyMetadata);
  dates_->setChecked(p_->keepDates);
  coverArt_->setChecked(p_->preferCoverArt);
  stored_->setChecked(p_->storedPreviews);

  // The text is set before textChanged is connected, so the button has to be enabled here as well.
  export_->setEnabled(false);
  if (strLength(p_->destination)) {
    destination_->setText(qtText(p_->destination));
    export_->setEnabled(true);
  }

  formatChanged();
  // Runs after the custom number was filled in. It clears the field for a fixed size and leaves
  // the number alone for "Custom".
  sizeChanged();
  coverArt_->setEnabled(coverArtAllowed() && !stored_->isChecked());

  connect(format_, &QComboBox::currentIndexChanged, this, [this] { formatChanged(); });
  connect(size_, &QComboBox::currentIndexChanged, this, [this] { sizeChanged(); });
  // The clicked signal reports user clicks, not setChecked(), so code that changes this box must
  // update the cover-art box itself.
  connect(stored_, &QCheckBox::clicked, this, [this] { storedClicked(); });
  connect(quality_, &QSlider::valueChanged, this, [this](int v) { qualityValue_->setText(QString::number(v)); });
  // Spaces alone do not count as a folder, matching the trimmed text that exportClicked() tests.
  connect(destination_, &QLineEdit::textChanged, this,
          [this](const QString& t) { export_->setEnabled(!t.trimmed().isEmpty()); });
  connect(choose, &QPushButton::clicked, this, [this] { chooseFolder(); });
  connect(export_, &QPushButton::clicked, this, [this] { exportClicked(); });
  // Ends with -1, which differs from Qt's own Rejected value of 0. The entry function maps
  // everything but Accepted to -1.
  connect(cancel, &QPushButton::clicked, this, [this] { done(-1); });
}

// Leaves out the stored-thumbnails box, which the callers test in addition.
bool photoExportDialog::coverArtAllowed() const {
  return optGetBool(prfScnPreferMP4coverArt) && optGetBool(rtFFmpegFound) && !p_->onlyPictures;
}

void photoExportDialog::formatChanged() {
  const uint32_t format = piCnvFormatOfItem(format_->currentData().toUInt());
  const bool jpeg = format == piFmtJpeg;
  for (QWidget* w : {static_cast<QWidget*>(quality_), static_cast<QWidget*>(qualityLabel_),
                     static_cast<QWidget*>(qualityValue_), static_cast<QWidget*>(percent_)})
    w->setEnabled(jpeg);
  // Disabling does not change the tick, and exportClicked() still reads it for PNG.
  metadata_->setEnabled(jpeg || format == piFmtTiff);
}

void photoExportDialog::sizeChanged() {
  const bool custom = size_->currentData().toInt() < 0;
  custom_->setEnabled(custom);
  px_->setEnabled(custom);
  // Removes the old number, so returning to "Custom" starts with an empty field.
  if (!custom) custom_->clear();
}

void photoExportDialog::storedClicked() { coverArt_->setEnabled(!stored_->isChecked() && coverArtAllowed()); }

void photoExportDialog::chooseFolder() {
  strBlock chosen{};
  strBlock start{};
  if (!uiUp().chooseFolder(&chosen, strChooseFolder, start)) return;
  // A non-empty result passes into the parameter block, which then owns it, so the previous
  // destination is freed first. An empty result is freed here and changes nothing.
  if (strLength(chosen)) {
    memFreeDA(&p_->destination);
    p_->destination = chosen;
    destination_->setText(qtText(p_->destination));
    export_->setEnabled(true);
  } else {
    memFreeDA(&chosen);
  }
}

void photoExportDialog::exportClicked() {
  const QString folder = destination_->text().trimmed();
  // The disabled button already prevents this for clicks, but the method is public and can be
  // called directly.
  if (folder.isEmpty()) {
    destination_->setFocus();
    return;
  }
  const bool custom = size_->currentData().toInt() < 0;
  int32_t size = size_->currentData().toInt();
  if (custom) {
    bool ok = false;
    // An empty field fails to convert and is handled like a number below one.
    size = custom_->text().toInt(&ok);
    // No size to scale to: the field needs a number of at least one pixel.
    if (!ok || size < 1) {
      custom_->setFocus();
      return;
    }
  }
  // Both checks are passed by now. Storing begins here, so that an early return leaves the block
  // as it was.
  memFreeDA(&p_->destination);
  p_->destination = strFromQtPath(folder);
  const uint32_t format = piCnvFormatOfItem(format_->currentData().toUInt());
  // An entry that maps to no format gives 0, and JPEG is stored in its place.
  p_->format = format ? format : piFmtJpeg;
  p_->size = size;
  // For the other formats the earlier quality stays in the block, so a detour through GIF does not
  // lose it. The metadata choice below follows the same idea, with PNG added to the formats that
  // store it.
  if (p_->format == piFmtJpeg || p_->format == piFmtTiff) p_->quality = quality_->value();
  if (p_->format == piFmtJpeg || p_->format == piFmtTiff || p_->format == piFmtPng)
    p_->copyMetadata = metadata_->isChecked() ? 1 : 0;
  p_->keepDates = dates_->isChecked() ? 1 : 0;
  p_->preferCoverArt = coverArt_->isChecked() ? 1 : 0;
  p_->storedPreviews = stored_->isChecked() ? 1 : 0;
  accept();
}

// The answer is captured by reference, so this relies on the call returning after the dialog has
// closed. It starts at -1, which also serves as the reply if the dialog does not end with Export.
int32_t qtPiCnvDialog(piCnvParams* p) {
  if (!p) return -1;
  int32_t answer = -1;
  uiRunOnUiThread([&] {
    photoExportDialog d(p, mainWnd());
    answer = d.exec() == QDialog::Accepted ? 0 : -1;
  });
  return answer;
}

void piCnvRegisterDialog() {
  // Zeroed first, so the hooks not set here are null.
  piCnvHooks h{};
  h.dialog = qtPiCnvDialog;
  setPiCnvHooks(&h);
}
