// The inspector's static texts: labels (bold 13 pixels, right-aligned,
// elided in the middle when too long) and values (13 pixels; a one-line
// value elided at the right, a long one wrapped). Clicks are reported: left
// and right presses, double clicks.
#pragma once
#include <QLabel>
#include <QPixmap>
#include <functional>

class ispStaticText final : public QLabel {
 public:
  enum class elide { none, middle, right };
  ispStaticText(QWidget* parent, bool bold);
  // The text (a picture given before is dropped).
  void setFullText(const QString& text, elide mode, Qt::Alignment align);
  // A picture in place of the text, kept over resizes.
  void setPicture(const QPixmap& picture);
  const QString& fullText() const { return full_; }
  const QPixmap& picture() const { return picture_; }

 public:
  std::function<void()> onLeftPress;
  std::function<void(QPoint globalPos)> onRightPress;
  std::function<void()> onDoubleClick;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void refit();
  QString full_;
  QPixmap picture_;
  elide mode_ = elide::none;
};
