/*
 * Builds the batch dialog by hand in nested layouts and ties a batch's life to that of the window.
 * OK passes the window record's id, the chosen drive and the folder to bcatStart; a scan id other
 * than 0 moves the dialog into its running state, and givenBack takes it out again. Cancel, Escape
 * and the window's close button meet in closeEvent, which stops the batch before the window goes.
 * The destructor repeats that stop for a dialog that is deleted without being closed.
 */
#include "uiservices/batchCatalog/batchCatalogDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/menus/columnEditMenus.h"
#include "uiservices/batchCatalog/batchCatalog.h"
#include "uiservices/progress.h"

namespace {

// The batch's picture (bitmap 149): a stack of discs beside a drive, drawn
// at 88 x 80 pixels on a transparent background.
QPixmap batchPicture() {
  QPixmap p(88, 80);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // Painted from the back to the front, so that the disc at i = 0 ends on top. The rearmost starts
  // at (24, 18) and ends at (70, 64), inside the 88 x 80 pixmap.
  for (int i = 3; i >= 0; --i) {
    const QRectF disc(6 + 6 * i, 6 + 4 * i, 46, 46);
    QRadialGradient shine(disc.center(), 23);
    shine.setColorAt(0, QColor(0xF4, 0xF4, 0xF8));
    shine.setColorAt(0.7, QColor(0xB8, 0xC4, 0xD8));
    shine.setColorAt(1, QColor(0x8A, 0x98, 0xB0));
    g.setPen(QPen(QColor(0x60, 0x68, 0x78), 1));
    g.setBrush(shine);
    g.drawEllipse(disc);
    g.setBrush(Qt::white);
    g.drawEllipse(disc.center(), 5, 5);
  }
  g.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
  g.setBrush(QColor(0xD8, 0xD8, 0xD8));
  g.drawRoundedRect(QRectF(8, 62, 74, 14), 3, 3);
  g.setBrush(QColor(0x40, 0xA0, 0x40));
  g.drawEllipse(QPointF(74, 69), 2.5, 2.5);
  return p;
}

QString named(uint32_t id) { return QString::number(id); }

}  // namespace

batchCatalogDialog::batchCatalogDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Dialog144"));
  setWindowTitle(QStringLiteral("Automatic Batch Cataloging"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMinimizeButtonHint, true);

  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  auto* group = new QGroupBox(this);
  auto* grid = new QGridLayout(group);
  auto* picture = new QLabel(group);
  picture->setObjectName(named(bcatCtlPicture));
  picture->setPixmap(batchPicture());
  picture->setFixedSize(88, 80);
  grid->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
  grid->addWidget(new QLabel(QStringLiteral("Drive to catalog :"), group), 0, 1, 1, 2);
  drives_ = new QComboBox(group);
  drives_->setObjectName(named(bcatCtlDrive));
  drives_->setMinimumWidth(150);
  grid->addWidget(drives_, 1, 1, 1, 2);
  retract_ = new QPushButton(QStringLiteral("Retract"), group);
  retract_->setObjectName(named(bcatCtlRetract));
  eject_ = new QPushButton(QStringLiteral("Eject"), group);
  eject_->setObjectName(named(bcatCtlEject));
  // A QPushButton in a dialog is auto-default, so with the focus on it Enter would press it
  // instead of OK.
  for (QPushButton* b : {retract_, eject_}) b->setAutoDefault(false);
  grid->addWidget(retract_, 2, 1, Qt::AlignTop);
  grid->addWidget(eject_, 2, 2, Qt::AlignTop);
  left->addWidget(group);

  auto* target = new QHBoxLayout();
  auto* into = new QLabel(QStringLiteral("Put new catalogs into folder :"), this);
  into->setWordWrap(true);
  into->setAlignment(Qt::AlignCenter);
  into->setFixedWidth(104);
  folders_ = new QComboBox(this);
  folders_->setObjectName(named(bcatCtlFolder));
  folders_->setMinimumWidth(150);
  target->addWidget(into);
  target->addWidget(folders_, 1);
  left->addLayout(target);
  left->addStretch(1);
  top->addLayout(left, 1);

  auto* right = new QVBoxLayout();
  auto* text = new QLabel(QStringLiteral("Choose a drive with removable media to begin the batch.\n\nOrvisto will "
                                         "catalog and eject the media one after the other until you're through..."),
                          this);
  text->setObjectName(named(bcatCtlText));
  text->setWordWrap(true);
  text->setFixedWidth(120);
  text->setMinimumHeight(text->heightForWidth(120));
  text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  right->addWidget(text, 1);
  auto* buttons = new QHBoxLayout();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(named(bcatCtlCancel));
  cancel->setAutoDefault(false);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(named(bcatCtlOk));
  ok_->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(ok_);
  right->addLayout(buttons);
  top->addLayout(right);

  dspFillDriveCombo(drives_, true, false, false);
  // The empty list says why it is empty.
  drives_->setPlaceholderText(QStringLiteral("No drive with removable media found"));
  dspFillChoiceCombo(folders_, dspCatFolderChoices(bcatPreselectedFolder()));
  // OK only with a drive: a batch without one would catalog nothing.
  auto follow = [this] {
    // A change of the combo while a batch runs must not enable OK again; givenBack makes the same
    // test once the batch is over.
    if (!running_) ok_->setEnabled(drives_->currentIndex() >= 0);
  };
  // The combo was filled before the signal is connected, so the first state of OK has to be set by
  // hand.
  follow();
  connect(drives_, &QComboBox::currentIndexChanged, this, follow);
  connect(ok_, &QPushButton::clicked, this, &batchCatalogDialog::onOk);
  connect(cancel, &QPushButton::clicked, this, &batchCatalogDialog::close);
  connect(eject_, &QPushButton::clicked, this, [this] {
    if (drives_->currentIndex() >= 0) bcatUp().eject(chosenDrive());
  });
  connect(retract_, &QPushButton::clicked, this, [this] {
    if (drives_->currentIndex() >= 0) bcatUp().load(chosenDrive());
  });

  auto r = std::make_shared<dspWndRec>();
  dspWndRecStore(r);
  // Read only after the store. The id goes to bcatStart with each batch and names the record that
  // the destructor removes.
  recordId_ = r->id;
}

