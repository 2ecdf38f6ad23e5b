// Dialog 137 as the About box's larger picture: picture 1308 on white showing
// picture 135, or 190 when Shift is held as the dialog opens; a click on the
// picture closes it. UI thread only.
#pragma once
#include <QDialog>

#include <cstdint>

class QLabel;

class aboutPictureDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit aboutPictureDialog(QWidget* owner);
  // The picture resource it shows (135 or 190).
  uint16_t pictureId() const { return pictureId_; }
  QLabel* picture() const { return picture_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  uint16_t pictureId_;
  QLabel* picture_;
};
