/*
 * Builds the progress window and keeps it in step with its record. State comes in through refresh,
 * which copies the record under its lock and then sets the widgets from the copy; clicks, Escape
 * and size changes go out by record id through the dspPrg calls. The constructor fixes the height
 * and sets the width limits that the icon's double click jumps between and that addPreviewArea
 * raises once. A resize of the shown window runs layoutStatus again, because the second status
 * text depends on the width.
 */
#include "uiservices/progressDialog.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

QLabel* text(QWidget* parent, uint32_t control, const QString& initial) {
  auto* l = new QLabel(initial, parent);
  l->setObjectName(QString::number(control));
  // Names shown here may look like markup; plain text shows them letter for letter.
  l->setTextFormat(Qt::PlainText);
  return l;
}

QIcon iconOf(uint32_t id) {
  QStyle* s = QApplication::style();
  switch (id) {
    case dspIconResume: return s->standardIcon(QStyle::SP_MediaPlay);
    case dspIconTrayClosed: return s->standardIcon(QStyle::SP_DriveCDIcon);
    case dspIconTrayOpen: return s->standardIcon(QStyle::SP_ArrowUp);
    case dspIconWindow: return s->standardIcon(QStyle::SP_FileDialogContentsView);
    default: return s->standardIcon(QStyle::SP_MediaPause);
  }
}

// The control slots of dspPrgEnableCtl's bits.
constexpr uint32_t kControls[] = {dspCtlStop,       dspCtlPause,  dspCtlLabel, dspCtlItem, dspCtlCount,
                                  dspCtlCountLabel, dspCtlStatus, dspCtlBar,   dspCtlIcon, dspCtlPreview};

}  // namespace

progressDialog::progressDialog(uint32_t recordId, bool withPause, bool wideStatus, QWidget* owner)
    : QDialog(owner), id_(recordId), wideStatus_(wideStatus) {
  setObjectName(QStringLiteral("Dialog126"));
  setWindowTitle(QStringLiteral("Scanning ..."));
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose, false);

  label_ = text(this, dspCtlLabel, QStringLiteral("Folder :"));
  item_ = text(this, dspCtlItem, QStringLiteral("scanning folder"));
  item_->setMinimumWidth(40);
  // Ignored makes the layout disregard the text's own width, so a long path is cut off instead of
  // pushing the window wider.
  item_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  count_ = text(this, dspCtlCount, QString());
  count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  count_->setMinimumWidth(90);
  countLabel_ = text(this, dspCtlCountLabel, QStringLiteral("Items cataloged"));
  status_ = text(this, dspCtlStatus, QStringLiteral("."));
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  icon_ = new QLabel(this);
  icon_->setObjectName(QString::number(dspCtlIcon));
  icon_->setPixmap(iconOf(dspIconWindow).pixmap(32, 32));
  // A QLabel has no double click signal, so the click is caught in eventFilter.
  icon_->installEventFilter(this);
  preview_ = new QLabel(this);
  preview_->setObjectName(QString::number(dspCtlPreview));
  preview_->setFixedSize(128, 128);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->hide();
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QString::number(dspCtlBar));
  bar_->setRange(0, 0);  // busy until a range is set
  bar_->setTextVisible(false);
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  stop_->setObjectName(QString::number(dspCtlStop));
  stop_->setDefault(true);
  stop_->setAutoDefault(true);
  pause_ = new QToolButton(this);
  pause_->setObjectName(QString::number(dspCtlPause));
  pause_->setText(QStringLiteral("Pause"));
  pause_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  pause_->setCheckable(true);
  pause_->setIcon(iconOf(dspIconPause));
  pause_->setProperty("iconId", dspIconPause);
  pause_->setVisible(withPause);

  auto* main = new QVBoxLayout;
  auto* row1 = new QHBoxLayout;
  row1->addWidget(label_);
  row1->addWidget(item_, 1);
  auto* row2 = new QHBoxLayout;
  row2->addWidget(count_);
  row2->addWidget(countLabel_);
  row2->addWidget(status_, 1);
  row2->addWidget(pause_);
  auto* row4 = new QHBoxLayout;
  row4->addWidget(icon_);
  row4->addStretch(1);
  row4->addWidget(stop_);
  main->addLayout(row1);
  main->addLayout(row2);
  main->addWidget(bar_);
  main->addLayout(row4);
  outer_ = new QHBoxLayout(this);
  outer_->addWidget(preview_, 0, Qt::AlignTop);
  outer_->addLayout(main, 1);

  connect(stop_, &QPushButton::clicked, this, [this] { dspPrgStop(id_); });
  // Bound to clicked, not toggled: setChecked in refresh emits only toggled, so showing the
  // record's pause state does not come back as a user's click.
  connect(pause_, &QToolButton::clicked, this, [this](bool down) { dspPrgPauseClicked(id_, down); });

  // The hint is taken while the preview is hidden, so it covers the narrow layout. The opening
  // width, at least 360, becomes the minimum.
  const QSize hint = sizeHint();
  resize(std::max(hint.width(), 360), hint.height());
  setMinimumWidth(width());
  setMaximumWidth(std::max(width(), 800));
  setFixedHeight(height());
  // A hidden widget gets its resize event only when it is shown, so the first arrangement is made
  // here. At a width of 360 the wide status line starts hidden.
  layoutStatus();
}

