// The "Catalog" page of a catalog's sheet: the catalog file (path, name,
// size, format), who made, updated and changed it, the label, the serial
// number and the stored paths.
#pragma once
#include "frame/infoSheets/infoPage.h"
#include "frame/infoSheets/infoRecords.h"

class QComboBox;
class QLabel;
class QLineEdit;

class catalogFilePage : public infoPage {
  Q_OBJECT
 public:
  catalogFilePage(const QIcon& icon, dspCatInfoRec& rec, QWidget* parent = nullptr);
  void fill() override;
  void leave() override;
  statusCode apply() override;

 private:
  dspCatInfoRec& rec_;
  QLineEdit* name_;
  QComboBox* label_;
  QLineEdit* serial_;
};
