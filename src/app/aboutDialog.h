// Dialog 112, "About Orvisto": the program's picture (control 1048, picture
// 134), the About text (1249: string 8670 with ".64" for its "@", then string
// 8671) centred in light text on the dark ground, and OK (1). A double click
// on the picture opens the larger picture (aboutPictureDialog) modally.
// UI thread only.
#pragma once
#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;

class aboutDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit aboutDialog(QWidget* owner);
  // The About text as the dialog shows it.
  static QString aboutText();
  QLabel* picture() const { return picture_; }

 signals:
  // The larger picture was opened (and has closed again).
  void pictureShown();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QLabel* picture_;
  QLabel* text_;
  QPushButton* ok_;
};

// Command 39961 ("About Orvisto..."): the About box, modal over the main
// window; 1 when shown.
uint8_t amShowAboutBox();
