// Dialog 137, the quick preview: a frameless window over the main window
// showing one picture (control 1308) on white, fitted into the available
// area of the main window's screen. Escape, Space and a click on the picture
// close it; it deletes itself when closed.
#pragma once
#include <QDialog>
#include <QImage>

class QLabel;

class quickPreviewDialog final : public QDialog {
 public:
  // The picture at its own size; the window fits it to the area.
  quickPreviewDialog(const QImage& picture, const QRect& area, QWidget* owner);
  QLabel* picture() const { return picture_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QLabel* picture_;
};
