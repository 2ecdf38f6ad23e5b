// The picture page of the info sheets: the header field, a label, the
// picture and a line under it; the catalog's barcode (with Copy, 44014,
// which puts the picture on the clipboard) and the item's stored preview
// (a double click opens the quick preview).
#pragma once
#include <QImage>

#include <functional>

#include "frame/infoSheets/infoPage.h"

class QLabel;
class QLineEdit;
class QPushButton;

struct infoPictureSource {
  QString label;
  std::function<QString()> header;
  // Made on the first showing: the picture and the line under it.
  std::function<QImage(QString* line)> picture;
  bool copyButton = false;
  std::function<void()> doubleClicked;  // null: nothing
};

class infoPicturePage : public infoPage {
  Q_OBJECT
 public:
  infoPicturePage(const QIcon& icon, infoPictureSource source, QWidget* parent = nullptr);
  void fill() override;
  const QImage& image() const { return image_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  infoPictureSource src_;
  QLineEdit* header_;
  QLabel* label_;
  QLabel* picture_;
  QLabel* line_;
  QPushButton* copy_ = nullptr;
  QImage image_;
  bool made_ = false;
};