void progressDialog::refresh(dspWndRec& r) {
  // A copy taken under the record's lock, shown without it (the widgets'
  // own signals may come back to the record).
  struct {
    bool closing, preview, hasRange, previewChanged, pauseShown, pauseDown, ejectMode, stopping, busy;
    QString title, texts[5];
    uint64_t barValue, barMaximum;
    QImage picture;
    uint32_t disabled;
  } v;
  {
    std::lock_guard lock(r.lock);
    v.closing = r.closing;
    v.preview = r.layoutState == dspLayoutPreview;
    v.hasRange = r.hasRange;
    // Reading and clearing the flag in one locked step means a picture set after this copy raises
    // it again for the next refresh. The image is copied only when it is new.
    v.previewChanged = std::exchange(r.previewChanged, false);
    if (v.previewChanged) v.picture = r.preview;
    v.pauseShown = r.pauseShown;
    v.pauseDown = r.pauseDown;
    v.ejectMode = r.ejectMode;
    v.stopping = r.stopping;
    v.busy = r.busy;
    v.title = r.title;
    for (int i = 0; i < 5; ++i) v.texts[i] = r.texts[i];
    v.barValue = r.barValue;
    v.barMaximum = r.barMaximum;
    v.disabled = r.disabled;
  }
  if (v.closing) return;
  if (v.preview && !previewShown_) addPreviewArea();
  if (!v.title.isEmpty() && windowTitle() != v.title) setWindowTitle(v.title);
  // This order is that of the record's texts, index 0 being the item; it is not the order of
  // kControls.
  QLabel* fields[] = {item_, label_, count_, countLabel_, status_};
  for (int i = 0; i < 5; ++i)
    if (fields[i]->text() != v.texts[i]) fields[i]->setText(v.texts[i]);
  if (!v.hasRange) {
    bar_->setRange(0, 0);
  } else {
    bar_->setRange(0, dspBarScale);
    // Scales the record's value to the bar: 40 of 100 gives 400000 on a scale of 1000000. The cap
    // at the maximum keeps the result within the scale, so the cast to int fits, and a maximum of
    // 0 shows an empty bar.
    const uint64_t shown =
        v.barMaximum ? std::min(v.barValue, v.barMaximum) * uint64_t(dspBarScale) / v.barMaximum : 0;
    bar_->setValue(int(shown));
  }
  if (v.previewChanged)
    preview_->setPixmap(QPixmap::fromImage(v.picture.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  pause_->setVisible(v.pauseShown);
  pause_->setChecked(v.pauseDown);
  // The icon shows what the button offers while down or up, with the tray pair in eject mode. The
  // id kept in the property spares setting the same icon on each refresh.
  const uint32_t iconId = v.ejectMode ? (v.pauseDown ? dspIconTrayOpen : dspIconTrayClosed)
                                      : (v.pauseDown ? dspIconResume : dspIconPause);
  if (pause_->property("iconId").toUInt() != iconId) {
    pause_->setIcon(iconOf(iconId));
    pause_->setProperty("iconId", iconId);
  }
  for (size_t i = 0; i < std::size(kControls); ++i) {
    QWidget* w = findChild<QWidget*>(QString::number(kControls[i]));
    // Bit i belongs to kControls[i], so Pause at index 1 is disabled by bit value 2. Once
    // stopping, Stop and Pause stay disabled whatever the bits say.
    bool enabled = !(v.disabled & (1u << i));
    if (v.stopping && (kControls[i] == dspCtlStop || kControls[i] == dspCtlPause)) enabled = false;
    if (w && w->isEnabled() != enabled) w->setEnabled(enabled);
  }
  if (v.busy) setCursor(Qt::WaitCursor);
  else unsetCursor();
}

void progressDialog::addPreviewArea() {
  // Set first, so that a refresh coming in during the resizes below cannot widen the window a
  // second time.
  previewShown_ = true;
  // Taken before the minimum is raised, since that may already widen the window: from 360 with a
  // minimum of 360 it grows to 510, and adding 150 to the new width would give 660.
  const int before = width();
  preview_->show();
  setMinimumWidth(minimumWidth() + 150);
  setMaximumWidth(std::max(minimumWidth(), 800));
  const int h = height() + 50;
  // The window must be tall enough for the 128 pixel preview plus the margins above and below it.
  setFixedHeight(std::max(h, 128 + 2 * outer_->contentsMargins().top()));
  resize(before + 150, height());
}

void progressDialog::layoutStatus() {
  // The wide status line stands beside the count label once the window is
  // wide enough; otherwise the count label keeps the row.
  if (wideStatus_) {
    const bool wide = width() >= wideStatusMinimum;
    status_->setVisible(wide);
    // Count and count label share 278 pixels beside the status: a count 90 wide leaves the label
    // at most 188.
    countLabel_->setMaximumWidth(wide ? 278 - count_->width() : QWIDGETSIZE_MAX);
  }
}

void progressDialog::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  layoutStatus();
  dspPrgWindowResized(id_, width(), height());
}

bool progressDialog::eventFilter(QObject* o, QEvent* e) {
  if (o == icon_ && e->type() == QEvent::MouseButtonDblClick) {
    // Any width short of the maximum goes to the maximum first; only from there does it drop to
    // the minimum.
    resize(width() >= maximumWidth() ? minimumWidth() : maximumWidth(), height());
    return true;
  }
  return QDialog::eventFilter(o, e);
}

void progressDialog::reject() {
  // The base class is not called, so the window stays open until the run itself ends it. With Stop
  // disabled, a further Escape does nothing.
  if (stop_->isEnabled()) dspPrgStop(id_);
}
