// A section header of the inspector: a flat button without focus painting
// over a grey gradient (light at the top, nearly black at the bottom, tiled
// from a 20 × 22 picture), its title in light bold 14-pixel text, 5 pixels in
// from the left and 2 down. A right press is reported apart.
#pragma once
#include <QAbstractButton>
#include <functional>

class ispHeaderButton final : public QAbstractButton {
 public:
  explicit ispHeaderButton(QWidget* parent);
  // The gradient tile every header paints with.
  static const QPixmap& tile();

 public:
  std::function<void(QPoint globalPos)> onRightPress;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
};
