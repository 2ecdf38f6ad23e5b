/*
 * Keeps the full text apart from what the label displays, so that each resize can cut it anew from
 * the original and not from an already shortened string. Setting a text or a picture stores it and
 * calls refit, which picks what QLabel shows; a picture, while set, wins over the text. Mouse
 * presses go to the callbacks first and then on to QLabel.
 */
#include "inspector/window/ispStaticText.h"

#include <QMouseEvent>

ispStaticText::ispStaticText(QWidget* parent, bool bold) : QLabel(parent) {
  QFont f = font();
  f.setPixelSize(13);
  f.setBold(bold);
  setFont(f);
  setTextFormat(Qt::PlainText);
  setContentsMargins(0, 0, 0, 0);
  setMargin(0);
  setIndent(0);
}

void ispStaticText::setFullText(const QString& text, elide mode, Qt::Alignment align) {
  full_ = text;
  picture_ = QPixmap();
  mode_ = mode;
  setAlignment(align | Qt::AlignTop);
  setWordWrap(mode == elide::none);
  refit();
}

void ispStaticText::setPicture(const QPixmap& picture) {
  picture_ = picture;
  refit();
}

void ispStaticText::refit() {
  if (!picture_.isNull()) {
    setPixmap(picture_);
    return;
  }
  if (mode_ == elide::none) {
    setText(full_);
    return;
  }
  const Qt::TextElideMode m = mode_ == elide::middle ? Qt::ElideMiddle : Qt::ElideRight;
  QString one = full_;
  // An elided text is measured as one line: "a\nb" becomes "a b" here, while full_ keeps its
  // break.
  one.replace(QLatin1Char('\n'), QLatin1Char(' '));
  setText(fontMetrics().elidedText(one, m, width()));
}

void ispStaticText::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  refit();
}

void ispStaticText::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    if (onRightPress) onRightPress(e->globalPosition().toPoint());
  } else if (e->button() == Qt::LeftButton && onLeftPress) {
    onLeftPress();
  }
  QLabel::mousePressEvent(e);
}

void ispStaticText::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
  QLabel::mouseDoubleClickEvent(e);
}
