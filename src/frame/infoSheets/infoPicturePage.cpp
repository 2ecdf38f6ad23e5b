/*
 * Shows one picture whose content comes from the callbacks in infoPictureSource. The constructor
 * only builds the controls; the first fill calls the picture maker and keeps the image, which Copy
 * later puts on the clipboard. The header text, by contrast, is asked for again on each fill.
 */
#include "frame/infoSheets/infoPicturePage.h"
#include "uiservices/clipboard.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

infoPicturePage::infoPicturePage(const QIcon& icon, infoPictureSource source, QWidget* parent)
    : infoPage(icon, parent), src_(std::move(source)) {
  header_ = addHeader(998);
  header_->setReadOnly(true);
  int row = nextRow();
  label_ = new QLabel(src_.label, this);
  label_->setObjectName("1260");
  grid()->addWidget(label_, row++, 1, 1, 3);
  picture_ = new QLabel(this);
  picture_->setObjectName("1183");
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setMinimumSize(256, 256);
  picture_->installEventFilter(this);
  grid()->addWidget(picture_, row++, 0, 1, 4);
  line_ = new QLabel(this);
  line_->setObjectName("1262");
  grid()->addWidget(line_, row++, 1, 1, 3);
  if (src_.copyButton) {
    copy_ = new QPushButton(QStringLiteral("Copy"), this);
    copy_->setObjectName("44014");
    copy_->setFixedSize(80, 26);
    grid()->addWidget(copy_, row, 3, Qt::AlignRight);
    connect(copy_, &QPushButton::clicked, this, [this] {
      if (!image_.isNull()) amSetClipboardBitmap(image_);
    });
  }
}

void infoPicturePage::fill() {
  header_->setText(src_.header ? src_.header() : QString());
  if (made_) return;
  // Set before the maker runs, so a null image counts as made too and later showings don't call
  // the maker again.
  made_ = true;
  QString line;
  if (src_.picture) image_ = src_.picture(&line);
  picture_->setPixmap(image_.isNull() ? QPixmap() : QPixmap::fromImage(image_));
  line_->setText(line);
  if (copy_) copy_->setEnabled(!image_.isNull());
}

bool infoPicturePage::eventFilter(QObject* watched, QEvent* event) {
  // Without a doubleClicked callback the double click goes on to the base class; returning true
  // keeps it from the label.
  if (watched == picture_ && event->type() == QEvent::MouseButtonDblClick && src_.doubleClicked) {
    src_.doubleClicked();
    return true;
  }
  return infoPage::eventFilter(watched, event);
}
