/*
 * Shows one image in a borderless window that is built completely in the constructor and
 * afterwards only waits to be closed. Key presses reach the dialog itself, clicks come through an
 * event filter on the label.
 */
#include "frame/quickPreviewDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>

#include "frame/tokenPreview.h"

namespace {

constexpr int kRim = 4;  // the window is 8 pixels wider and taller than the picture

}  // namespace

quickPreviewDialog::quickPreviewDialog(const QImage& image, const QRect& area, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("Dialog137"));
  // Closing destroys the object, so it has to be created with new and not used after close.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  const QSize fitted = quickPreviewFit(image.size(), area.size());
  // The fitted size is already final, so the scaling takes it exactly as given.
  QImage shown = fitted == image.size() ? image
                                        : image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("1308"));
  picture_->setAutoFillBackground(true);
  picture_->setPalette(white);
  picture_->setPixmap(QPixmap::fromImage(shown));
  picture_->setGeometry(kRim, kRim, fitted.width(), fitted.height());
  picture_->installEventFilter(this);
  // A picture fitted to 400 x 300 gives a window of 408 x 308, the rim counted on both sides.
  setFixedSize(fitted.width() + 2 * kRim, fitted.height() + 2 * kRim);
  // Centred in the area, and so on its screen.
  move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

void quickPreviewDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Space) {
    close();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool quickPreviewDialog::eventFilter(QObject* watched, QEvent* e) {
  if (watched == picture_ && e->type() == QEvent::MouseButtonPress) {
    close();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}
