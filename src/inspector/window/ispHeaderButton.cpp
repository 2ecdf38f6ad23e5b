#include "inspector/window/ispHeaderButton.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

ispHeaderButton::ispHeaderButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  QFont f = font();
  f.setPixelSize(14);
  f.setBold(true);
  setFont(f);
}

const QPixmap& ispHeaderButton::tile() {
  static const QPixmap pixmap = [] {
    QPixmap p(20, 22);
    QPainter painter(&p);
    QLinearGradient g(0, 0, 0, 22);
    g.setColorAt(0, QColor(0xD8, 0xD8, 0xD8));
    g.setColorAt(1, QColor(0x18, 0x18, 0x18));
    painter.fillRect(p.rect(), g);
    return p;
  }();
  return pixmap;
}

void ispHeaderButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawTiledPixmap(rect(), tile());
  p.setPen(QColor(0xF2, 0xF2, 0xF2));
  p.setFont(font());
  p.drawText(rect().adjusted(5, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
}

void ispHeaderButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    if (onRightPress) onRightPress(e->globalPosition().toPoint());
    e->accept();
    return;
  }
  QAbstractButton::mousePressEvent(e);
}
