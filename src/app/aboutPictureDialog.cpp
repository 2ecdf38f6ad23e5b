/*
 * Shows one picture filling a white modal dialog until it is clicked. The constructor picks the
 * picture and filters the label's events, and the filter ends the dialog's exec() through done(0).
 */
#include "app/aboutPictureDialog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "uiservices/controls.h"
#include "uiservices/keyTracker.h"

namespace {
constexpr uint16_t kPicture = 135;
constexpr uint16_t kShiftPicture = 190;
}  // namespace

// Either Shift key selects 190. The choice is made once, so releasing Shift later does not change
// the picture.
aboutPictureDialog::aboutPictureDialog(QWidget* owner)
    : QDialog(owner),
      pictureId_(keyTrackerModifiers() & (keyHeldLeftShift | keyHeldRightShift) ? kShiftPicture : kPicture),
      picture_(new QLabel(this)) {
  setObjectName(QStringLiteral("Dialog137"));
  setModal(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  picture_->setObjectName(QStringLiteral("1308"));
  picture_->setPixmap(uResourcePicture(pictureId_));
  picture_->setAlignment(Qt::AlignCenter);
  picture_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(picture_);
}

bool aboutPictureDialog::eventFilter(QObject* watched, QEvent* e) {
  // The type is tested before the cast, which is valid only for mouse events.
  if (watched == picture_ && e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    done(0);
    return true;
  }
  return QDialog::eventFilter(watched, e);
}
