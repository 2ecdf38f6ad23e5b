// The "Details" page of an item's sheet: the stored attributes, the archive
// kind, the FileCheck value and the label; with the debug or performance
// option the four write-back boxes.
#pragma once
#include "frame/infoSheets/infoPage.h"
#include "frame/infoSheets/infoRecords.h"

class QComboBox;
class QLineEdit;

class itemDetailsPage : public infoPage {
  Q_OBJECT
 public:
  itemDetailsPage(const QIcon& icon, dspItemInfoRec& rec, QWidget* parent = nullptr);
  void fill() override;
  void leave() override;
  statusCode apply() override;

 private:
  dspItemInfoRec& rec_;
  QLineEdit* name_;
  QComboBox* label_;
};