batchCatalogDialog::~batchCatalogDialog() {
  // Set before the stop, because the stop gives the dialog back: givenBack then leaves the
  // controls alone and does not restore a window that is being destroyed. The record is removed
  // last, so it still exists while the batch ends.
  dying_ = true;
  stopBatch();
  dspWndRecRemove(recordId_);
}

// With no current entry the data is an invalid QVariant and this yields 0, which is also the
// position of a real drive. Callers therefore check currentIndex first.
uint8_t batchCatalogDialog::chosenDrive() const { return uint8_t(drives_->currentData().toUInt()); }

void batchCatalogDialog::onOk() {
  if (running_ || drives_->currentIndex() < 0) return;
  const int64_t folder = folders_->currentData().toLongLong();
  // A negative item value counts as the root folder, 0; cast directly, -1 would become 4294967295.
  const uint32_t id = bcatStart(recordId_, chosenDrive(), folder < 0 ? 0 : uint32_t(folder));
  // On 0 nothing was started: the dialog stays open and enabled for another try.
  if (id) setRunning(id);
}

void batchCatalogDialog::setRunning(uint32_t scanId) {
  scanId_ = scanId;
  running_ = true;
  for (QWidget* w : {static_cast<QWidget*>(drives_), static_cast<QWidget*>(folders_),
                     static_cast<QWidget*>(eject_), static_cast<QWidget*>(ok_)})
    w->setEnabled(false);
  showMinimized();
}

// scanId_ keeps the id of the ended batch, so it tells which batch ran last and not whether one
// runs; running_ and bcatRunning tell that.
void batchCatalogDialog::givenBack() {
  running_ = false;
  if (dying_) return;
  drives_->setEnabled(true);
  folders_->setEnabled(true);
  eject_->setEnabled(true);
  ok_->setEnabled(drives_->currentIndex() >= 0);
  showNormal();
}

void batchCatalogDialog::stopBatch() {
  // The id is 0 before the first batch and stale after a batch that ended by itself; both cases
  // need no stop, which makes repeated calls harmless.
  if (scanId_ && bcatRunning(scanId_)) bcatStop(scanId_);
}

// Escape reaches a dialog as reject. Sent on to close, it passes through closeEvent and stops the
// batch as Cancel does.
void batchCatalogDialog::reject() { close(); }

void batchCatalogDialog::closeEvent(QCloseEvent* e) {
  stopBatch();
  // The base is QWidget on purpose: QDialog's closeEvent calls reject, which here calls close
  // again in the middle of closing.
  QWidget::closeEvent(e);
}
